/*
 * Decides what a maintenance reset asks, sends and reports, and leaves all input and output to the
 * MaintLink it is given. An ordinary item needs only RequestResetMaintItem, which builds the
 * request and judges the reply. An oil item goes through resetOilItem: pocDialogue reads the
 * tables and flags, may run switchOff or switchOn, and the reset request follows whatever the
 * outcome. Both switches change and save the interval table before they touch the fleet option
 * byte, and call resetControllers once they have tried to write.
 */
#include "diagnostics/records/maintresetrules.h"

#include "j1587/j1587.h"
#include "tables/maintenanceminderdata.h"
#include "tables/optiondata.h"
#include "tables/unprotecteddata.h"

namespace tvx3::records {

namespace {

constexpr int ResetAttempts = 3;
constexpr std::uint8_t ResetItemCommand = 3;

namespace Minder = tables::MaintenanceMinderControlData;

// RAM-monitor entries of the table numbers, and of the enabled flag.
constexpr int OptionEntry = tables::OptionData::Entry;
constexpr int IntervalsEntry = Minder::Entry;
constexpr int UnprotectedEntry = tables::UnprotectedData::Entry;
constexpr int PocEnabledEntry = 731;
constexpr int PocOptionOffset = tables::OptionData::PredictiveOilChange.offset;
constexpr int FleetOptionOffset = tables::UnprotectedData::FleetPredictiveOilChange.offset;
// The oil and filter record's distance, engine and calendar intervals.
constexpr int OilRecord = Minder::recordOffset(Minder::OilAndFilterRecord);
// The order matters: switchOn pairs these with its failure texts by position, and the first offset
// is also where its block read starts.
constexpr std::array<int, 3> IntervalOffsets{
    OilRecord + Minder::DistanceAt, OilRecord + Minder::EngineHoursAt, OilRecord + Minder::TimeAt};
// Bytes read from the first interval offset on. Each interval word takes 4 bytes, so no offset may
// lie more than 12 above the first, or undo would copy past the block.
constexpr int IntervalSpan = 16;
constexpr std::array<std::uint8_t, 4> Zero{};

constexpr const char* PocTitle = "Predictive Oil Change";
constexpr const char* IntervalsSaveFailed = "Failed to save Maintenance Minder Control Data";
constexpr const char* FleetSaveFailed = "Failed to save Unprotected Data";
constexpr const char* NotEnabled = " The Predictive Oil Change feature is not enabled.";

std::string joined(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines) {
        // The CR goes between lines only, so "a" and "b" give a, CR, b with none at either end.
        if (!out.empty())
            out += '\r';
        out += line;
    }
    return out;
}

// The optional must hold a value, as it is dereferenced without a test; pocDialogue returns on a
// failed read before it calls this. Any non-zero first byte counts as set.
bool isSet(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return !bytes->empty() && bytes->front() != 0;
}

// Zeroes the distance interval, then clears the fleet option byte, saving each table in turn. The
// first failure ends the sequence, and steps already done stay as they are. The table numbers in t
// must all be present.
PocResult switchOff(MaintLink& link, const PocTables& t) {
    // Shared exit of the failed steps, so that each of them also resets the controllers after its
    // box.
    const auto failed = [&](const char* text) {
        link.tell(text);
        link.resetControllers();
        return PocResult::Failed;
    };
    if (!link.writeTable(*t.intervals, IntervalOffsets[0], Zero))
        return failed("Failed to reset distance in oil and filter issue");
    if (!link.saveTable(*t.intervals))
        return failed(IntervalsSaveFailed);
    const std::uint8_t off = 0;
    if (!link.writeTable(*t.unprotected, FleetOptionOffset, std::span(&off, 1)))
        return failed("Failed to clear fleet table POC enable byte");
    if (!link.saveTable(*t.unprotected))
        return failed(FleetSaveFailed);
    link.resetControllers();
    link.tell(DisabledText, PocTitle);
    return PocResult::Disabled;
}

// Zeroes the three interval words and saves them, then sets the fleet option byte and saves that.
// The old words are read first because undo needs them; a failed or short read therefore ends the
// switch before anything is written.
PocResult switchOn(MaintLink& link, const PocTables& t, int index) {
    const auto words = link.readTable(*t.intervals, IntervalOffsets[0], IntervalSpan);
    if (!words || words->size() < IntervalSpan) {
        link.tell(std::string("Failed to read oil and filter intervals.") + NotEnabled);
        return PocResult::Failed;
    }
    // Writes back the first `cleared` words as read and saves them.
    const auto undo = [&](std::size_t cleared) {
        bool restored = true;
        // Stops at the first write that fails, and the save below is then skipped too.
        for (std::size_t i = 0; i < cleared && restored; ++i) {
            // Offsets count from the start of the table, while the block starts at the first
            // interval, hence the subtraction: an offset 8 above the first takes bytes 8 to 11 of
            // the block.
            const auto from = words->begin() + (IntervalOffsets[i] - IntervalOffsets[0]);
            const std::vector<std::uint8_t> word(from, from + 4);
            restored = link.writeTable(*t.intervals, IntervalOffsets[i], word);
        }
        // When the very first write fails nothing has been cleared, so there is nothing to restore
        // or tell and only the controller reset is left.
        if (cleared > 0) {
            restored = restored && link.saveTable(*t.intervals);
            link.tell(restored
                          ? std::string("The oil and filter intervals were restored.") + NotEnabled
                          : std::string("Failed to restore the oil and filter intervals.") +
                                NotEnabled);
        }
        link.resetControllers();
        return PocResult::Failed;
    };
    const std::array<const char*, 3> writeFailed{
        "Failed to clear distance of oil and filter issue",
        "Failed to clear time of oil and filter issue",
        index == OilChangeIndex ? "Failed to clear date of oil and filter issue"
                                : "Failed to clear dat of oil and filter issue"};
    for (std::size_t i = 0; i < IntervalOffsets.size(); ++i) {
        if (!link.writeTable(*t.intervals, IntervalOffsets[i], Zero)) {
            link.tell(writeFailed[i]);
            // Here i is also the number of words already cleared: a failure at the third word, i =
            // 2, writes back words 0 and 1.
            return undo(i);
        }
    }
    if (!link.saveTable(*t.intervals)) {
        link.tell(IntervalsSaveFailed);
        return undo(IntervalOffsets.size());
    }
    const std::uint8_t on = 1;
    if (!link.writeTable(*t.unprotected, FleetOptionOffset, std::span(&on, 1))) {
        link.tell("Failed to set POC fleet option");
        return undo(IntervalOffsets.size());
    }
    if (!link.saveTable(*t.unprotected)) {
        link.tell(FleetSaveFailed);
        // The byte was written although its save failed, so it goes back to 0 before the intervals
        // are restored. The result is dropped because undo follows either way.
        const std::uint8_t off = 0;
        (void)link.writeTable(*t.unprotected, FleetOptionOffset, std::span(&off, 1));
        return undo(IntervalOffsets.size());
    }
    link.resetControllers();
    link.tell(EnabledText, PocTitle);
    return PocResult::Enabled;
}

} // namespace

std::array<MaintItem, MaintItemCount> maintItems(int step) {
    // Step 45 changes captions and also moves an index: Customer Defined 1 keeps 125 but shifts
    // from Command14 to Command15, while 90 is CCV Filter on Command14 at step 45 and Customer
    // Defined 2 on Command15 otherwise. Caption and index have to change together, or a button
    // would reset another item.
    const bool s45 = step == 45;
    return {{
        {"Command1", "Oil Change", OilChangeIndex},
        {"Command2", "Oil Change and Filter", OilFilterIndex},
        {"Command3", s45 ? "LNG Fuel Filter" : "Fuel Filter", 195},
        {"Command4", "Air Filter", 180},
        {"Command5", "Engine Belts", 135},
        {"Command6", s45 ? "Spark Plugs" : "Coolant Conditioner", 190},
        {"Command7", "Engine Coolant", 165},
        {"Command8", "Clutch Lube", 150},
        {"Command9", "Chassis Lube", 185},
        {"Command10", "Power Steering", 175},
        {"Command11", s45 ? "TurboCharger" : "Turbo/Injectors", 170},
        {"Command12", "Gear Oil", 160},
        {"Command13", "Fan Clutch", 130},
        {"Command14", s45 ? "CCV Filter" : "Customer Defined 1", s45 ? 90 : 125},
        {"Command15", s45 ? "Customer Defined 1" : "Customer Defined 2", s45 ? 125 : 90},
    }};
}

// The index is split into two bytes: 195 goes out as 195, 0 and 300 would go out as 44, 1.
// RequestResetMaintItem joins the echoed index in the same order.
std::array<std::uint8_t, 8> maintResetRequest(int index) {
    return {j1587::mid::tool,
            j1587::pid::proprietary,
            j1587::mid::vehicleController,
            j1587::message_id::resetCommand,
            3,
            ResetItemCommand,
            static_cast<std::uint8_t>(index % 256),
            static_cast<std::uint8_t>(index / 256)};
}

std::string confirmResetText(const std::string& caption) {
    return "Are you sure you want to reset " + caption + "?";
}

// For example, 70 becomes a blank and 70, while -5 stays -5.
std::string signedText(int value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

// With 70 requested and 155 echoed the text reads "NAK Response to index ( 155) does not match
// request( 70)"; the blanks come from signedText.
std::string nakText(int requested, int echo) {
    if (echo == requested)
        return "NAK Response received for perform " + signedText(requested);
    return "NAK Response to index (" + signedText(echo) + ") does not match request(" +
           signedText(requested) + ")";
}

// The oil change item has its own list of seven requirements; any other index gets the list of
// five.
std::string pocRequirementsText(int index) {
    if (index == OilChangeIndex)
        return joined({"Predictive Oil Change is only suited for a chassis that meets the "
                       "following requirements:",
                       "1. The engine is equipped with a 28 quart oil pan or larger.",
                       "2. A Kelvor filtration system is used with dual full flow elements and a "
                       "Spinwell spinner filter.",
                       "3. The engine uses approved HT-3+ oil for pre-2002 emissions and HT-5 "
                       "Ultra Grade for",
                       "    ORNA EJ engines.",
                       "4. Oil consumption is 3000 miles per quart or better.",
                       "5. The engine does not have a problem with oil dilution.",
                       "6. Engine is an EJ or an EK engine (2002 emissions).",
                       "7. The correct VECU data file has been installed to match the engine - "
                       "see your Kelvor dealer.",
                       "", "Does this vehicle meet the requirements listed above? "});
    return joined({"Predictive Oil Change is only suited for a chassis that meets the following "
                   "requirements:",
                   "1. The engine is equipped with a 28 quart oil pan.",
                   "2. A Kelvor filtration system is used with dual full flow elements and a "
                   "Spinwell spinner filter.",
                   "3. The engine uses approved HT-3+ oil.",
                   "4. Oil consumption is 3000 miles per quart or better.",
                   "5. The engine does not have a problem with oil dilution.", "",
                   "Does this vehicle meet the requirements listed above? "});
}

// Only silence is tried again; any reply, a NAK included, ends the loop at once. Three silent
// attempts lead to a single box after the last one.
ResetResult RequestResetMaintItem(MaintLink& link, int index) {
    const auto request = maintResetRequest(index);
    for (int attempt = 1; attempt <= ResetAttempts; ++attempt) {
        const auto reply = link.resetExchange(request);
        if (!reply)
            continue;
        if ((*reply)[0] != 0)
            return ResetResult::Accepted;
        // Low byte first. The cast makes the echo signed, so bytes 70, 0 give 70 and bytes 255,
        // 255 give -1, not 65535.
        const auto echo = static_cast<std::int16_t>((*reply)[1] | (*reply)[2] << 8);
        link.tell(nakText(index, echo));
        return ResetResult::Nak;
    }
    link.tell(NoReplyText);
    return ResetResult::NoReply;
}

PocTables readPocTables(MaintLink& link) {
    const auto number = [&](int entry, const char* name) -> std::optional<int> {
        const auto bytes = link.readRam(entry, 1);
        if (!bytes || bytes->empty()) {
            link.tell(std::string("Failed to read table number ") + name);
            return std::nullopt;
        }
        return bytes->front();
    };
    // All three numbers are read even when an earlier one fails, so that each failure gets its own
    // box.
    PocTables t;
    t.option = number(OptionEntry, "Option Data");
    t.intervals = number(IntervalsEntry, "Maintenance Minder Control Data");
    t.unprotected = number(UnprotectedEntry, "Unprotected Data");
    return t;
}

PocResult pocDialogue(MaintLink& link, int step, int index) {
    const PocTables t = readPocTables(link);
    // The table numbers have been read by now, and failures told, whatever the step. Past this
    // test all three are present, which the dereferences below and in both switches rely on.
    if (step < PocFirstStep || !t.complete())
        return PocResult::NotAsked;
    const auto option = link.readTable(*t.option, PocOptionOffset, 1);
    if (!option || option->empty()) {
        link.tell("Failed to read POC option from Option Data");
        return PocResult::NotAsked;
    }
    if (!isSet(option))
        return PocResult::NotAsked;
    const auto enabled = link.readRam(PocEnabledEntry, 1);
    if (!enabled || enabled->empty()) {
        link.tell("Failed to read POC enabled flag");
        return PocResult::NotAsked;
    }
    // The flag picks the question. When it is set, a No leads to switchOff; when it is clear,
    // switchOn needs two Yes answers, to the offer and to the requirements.
    if (isSet(enabled)) {
        if (link.ask("The Predictive Oil Change feature is enabled, would you like to continue "
                     "using this feature?",
                     "Continue using Predictive Oil Change?"))
            return PocResult::Kept;
        return switchOff(link, t);
    }
    if (!link.ask("The Predictive Oil Change feature is disabled, would you like to enable this "
                  "feature?",
                  "Enable Predictive Oil Change?"))
        return PocResult::Declined;
    if (!link.ask(pocRequirementsText(index), "CAUTION", true)) {
        link.tell("This vehicle does not meet the requirements; therefore, the Predictive Oil "
                  "Change feature cannot be enabled.",
                  "Requirements Not Met");
        return PocResult::Declined;
    }
    return switchOn(link, t, index);
}

ResetResult resetOilItem(MaintLink& link, int step, int index, bool& pocChanged) {
    pocChanged = false;
    const PocResult poc = pocDialogue(link, step, index);
    if (poc == PocResult::Disabled || poc == PocResult::Enabled)
        pocChanged = true;
    // Sent for every outcome of the dialogue, Failed included, and its result alone is returned.
    // What became of the feature shows only in pocChanged.
    return RequestResetMaintItem(link, index);
}

} // namespace tvx3::records
