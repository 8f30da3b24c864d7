#pragma once

// The maintenance item reset without widgets: the fifteen item buttons by step, the reset
// request and its reply texts, and the oil items' Predictive Oil Change dialogue, all run
// through a MaintLink so that the same steps drive the vehicle controller and a test's fake.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tvx3::records {

struct MaintItem {
    const char* control; // the button's object name
    std::string caption;
    int index; // RAM-monitor entry of the item's due distance, named in the reset request
};

inline constexpr int MaintItemCount = 15;
inline constexpr int OilChangeIndex = 155;
inline constexpr int OilFilterIndex = 70;
// The first step with Predictive Oil Change.
inline constexpr int PocFirstStep = 36;

// Command1 to Command15 at the step: left column rows 1-8, then right column rows 1-7.
std::array<MaintItem, MaintItemCount> maintItems(int step);

// The reset request from the sender MID on: message 83, sub-command 3, the index low first.
std::array<std::uint8_t, 8> maintResetRequest(int index);

std::string confirmResetText(const std::string& caption);
// A signed decimal with a blank in place of the sign of a number that is not negative.
std::string signedText(int value);
// The NAK box: the item refused, or an answer about another item.
std::string nakText(int requested, int echo);
// The requirements question of an oil item (lines joined by CR).
std::string pocRequirementsText(int index);

// Message and box texts.
inline constexpr const char* ConfirmTitle = "Maintenance Reset Confirmation";
inline constexpr const char* NoReplyText = "Failed to read code 83 response";
inline constexpr const char* DisabledText =
    "The Predictive Oil Change feature is now DISABLED.\rReturn to Ombrell to enter your normal "
    "Maintenance Monitor Intervals.";
inline constexpr const char* EnabledText = "The Predictive Oil Change feature is now ENABLED.";

// How the vehicle controller is reached, and how the technician is told and asked.
class MaintLink {
public:
    virtual ~MaintLink() = default;
    // Count bytes of one RAM-monitor entry; nothing when the read failed.
    virtual std::optional<std::vector<std::uint8_t>> readRam(int entry, int count) = 0;
    virtual std::optional<std::vector<std::uint8_t>> readTable(int table, int offset,
                                                               int length) = 0;
    virtual bool writeTable(int table, int offset, std::span<const std::uint8_t> bytes) = 0;
    // The table's EEPROM save, true when the controller answered.
    virtual bool saveTable(int table) = 0;
    // One attempt of the reset request: the held reply discarded, the request sent, the
    // 500 ms wait, then the first three reply bytes; nothing when no reply came.
    virtual std::optional<std::array<std::uint8_t, 3>>
    resetExchange(std::span<const std::uint8_t> request) = 0;
    // Reset requests to both controllers and the pause after them.
    virtual void resetControllers() = 0;
    // An OK box (the program's title when none is given).
    virtual void tell(const std::string& text, const std::string& title = {}) = 0;
    // A Yes/No box, true on Yes.
    virtual bool ask(const std::string& text, const std::string& title, bool caution = false) = 0;
};

enum class ResetResult { Accepted, Nak, NoReply };

// The reset request, up to three attempts; a NAK or no reply is told.
ResetResult RequestResetMaintItem(MaintLink& link, int index);

// The physical numbers of the three tables the dialogue uses; each failed read is told.
struct PocTables {
    std::optional<int> option;      // OptionData
    std::optional<int> intervals;   // MaintenanceMinderControlData
    std::optional<int> unprotected; // UnprotectedData
    bool complete() const { return option && intervals && unprotected; }
};
PocTables readPocTables(MaintLink& link);

// What the dialogue did.
enum class PocResult { NotAsked, Kept, Declined, Disabled, Enabled, Failed };

// The dialogue of a confirmed oil item at the step, up to (not including) its reset request.
// It asks only when every table number, the option and the enabled flag were read. Disabled
// and Enabled only when every write and save succeeded; a failed switch on writes back and
// saves the interval words it had cleared.
PocResult pocDialogue(MaintLink& link, int step, int index);

// The whole handler of a confirmed oil item: the dialogue, PocChanged (cleared, and set again
// when the dialogue switched the feature), then the reset request.
ResetResult resetOilItem(MaintLink& link, int step, int index, bool& pocChanged);

} // namespace tvx3::records
