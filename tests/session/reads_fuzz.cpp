// The session kernel's table and RAM-monitor reads, the table parameters' decoders, the
// programming histories and the software ids, fed the answers of a faulty or garbled
// controller: replies in full, refused, never sent or overflowed, with any bytes (a table
// number or value at its extremes, a directory entry pointing anywhere). Each read keeps to its
// buffer and says whether it was made; what it delivers is what was asked; the decoders give
// a value or "N/A" for any bytes. An input: a byte for the program and step, ten arguments of
// the reads, then the answers.

#include "fuzz_session.h"

#include "session/dalform.h"
#include "session/proghistory.h"
#include "session/utility.h"
#include "tables/catalogue.h"
#include "tables/enginecustomerdata.h"
#include "tables/maintenanceduedata.h"
#include "tables/maintenanceminderdata.h"
#include "tables/units.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The arguments of an input's reads: the bytes after the program's, before the answers.
constexpr std::size_t ArgumentBytes = 10;

void check(bool holds, const char* what = "") {
    if (holds)
        return;
    std::fprintf(stderr, "does not hold: %s\n", what);
    std::abort();
}

// A read's result is 0 (made) or -1, and it writes nothing past the bytes asked.
void checkRead(int result, const std::vector<std::uint8_t>& buffer, std::size_t asked) {
    check(result == 0 || result == -1, "a read's result");
    for (std::size_t i = asked; i < buffer.size(); ++i)
        check(buffer[i] == 0xA5, "a read past its bytes");
}

std::vector<std::uint8_t> guarded(std::size_t asked) {
    return std::vector<std::uint8_t>(asked + 8, 0xA5);
}

// A number's box text is a number: never what a division by zero makes. (A conversion that
// overflows is the sanitizer's finding.)
void checkDisplayText(const tables::Parameter& p, const std::string& text) {
    if (!tables::isNumber(p.kind))
        return;
    const bool made =
        text.find("nan") != std::string::npos || text.find("inf") != std::string::npos;
    if (made)
        std::fprintf(stderr, "%s: box text %s\n", std::string(p.name).c_str(), text.c_str());
    check(!made, "a box shows a number");
}

// Every parameter of every vehicle table read by its directory entry, decoded in each unit
// system.
void decodeTables(const std::array<tables::Units, 3>& units) {
    for (const tables::Table& table : tables::catalogue()) {
        int end = 0;
        for (const tables::Parameter* p : table.parameters)
            end = std::max(end, p->offset + tables::width(*p));
        const session::TableText read = table.source == tables::Source::VehicleDirectory
                                            ? session::Get_From_Table(table.entry, 0, end)
                                            : session::Get_From_Engine_Table(table.entry, 0, end);
        // An engine table read gives the kernel's reply buffer: in QWL3, 1000 bytes always.
        if (read)
            check(read.text.size() == static_cast<std::size_t>(end) ||
                      (table.source == tables::Source::EngineTable &&
                       read.text.size() >= static_cast<std::size_t>(end)),
                  "a table read's length");
        const std::string_view block = read ? std::string_view(read.text) : std::string_view();
        for (const tables::Parameter* p : table.parameters) {
            const std::string_view bytes = tables::slice(*p, block, 0);
            static_cast<void>(tables::decode(*p, bytes));
            for (const tables::Units& u : units) {
                checkDisplayText(*p, tables::displayText(*p, bytes, u));
                const std::string report = tables::reportText(*p, bytes, u);
                // A number read in full is reported (a text may hold "N/A" itself).
                check(!read || !tables::isNumber(p->kind) || report != "N/A" ||
                          bytes.size() < std::size_t(tables::width(*p)),
                      "a report's N/A for a number read");
            }
        }
    }
}

// The engine customer data's own decoders on an image read from the engine controller.
// The maintenance tables as their screens read them, from offset 2: what they decode is
// what they would write back.
template <class Records>
void decodeMaintenanceTable(int entry, int length, Records (*decode)(std::string_view),
                            std::string (*encode)(const Records&)) {
    const session::TableText read = session::Get_From_Table(entry, 2, length);
    const Records records = decode(read ? std::string_view(read.text) : std::string_view());
    check(decode(encode(records)) == records, "a maintenance table's round trip");
}

namespace ecd = tables::EngineCustomerData;

void decodeEngineImage(int engineType) {
    const int length = ecd::imageLength(engineType);
    const session::TableText read = session::Get_From_Engine_Table(3, 0, length);
    const ecd::Family family = ecd::familyOf(engineType);
    const std::string_view image(read.text);
    static_cast<void>(ecd::DecodeEngineBrakes(family, image));
    for (int offset = 0; offset + 2 <= static_cast<int>(image.size()); offset += 7) {
        const unsigned word = ecd::wordAt(family, image, offset);
        check(word <= 0xFFFF, "a word");
        check(std::isfinite(ecd::temperatureShown(word, true)), "a temperature");
        check(std::isfinite(ecd::timeShown(word)), "a time");
        static_cast<void>(ecd::rateText(family, word));
    }
}

// The programming histories both programs read (the summaries, a record written over the
// oldest), in the engine family of the software type.
void readHistories(int engineType) {
    session::SessionState& s = session::sessionState();
    s.EecuSoftwareType = static_cast<std::int16_t>(engineType);
    session::PreGrabHistories();
    for (const std::string& summary : s.ProgHistorySummary)
        check(summary.size() < 256, "a history summary's length");
    for (int dataType = 1; dataType <= 3; ++dataType)
        static_cast<void>(session::Programming_History(dataType));
    static_cast<void>(session::Get_EECU_Programming_History(2));
    static_cast<void>(session::EECU_Programming_History(2));
    if (session::EDC7_EECU_Read_Programming_History(engineType % 2 == 0 ? 1 : 177)) {
        const int slot = session::getNextHistRec();
        check(slot >= 0 && slot < 8, "the next history slot");
    }
}

// The controllers' software ids and the trip reset's reply.
void readIdentities() {
    session::SessionState& s = session::sessionState();
    const std::int16_t step = session::ReadVecuSoftwareId();
    check(step == s.KDOR_Step_Number, "the step read");
    check(s.VecuSoftwareId.size() <= 51, "the vehicle controller's id");
    session::ReadEecuSoftwareId();
    check(s.EecuSoftwarePart.empty() || s.EecuSoftwarePart.starts_with("7QZ"), "the engine part");
    static_cast<void>(session::Reset_Trip(2, 20));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsession::FuzzLink link;
    const auto& units = fuzzsession::allUnits();
    std::array<std::uint8_t, ArgumentBytes> a{};
    const std::size_t argumentsEnd = std::min(size, ArgumentBytes + 1);
    for (std::size_t i = 1; i < argumentsEnd; ++i)
        a[i - 1] = data[i];
    std::vector<std::uint8_t> input;
    if (size > 0)
        input.push_back(data[0]);
    input.insert(input.end(), data + argumentsEnd, data + size);
    link.start(input);

    const int table = a[0];
    const int offset = a[1] | a[2] << 8;
    const int length = 1 + a[3] % 64;
    const int index = static_cast<std::int16_t>(a[4] | a[5] << 8);
    const int count = 1 + a[6] % 8;
    const int valueType = a[7] % 10;

    auto buffer = guarded(static_cast<std::size_t>(length));
    checkRead(session::ReadVecuTable(table, offset, length, buffer), buffer, length);
    buffer = guarded(static_cast<std::size_t>(count));
    checkRead(session::ReadRamMonitor(index, count, buffer), buffer, count);
    buffer = guarded(static_cast<std::size_t>(count));
    checkRead(session::ReadRamMonitorRange(index, 1 + a[8] % 4, count, buffer), buffer, count);

    if (const auto number = session::RamMonitorNumber(index, valueType)) {
        switch (session::ValueTypeSize(valueType, 1)) {
        case 1:
            check(*number >= 0 && *number <= 0xFF, "a byte's value");
            break;
        case 2:
            check(*number >= -0x8000 && *number <= 0xFFFF, "a word's value");
            break;
        case 4:
            check(*number >= 0 && *number <= 0xFFFFFFFFll, "a double word's value");
            break;
        default:
            break;
        }
    }
    const session::TableText read = session::Get_From_Table(a[8], offset, length);
    if (read)
        check(read.text.size() == static_cast<std::size_t>(length), "a read's length");
    static_cast<void>(session::Get_Parameter_From_Table255(index, count, valueType));
    if (session::Get_From_Table255(index, count, length))
        check(session::sessionState().replyBuffer.text().size() >= static_cast<std::size_t>(length),
              "the reply buffer");

    // The last argument picks what follows the reads (and the engine's software type).
    switch (a[9] % 4) {
    case 0:
        decodeTables(units);
        break;
    case 1: {
        decodeEngineImage(a[9]);
        namespace minder = tables::MaintenanceMinderControlData;
        namespace due = tables::MaintenanceDueData;
        decodeMaintenanceTable(minder::Entry, minder::Items * minder::RecordSize, &minder::decode,
                               &minder::encode);
        decodeMaintenanceTable(due::Entry, due::Items * due::RecordSize, &due::decode,
                               &due::encode);
        break;
    }
    case 2:
        readHistories(a[9]);
        break;
    default:
        readIdentities();
        break;
    }
    return 0;
}
