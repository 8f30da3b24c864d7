// The fleet display's incentive group: the fleet fuel economy target, the driver incentive mode
// with its hysteresis, penalty and sample size, the gap message at Save/Exit and the sample
// reset after a new sample size.
#include "fleet/fltdisp.h"
#include "fleet/fltdispparts.h"

#include "fleet/fleetvocabulary.h"
#include "fleet/fltdisprules.h"

#include "tables/fleetdata.h"
#include "tables/unprotecteddata.h"

#include "session/dalform.h"

#include "forms/msgbox.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <iterator>

namespace qwl3 {

namespace {

// The controls whose values the fuel economy gap message is about.
constexpr const char* GapControls[] = {"cboDrvInc", "Text1", "txtIncHys", "txtPenFE", "txtPenThld"};

} // namespace

// Fills in the incentive entries of out. Apart from the economy target, they all apply only from
// step 69. Each number box is paired with a fleet::Box rule, and boxes of the same kind share one:
// the target and the penalty threshold use Economy, and both hysteresis boxes use Hysteresis.
void FltDisp::addIncentiveFields(Fields& out) {
    using namespace fltdispparts;
    namespace FD = tables::FleetData;
    using fleet::Box;

    out[Field::IncentiveMode] = byteField(
        FD::DriverIncentive.offset, combo("cboDrvInc"), existsFrom(69),
        [this](std::uint8_t v) { selectCode(combo("cboDrvInc"), v, 4, v); },
        [this](std::uint8_t) {
            return static_cast<std::uint8_t>(combo("cboDrvInc")->currentIndex());
        });
    // The target exists at every step, but its offset differs from step 69 on. The choice is made
    // here, while the entry is built, and not in a lambda, so step_ must already hold its final
    // value when this method is called.
    out[Field::EconomyTarget] = wordField(step_ >= 69 ? FD::FleetFuelEconomyTargetFrom69.offset
                                                      : FD::FleetFuelEconomyTarget.offset,
                                          box("Text1"), int(Box::Economy), {});
    out[Field::IncentiveHysteresis] = wordField(FD::IncentiveHysteresis.offset, box("txtIncHys"),
                                                int(Box::Hysteresis), existsFrom(69));
    out[Field::PenaltyThreshold] =
        wordField(FD::PenaltyThreshold.offset, box("txtPenFE"), int(Box::Economy), existsFrom(69));
    out[Field::PenaltyHysteresis] = wordField(FD::PenaltyHysteresis.offset, box("txtPenThld"),
                                              int(Box::Hysteresis), existsFrom(69));
    out[Field::SampleSize] = wordField(FD::IncentiveSampleSize.offset, box("txtSample"),
                                       int(Box::SampleSize), existsFrom(69));
}

// Enables the hysteresis, penalty and sample controls for any mode but the first entry, and
// disables them for that one. Their texts are not touched, so switching the mode off and on again
// brings back the same numbers.
void FltDisp::mode_Click() {
    const bool on = combo("cboDrvInc")->currentIndex() != 0;
    if (on) {
        platform::MsgBox("After enabling Driver Incentive, you must set the related incentive "
                         "Road Speed Limit\r\n(Program Vehicle Component Parameters) and Cruise "
                         "(Customer Data/Vehicle ECU,\r\nProgram Cruise Control) parameters.",
                         "Driver Incentive");
    }
    for (const char* n : {"lblIncHys", "txtIncHys", "lblIncHysUnits", "lblPenFE", "txtPenFE",
                          "lblPenFEUnits", "lblPenThld", "txtPenThld", "lblPenThldUnits",
                          "lblSample", "txtSample", "lblSampleUnits"})
        control<QWidget>(n)->setEnabled(on);
}

// Warns when the incentive band and the penalty band come too close. It only shows a message and
// returns nothing, so the caller cannot tell from it whether the values passed.
void FltDisp::checkIncentiveGap() {
    // The gap message is about values the technician changed: an untouched save has none.
    const bool gapEdited =
        std::any_of(std::begin(GapControls), std::end(GapControls),
                    [this](const char* n) { return edited(control<QWidget>(n)); });
    // The first mode entry, index 0, and an empty selection, index -1, both skip the check, as the
    // thresholds matter only with a mode chosen.
    if (step_ >= 69 && combo("cboDrvInc")->currentIndex() > 0 && gapEdited) {
        const auto value = [this](const char* n) {
            return fleet::leadingNumber(box(n)->text().toStdString());
        };
        // The gap runs from the target less its hysteresis down to the penalty threshold plus its
        // own. With a target of 7.0, a penalty threshold of 6.5 and both hysteresis values 0.2, it
        // is 6.8 - 6.7 = 0.1, which passes. A penalty threshold of 6.6 leaves 0 and brings up the
        // message.
        const double gap =
            value("Text1") - value("txtIncHys") - (value("txtPenThld") + value("txtPenFE"));
        // Decimal fractions are not exact in binary, so a gap meant to be 0.1 can come out
        // slightly smaller. The 1e-9 margin keeps such a gap from being reported.
        if (gap < 0.1 - 1e-9) {
            platform::MsgBox("The incentive and penalty thresholds and their hysteresis values "
                             "are too close\r\ntogether.  Either increase the difference in the "
                             "thresholds or decrease the\r\nhysteresis values.",
                             "Fuel Economy values");
        }
    }
}

// Returns true when no reset is needed, and otherwise the result of the write, so false means that
// a reset was attempted and failed.
bool FltDisp::resetSampleIfChanged() {
    namespace UD = tables::UnprotectedData;
    // The box text is converted to its stored form, in the current units, so that it can be
    // compared with sampleRaw_ as an integer.
    const std::int64_t now =
        fleet::stored(fleet::Box::SampleSize,
                      fleet::leadingNumber(box("txtSample")->text().toStdString()), units());
    // Both tests must show a change. Text that was retyped but converts to the same stored number
    // does not trigger a reset.
    if (!changed(box("txtSample")) || now == sampleRaw_)
        return true;
    std::string reset(1, '\0');
    return session::Write_To_Table(UD::Entry, UD::FuelEconomySampleReset.offset, 1, reset, true);
}

} // namespace qwl3
