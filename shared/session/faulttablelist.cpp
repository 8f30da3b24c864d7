#include "session/faulttablelist.h"

#include "session/dalcoreextras.h"
#include "session/utility.h"

#include "faultdict/fdict32.h"

#include <algorithm>
#include <vector>

namespace session {

namespace {

const std::string LineBreak = "\r\n";
constexpr std::size_t TextBufferSize = 1000;
constexpr std::size_t NameBufferSize = 160;
constexpr std::size_t TextHeader = 5; // length of text 1, length of text 2, flags, code A, code B
constexpr std::uint8_t SidFlag = 128;

std::string textAt(const std::vector<std::uint8_t>& buffer, std::size_t at, std::size_t length) {
    return std::string(buffer.begin() + static_cast<std::ptrdiff_t>(at),
                       buffer.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// The description block and blink code of a code, or nothing when the dictionary has none.
struct Description {
    std::string block;
    std::string blink;
};

Description describe(std::uint8_t mid, const DiagnosticCodeEntry& code,
                     const AccessDictionaryFunction& dictionary) {
    const Description notFound{"Fault description not found in predefined list" + LineBreak, "N/A"};
    if (!dictionary)
        return notFound;
    const auto key = FaultKeyOf(mid, code);
    std::vector<std::uint8_t> out(TextBufferSize, 0);
    if (dictionary(FDICT32_FAULT_TEXTS, key.data(), out.data()) == FDICT32_NOT_FOUND)
        return notFound;
    const std::size_t length1 = out[0];
    const std::size_t length2 = out[1];
    if (TextHeader + length1 + length2 > out.size())
        return notFound;
    Description d;
    d.block = textAt(out, TextHeader, length1) + ": " + textAt(out, TextHeader + length1, length2) +
              LineBreak + FaultSeverityText(out[2] & 0x0F) + LineBreak;
    d.blink = BlinkCodeText(out[4]);
    return d;
}

std::string codeLine(std::uint8_t mid, const DiagnosticCodeEntry& code, const std::string& blink) {
    std::string line = "Blink Code: " + blink + "   MID: " + std::to_string(mid);
    line += code.sid != 0 ? "   SID: " + std::to_string(code.sid)
                          : "   PID: " + std::to_string(code.pid);
    line += "   FMI: " + std::to_string(code.fmi & 0x0F);
    line += "   Occurrences: " + std::to_string(code.count);
    line += code.active ? "   Active" : "   Inactive";
    return line;
}

} // namespace

std::string FaultSeverityText(int category) {
    switch (category) {
    case 1:
        return "MUST BE SERVICED NOW";
    case 2:
        return "Ravoror As Soon As Possible";
    case 3:
        return "Ravoror at Completion of Trip";
    case 4:
        return "Ravoror Required = ENGINE IN LIMP MODE";
    case 5:
        return "Ravoror at Next Maintenance Check:";
    case 6:
        return "ENGINE MAY SHUT DOWN";
    case 7:
        return "Data Valid but Above Limit. SLOW DOWN";
    case 8:
        return "Ravoror Requred, Engine Power May Be Reduced";
    default:
        return "No Severity Code";
    }
}

std::string BlinkCodeText(int codeB) {
    if (codeB < 1 || codeB > 254)
        return "N/A";
    return std::to_string(codeB / 16 & 0x0F) + "-" + std::to_string(codeB & 0x0F);
}

std::array<std::uint8_t, 6> FaultKeyOf(std::uint8_t mid, const DiagnosticCodeEntry& code) {
    // A fresh key for every code: escape bytes left from an earlier code would change the
    // number the dictionary reads.
    std::array<std::uint8_t, 6> key{};
    key[0] = mid;
    const bool sid = code.pid == 0;
    const unsigned number = sid ? code.sid : code.pid;
    key[3] = sid ? SidFlag : 0;
    if (number < 256) {
        key[1] = static_cast<std::uint8_t>(number);
    } else if (number < 512) {
        key[1] = 255;
        key[4] = static_cast<std::uint8_t>(number - 256);
    } else {
        key[1] = 255;
        key[4] = 255;
        key[5] = static_cast<std::uint8_t>((number - 512) & 0xFF);
    }
    key[2] = code.fmi & 0x0F;
    return key;
}

FaultTableList BuildFaultTableList(std::uint8_t mid, const FaultTableSource& source) {
    FaultTableList result;
    const int n = source.listLength ? source.listLength(mid) : -1;
    if (n > MaxFaultTableItems) {
        result.message = FaultTableMessage{"Number of faults exceeds 21", ""};
        return result;
    }
    std::vector<DiagnosticCodeEntry> items;
    if (n > 0 && source.list) {
        items.resize(static_cast<std::size_t>(n));
        const int got = source.list(mid, items.data(), static_cast<std::int16_t>(n));
        items.resize(static_cast<std::size_t>(std::clamp(got, 0, n)));
    }

    std::vector<std::uint8_t> name(NameBufferSize, 0);
    const std::uint8_t nameKey[6] = {mid, 0, 0, 0, 0, 0};
    const std::int32_t length = source.dictionary
                                    ? source.dictionary(FDICT32_DEVICE_NAME, nameKey, name.data())
                                    : FDICT32_NOT_FOUND;
    if (length == FDICT32_NOT_FOUND || length < 0) {
        result.message = FaultTableMessage{
            "Error accessing dictionary for MID " + std::to_string(mid), "Fault Display"};
        return result;
    }
    result.text =
        textAt(name, 0,
               std::min<std::size_t>(static_cast<std::size_t>(length), FDICT32_DEVICE_NAME_SIZE)) +
        LineBreak;
    for (const DiagnosticCodeEntry& code : items) {
        const Description d = describe(mid, code, source.dictionary);
        result.text += d.block + codeLine(mid, code, d.blink) + LineBreak + LineBreak;
    }
    return result;
}

FaultTableSource KernelFaultTableSource() {
    FaultTableSource s;
    s.listLength = [](std::uint8_t mid) { return dal::getListLength(mid, 0); };
    s.list = [](std::uint8_t mid, DiagnosticCodeEntry* items, std::int16_t max) {
        return dal::getList(mid, items, 0, max);
    };
    s.clear = [](std::uint8_t mid) { dal::clearTable(mid, ToolMid); };
    s.dictionary = AccessFaultDictionary;
    return s;
}

} // namespace session
