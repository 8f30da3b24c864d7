// The fleet display's display group: the vehicle display type and its options, the O.X.D.
// programming options (table 441), Sentrix with Predictive Oil Change, and the driver name
// request at start-up.
#include "fleet/fltdisp.h"
#include "fleet/fltdispparts.h"

#include "fleet/fleetvocabulary.h"
#include "fleet/fltdisprules.h"

#include "tables/fleetdata.h"
#include "tables/optiondata.h"
#include "tables/oxdprogrammingoptions.h"
#include "tables/unprotecteddata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace qwl3 {

// Fills in the display group's entries of out, each joining a table offset to a control, a
// condition and converters in both directions. The lambdas hold this and look at step_, the gate
// bytes and the controls when they run, not when the entry is built. A byte decoded by one entry
// can therefore decide whether another applies, so the option bytes have to be decoded before the
// entries that depend on them.
void FltDisp::addDisplayFields(Fields& out) {
    using namespace fltdispparts;
    namespace FD = tables::FleetData;
    namespace OX = tables::OxdProgrammingOptions;
    namespace OD = tables::OptionData;
    namespace UD = tables::UnprotectedData;

    out[Field::DisplayType] = byteField(
        FD::VehicleDisplayType.offset, combo("Combo1"), {},
        [this](std::uint8_t v) { selectCode(combo("Combo1"), v, step_ >= 16 ? 3 : 2, v); },
        [this](std::uint8_t) {
            return static_cast<std::uint8_t>(combo("Combo1")->currentIndex());
        });
    // Display reset options: bit 1 always, bits 0 and 2 from step 16; the others kept.
    TableField resets;
    resets.table = FD::Entry;
    resets.offset = FD::AdvanceTripViaDisplay.offset;
    resets.length = 1;
    resets.decode = [this](const std::string& b) {
        const auto v = static_cast<std::uint8_t>(b[0]);
        // Below step 16 Check2 and Check4 show as unticked whatever bits 2 and 0 hold. The encoder
        // leaves those two bits alone at such steps, so the blank boxes do not clear them.
        check("Check1")->setChecked(v & 0x02);
        check("Check2")->setChecked(step_ >= 16 && (v & 0x04));
        check("Check4")->setChecked(step_ >= 16 && (v & 0x01));
    };
    resets.encode = [this](const std::string& read) {
        // Starting from the byte as read is what preserves the bits that have no box. With 0x85
        // read at step 16 or later, Check1 ticked and the other two clear, bit 1 gives 0x87,
        // clearing bit 2 gives 0x83 and clearing bit 0 gives 0x82. Below step 16 the result stays
        // 0x87.
        auto v = static_cast<std::uint8_t>(read.empty() ? 0 : read[0]);
        v = withBit(v, 1, check("Check1")->isChecked());
        if (step_ >= 16) {
            v = withBit(v, 2, check("Check2")->isChecked());
            v = withBit(v, 0, check("Check4")->isChecked());
        }
        return std::string(1, static_cast<char>(v));
    };
    resets.controls = {check("Check1"), check("Check2"), check("Check4")};
    out[Field::DisplayResets] = std::move(resets);
    out[Field::ResetMaintenance] = byteField(
        FD::ResetMaintenanceViaOxd.offset, check("Check3"), existsFrom(16),
        [this](std::uint8_t v) { check("Check3")->setChecked(v); }, checkByte("Check3"));
    out[Field::TripInfo] = byteField(
        FD::TripInfoOnOxd.offset, check("Check5"), existsFrom(16),
        [this](std::uint8_t v) { check("Check5")->setChecked(v); }, checkByte("Check5"));
    // The stored sense is inverted: 1 means unticked, and every other value shows as ticked.
    // Ticked is written as 0, so a stored 5 would be encoded as 0. The decoder and the encoder
    // have to keep the same sense.
    out[Field::SweetSpot] = byteField(
        FD::SweetSpotIndicator.offset, check("chkEnableSwSpotOXD"), existsFrom(28),
        [this](std::uint8_t v) { check("chkEnableSwSpotOXD")->setChecked(v != 1); },
        [this](std::uint8_t) -> std::uint8_t {
            return check("chkEnableSwSpotOXD")->isChecked() ? 0 : 1;
        });
    TableField oxd;
    oxd.table = OX::Entry;
    oxd.offset = OX::OxdProgrammingMask.offset;
    oxd.length = 2;
    oxd.when = existsFrom(28);
    oxd.decode = [this](const std::string& b) {
        // The two bytes are matched as a whole word against the known option masks. A word with no
        // match clears the selection with index -1 and shows lblUndefined instead of picking a
        // near option.
        const auto index = fleet::oxdOptionIndex(static_cast<std::uint16_t>(wordOf(b)));
        combo("cboOXDOptions")->setCurrentIndex(index.value_or(-1));
        label("lblUndefined")->setVisible(!index);
    };
    oxd.encode = [this](const std::string&) {
        return word(fleet::oxdMask(combo("cboOXDOptions")->currentIndex()));
    };
    oxd.controls = {combo("cboOXDOptions")};
    out[Field::OxdOptions] = std::move(oxd);

    // The Sentrix and Predictive Oil Change gates (read only), then their fields.
    TableField option72 = tableField(OD::Entry, OD::PredictiveOilChange.offset, 1);
    option72.when = existsFrom(36);
    // Only the member is set, as no control shows this byte. The conditions of FleetPoc and
    // PocReset test it for exactly 1, so it must be decoded before they are asked.
    option72.decode = [this](const std::string& b) { option72_ = static_cast<std::uint8_t>(b[0]); };
    out[Field::PocOption] = std::move(option72);
    TableField fleetPoc = tableField(UD::Entry, UD::FleetPredictiveOilChange.offset, 1);
    fleetPoc.when = [this] { return step_ >= 36 && option72_ == 1 && ram731_ == 1; };
    fleetPoc.decode = [this](const std::string& b) { fleetPoc_ = static_cast<std::uint8_t>(b[0]); };
    out[Field::FleetPoc] = std::move(fleetPoc);
    out[Field::PocReset] = byteField(
        FD::PocResetViaSwitch.offset, check("chkResetviaSwitch"),
        [this] { return step_ >= 36 && option72_ == 1 && ram731_ == 1 && fleetPoc_ == 1; },
        [this](std::uint8_t v) {
            check("chkResetviaSwitch")->setChecked(v);
            pocLoaded_ = true;
        },
        checkByte("chkResetviaSwitch"));
    TableField option75 = tableField(OD::Entry, OD::Sentrix.offset, 1);
    option75.when = existsFrom(36);
    option75.decode = [this](const std::string& b) { option75_ = static_cast<std::uint8_t>(b[0]); };
    out[Field::SentrixOption] = std::move(option75);
    const auto sentrixOn = [this] { return step_ >= 36 && option75_ == 1; };
    out[Field::Sentrix] = byteField(
        FD::SentrixEnabled.offset, check("chkSentrix"), sentrixOn,
        [this](std::uint8_t v) { check("chkSentrix")->setChecked(v); }, checkByte("chkSentrix"));
    TableField threshold = tableField(FD::Entry, FD::SentrixLowFuelThreshold.offset, 1);
    // While the screen loads, the threshold is read only if chkSentrix is already ticked, so the
    // Sentrix entry has to be decoded first. Once loading is over the tick no longer matters here,
    // only the step and the option byte do.
    threshold.when = [this] {
        return step_ >= 36 && option75_ == 1 &&
               (loading_ ? check("chkSentrix")->isChecked() : true);
    };
    threshold.decode = [this](const std::string& b) {
        box("txtSentrixThld")->setText(QString::number(static_cast<std::uint8_t>(b[0])));
        // Records that the box holds a stored value; writeWhen then allows a write without waiting
        // for a change.
        thresholdRead_ = true;
    };
    // A threshold not read (Sentrix off at the opening) is written only once the technician
    // changed Sentrix or the box: until then the stored byte stays.
    threshold.writeWhen = [this] {
        return step_ >= 36 && option75_ == 1 &&
               (thresholdRead_ || changed(check("chkSentrix")) || changed(box("txtSentrixThld")));
    };
    threshold.encode = [this](const std::string&) {
        // A box never loaded is written as its check leaves it.
        const double v = fleet::leadingNumber(box("txtSentrixThld")->text().toStdString());
        // The number is limited to 1 through 50 before the cast, which also keeps it within one
        // byte, and the cast drops any fraction: 0 becomes 1, 12.7 becomes 12 and 75 becomes 50.
        return std::string(1, static_cast<char>(std::clamp(v, 1.0, 50.0)));
    };
    threshold.controls = {box("txtSentrixThld")};
    out[Field::SentrixThreshold] = std::move(threshold);

    out[Field::DriverName] = byteField(
        FD::RequestDriverNameAtStartup.offset, check("Check7"), existsFrom(16),
        [this](std::uint8_t v) { check("Check7")->setChecked(v); }, checkByte("Check7"));
}

// Applies the chosen display type to the controls that depend on it: fleet::displayEnables says
// which features the type has, and a feature it lacks gets its control disabled and put to a fixed
// value, so no stale choice is left for the encoders. During loading it returns at once, which
// keeps the values just decoded from being overwritten.
void FltDisp::displayType_Click() {
    if (loading_)
        return;
    // An empty selection gives -1, and a list entry beyond the three known types gives 3 or more;
    // both leave the controls as they are.
    const int type = combo("Combo1")->currentIndex();
    if (type < 0 || type > 2)
        return;
    const fleet::DisplayEnables e = fleet::displayEnables(type);
    // An absent value leaves the tick alone, so a feature that the new type also has keeps the
    // technician's choice. A value is given only when the feature is missing.
    const auto set = [](QCheckBox* c, bool enabled, std::optional<bool> value) {
        if (value)
            c->setChecked(*value);
        c->setEnabled(enabled);
    };
    set(check("Check1"), e.advanceTrip, e.advanceTrip ? std::nullopt : std::optional(false));
    for (const char* n : {"Check2", "Check3", "Check4", "Check5"})
        set(check(n), e.oxdOptions, e.oxdOptions ? std::nullopt : std::optional(false));
    set(check("chkEnableSwSpotOXD"), e.oxdOptions,
        e.oxdOptions ? std::nullopt : std::optional(true));
    set(check("Check7"), e.driverName && step_ >= 16,
        e.driverName ? std::nullopt : std::optional(false));
    set(check("Check6"), e.blackout, e.blackout ? std::nullopt : std::optional(false));
    // Check8 to Check13 are the six broadcast slot boxes, which the encoder of BroadcastSlots
    // reads as bits 0 to 5. Clearing them here clears those bits in the byte to be written.
    for (int n = 8; n <= 13; ++n)
        set(check(QString("Check%1").arg(n)), e.broadcast,
            e.broadcast ? std::nullopt : std::optional(false));
    control<QWidget>("Frame5")->setEnabled(e.broadcast);
    // The first entries are not stored alike: index 0 of Combo4 is encoded as 1, while index 0 of
    // Combo7 is encoded as 0.
    if (!e.tripLists) {
        combo("Combo4")->setCurrentIndex(0);
        combo("Combo7")->setCurrentIndex(0);
    }
    for (const char* n : {"Combo4", "Label6", "Combo6", "Label8", "Combo7", "Label9"})
        control<QWidget>(n)->setEnabled(e.tripLists);
    // From step 69 Combo6 and its label stay usable for every display type. This must follow the
    // loop above, which may just have disabled them.
    if (step_ >= 69) {
        combo("Combo6")->setEnabled(true);
        label("Label8")->setEnabled(true);
    }
    if (step_ >= 28) {
        control<QWidget>("frmOXDProgramming")->setEnabled(e.oxdOptions);
        combo("cboOXDOptions")->setEnabled(e.oxdOptions);
        if (!e.oxdOptions) {
            combo("cboOXDOptions")->setCurrentIndex(0);
            // The recorded pick is moved together with the list, so that picked_ does not keep an
            // option the display type has ruled out.
            picked_[combo("cboOXDOptions")] = 0;
        } else if (combo("cboOXDOptions")->currentIndex() == 2)
            check("Check3")->setChecked(true);
        // Evaluated after the list may have been put to index 0, so the notice goes away when an
        // unmatched mask has been replaced by that entry.
        label("lblUndefined")->setVisible(combo("cboOXDOptions")->currentIndex() < 0);
    }
}

// The threshold controls follow the tick, but only while the option byte is 1. The text in the box
// is left as it is when they are disabled.
void FltDisp::sentrix_Click() {
    const bool on = check("chkSentrix")->isChecked() && option75_ == 1;
    for (const char* n : {"lblSentrixThld", "txtSentrixThld", "lblThld"})
        control<QWidget>(n)->setEnabled(on);
}

} // namespace qwl3
