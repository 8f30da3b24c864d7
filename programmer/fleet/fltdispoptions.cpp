// The fleet display's blackout and options groups: blackout with its hours and the maintenance
// reminder broadcast schedule; the trip lists, the overspeed and logging options and the customer
// parameters.
#include "fleet/fltdisp.h"
#include "fleet/fltdispparts.h"

#include "fleet/fleetvocabulary.h"
#include "fleet/fltdisprules.h"

#include "tables/fleetdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace qwl3 {

// Fills in the entries for the blackout switch, its two hours and the broadcast slots. The hours
// are shown as local time and stored as GMT, with zone_ as the link in both directions, so zone_
// has to be the same at decoding and encoding or an untouched hour would shift.
void FltDisp::addBlackoutFields(Fields& out) {
    using namespace fltdispparts;
    namespace FD = tables::FleetData;

    out[Field::Blackout] = byteField(
        FD::BlackoutEnabled.offset, check("Check6"), {},
        [this](std::uint8_t v) { check("Check6")->setChecked(v); }, checkByte("Check6"));
    // Builds an hour entry for either list. The inner lambdas copy the list name, because the
    // parameter is gone by the time they run; the pointer stays good since both callers pass
    // string literals.
    const auto hourField = [this](int offset, const char* list) {
        return byteField(
            offset, combo(list), {},
            [this, list](std::uint8_t v) {
                // The list position is the local hour itself. A stored byte that gives no local
                // hour clears the selection with -1.
                const auto local = fleet::localHour(v, zone_);
                combo(list)->setCurrentIndex(local.value_or(-1));
            },
            [this, list](std::uint8_t) {
                return static_cast<std::uint8_t>(
                    fleet::gmtHour(combo(list)->currentIndex(), zone_));
            });
    };
    out[Field::BlackoutStart] = hourField(FD::BlackoutStartHour.offset, "Combo2");
    out[Field::BlackoutStop] = hourField(FD::BlackoutStopHour.offset, "Combo3");

    TableField broadcastSlots = tableField(FD::Entry, FD::MaintenanceBroadcastSlots.offset, 2);
    // Two bytes are read but only the first is written back, which is why the encoder returns a
    // single byte.
    broadcastSlots.writeLength = 1;
    broadcastSlots.decode = [this](const std::string& b) {
        for (int n = 0; n < 6; ++n)
            check(QString("Check%1").arg(8 + n))->setChecked(b[0] & (1 << n));
    };
    broadcastSlots.encode = [this](const std::string& read) {
        // Bits 6 and 7 have no box and are carried over from the byte read. With 0xC1 read, Check8
        // cleared and Check10 ticked, bit 0 goes off and bit 2 comes on, giving 0xC4.
        auto v = static_cast<std::uint8_t>(read.empty() ? 0 : read[0]);
        for (int n = 0; n < 6; ++n)
            v = withBit(v, n, check(QString("Check%1").arg(8 + n))->isChecked());
        return std::string(1, static_cast<char>(v));
    };
    for (int n = 8; n <= 13; ++n)
        broadcastSlots.controls.push_back(check(QString("Check%1").arg(n)));
    out[Field::BroadcastSlots] = std::move(broadcastSlots);
}

// Fills in the entries for the trip lists, the number boxes and the customer parameters. Several
// lists do not store their position directly, so each decoder and encoder must be changed as a
// pair.
void FltDisp::addOptionFields(Fields& out) {
    using namespace fltdispparts;
    namespace FD = tables::FleetData;
    using fleet::Box;

    out[Field::SaveMode] = byteField(
        FD::DataSaveMode.offset, combo("Combo4"), {},
        [this](std::uint8_t v) {
            // Stored codes start at 1 while list positions start at 0, so a stored 2 selects index
            // 1. A stored 0 has no entry and clears the selection; index -1 then encodes to 0
            // again, which leaves that byte unchanged.
            if (v == 0)
                combo("Combo4")->setCurrentIndex(-1);
            else
                selectCode(combo("Combo4"), v - 1, 3, v);
        },
        [this](std::uint8_t) {
            return static_cast<std::uint8_t>(combo("Combo4")->currentIndex() + 1);
        });
    out[Field::IdleType] = byteField(
        FD::IdleDataType.offset, combo("Combo6"), {},
        // From step 69 the list has no entry for 1: a stored 1 shows as a code without one.
        [this](std::uint8_t v) {
            selectCode(combo("Combo6"), step_ >= 69 && v == 1 ? -1 : v, 3, v);
        },
        [this](std::uint8_t was) {
            const int i = combo("Combo6")->currentIndex();
            // Without a usable selection the earlier byte is handed back, so a code the list
            // cannot show survives a save. From step 69 index 1 is encoded as 0; indexes 0 and 2
            // are encoded as themselves.
            if (i < 0 || i > 2)
                return was;
            return static_cast<std::uint8_t>(step_ >= 69 && i == 1 ? 0 : i);
        });
    out[Field::NameSource] = byteField(
        FD::DriverNameSource.offset, combo("Combo7"), existsFrom(16),
        [this](std::uint8_t v) { selectCode(combo("Combo7"), v, 4, v); },
        [this](std::uint8_t) {
            return static_cast<std::uint8_t>(combo("Combo7")->currentIndex());
        });
    TableField code = tableField(FD::Entry, FD::TripCodeLength.offset, 1);
    // The condition reads the live selection of Combo7, so the name source has to be decoded
    // before this entry is considered. Index 3 is the only source that uses a code length.
    code.when = [this] { return step_ >= 16 && combo("Combo7")->currentIndex() == 3; };
    code.decode = [this](const std::string& b) {
        const auto v = static_cast<std::uint8_t>(b[0]);
        if (v == 0)
            combo("Combo10")->setCurrentIndex(-1);
        else
            selectCode(combo("Combo10"), v - 1, 10, v);
        tripCodeRead_ = true;
    };
    code.encode = [this](const std::string&) {
        return std::string(1, static_cast<char>(combo("Combo10")->currentIndex() + 1));
    };
    // Combo7 is listed as well because its selection decides whether this entry applies at all.
    code.controls = {combo("Combo10"), combo("Combo7")};
    out[Field::TripCode] = std::move(code);

    // The overspeed and logging options.
    struct Logging {
        Field field;
        int offset;
        const char* box;
        Box rule;
        // The first step that has the field; 0 stands for no limit and becomes an empty condition
        // in the loop below.
        int firstStep;
    };
    const Logging logging[] = {
        {Field::CompanyLimit, FD::EngineOverspeedCompanyLimit.offset, "Text2", Box::EngineSpeed, 0},
        {Field::SevereOverspeed, FD::EngineOverspeedSevere.offset, "Text3", Box::EngineSpeed, 0},
        {Field::FuelledOverspeed, FD::EngineOverspeedWithFuel.offset, "Text4",
         Box::FuelledEngineSpeed, 16},
        {Field::RoadOverspeedWithFuel, FD::VehicleOverspeedWithFuel.offset, "Text5", Box::RoadSpeed,
         0},
        {Field::RoadOverspeedAll, FD::VehicleOverspeedAllConditions.offset, "Text6", Box::RoadSpeed,
         0},
        {Field::IdleDelay, FD::IdleLoggingDelay.offset, "Text7", Box::IdleDelay, 0},
        {Field::HardBraking, FD::HardBrakingThreshold.offset, "Text8", Box::HardBraking, 0},
        {Field::TractionLoss, FD::TractionLossThreshold.offset, "Text9", Box::TractionLoss, 0},
    };
    for (const Logging& l : logging)
        out[l.field] =
            wordField(l.offset, box(l.box), int(l.rule),
                      l.firstStep > 0 ? existsFrom(l.firstStep) : std::function<bool()>{});

    // The customer parameters: one read of both words; each written on its own, from the
    // scaled value, and as read while its data type and entry stay as the opening left them.
    TableField customers = tableField(FD::Entry, FD::CustomerParameter1.offset, 4);
    customers.decode = [this](const std::string& b) {
        // Row 1 takes the word at byte 0 and row 2 the word at byte 2, so the two parameters must
        // lie next to each other in the table. The labels receive the raw stored numbers.
        for (int r = 1; r <= 2; ++r) {
            const std::string text = std::to_string(wordOf(b, static_cast<std::size_t>(2 * r - 2)));
            label(QString("lblParam%1").arg(r))->setText(qs(text));
        }
    };
    out[Field::Customers] = std::move(customers);
    for (int r = 1; r <= 2; ++r) {
        TableField f = tableField(
            FD::Entry, (r == 1 ? FD::CustomerParameter1 : FD::CustomerParameter2).offset, 2);
        f.encode = [this, r](const std::string&) {
            const std::string read = readBytes(fieldIndex(Field::Customers));
            // Returning the bytes as read avoids a round trip through the label text, which could
            // alter an untouched parameter. The size test covers a read that did not deliver both
            // words; the label is used then.
            if (read.size() == 4 && !changed(combo(QString("cboParam%1").arg(r))) &&
                !changed(box(r == 1 ? "Text10" : "Text11")))
                return read.substr(static_cast<std::size_t>(2 * r - 2), 2);
            // The label holds the scaled value, not what was typed in the box. It is rounded to a
            // whole number and limited to what a word can hold, so 70000 is stored as 65535 and a
            // negative number as 0.
            const std::string text = label(QString("lblParam%1").arg(r))->text().toStdString();
            return word(
                std::clamp<std::int64_t>(fleet::nearestEven(fleet::leadingNumber(text)), 0, 65535));
        };
        out[r == 1 ? Field::Customer1 : Field::Customer2] = std::move(f);
    }
}

// The hours and the broadcast frame can be used only while blackout is ticked; their values are
// kept when they are disabled.
void FltDisp::blackout_Click() {
    const bool on = check("Check6")->isChecked();
    for (const char* n : {"Label2", "Label3", "Combo2", "Combo3", "Frame2"})
        control<QWidget>(n)->setEnabled(on);
}

void FltDisp::nameSource_Click() {
    // The list's own state counts, not the panel's, which is disabled while the screen loads.
    QComboBox* source = combo("Combo7");
    // isEnabledTo the parent ignores whether the parent itself is disabled, which is what
    // isEnabled would report. The rest of the test matches the condition of the TripCode entry, so
    // the length list is open only where its value applies.
    const bool code =
        step_ >= 16 && source->currentIndex() == 3 && source->isEnabledTo(source->parentWidget());
    combo("Combo10")->setEnabled(code);
    label("Label12")->setEnabled(code);
}

// Switches one customer parameter row, 1 or 2, to the data type just chosen. Row 1 uses Text10 and
// row 2 Text11, hence the 9 + row. chooseDataType works out both the entry for the box and the
// scaled value for the label, and the label is what the encoder later stores.
void FltDisp::dataType_Click(int row) {
    using namespace fltdispparts;
    const int type = combo(QString("cboParam%1").arg(row))->currentIndex();
    QLabel* scaled = label(QString("lblParam%1").arg(row));
    int& previous = prevType_[static_cast<std::size_t>(row)];
    const fleet::RowValue v = fleet::chooseDataType(
        type, previous, fleet::leadingNumber(scaled->text().toStdString()), units());
    // The old type is overwritten only after chooseDataType has used it; previous is a reference
    // into prevType_, so an earlier assignment would make both types equal.
    previous = type;
    setHelp(box(QString("Text%1").arg(9 + row)), qs(fleet::dataTypeHint(type, units())), KeepTopic);
    box(QString("Text%1").arg(9 + row))->setEnabled(true);
    box(QString("Text%1").arg(9 + row))->setText(qs(fleet::shortText(v.entry)));
    // The text is taken back from the box after it was set, so this member holds exactly what the
    // choice put there.
    choiceEntry_[static_cast<std::size_t>(row)] = box(QString("Text%1").arg(9 + row))->text();
    scaled->setText(qs(fleet::shortText(v.scaled)));
}

} // namespace qwl3
