#include "vehiclesections.h"

#include "reporttext.h"

#include "session/dalform.h"
#include "session/datetime.h"
#include "session/sessionstate.h"

#include "forms/msgbox.h"
#include "tables/identificationdata.h"

#include <algorithm>

namespace qwl3::report {

namespace {

namespace ID = tables::IdentificationData;

constexpr int HistoryEntry222 = 222;
constexpr int HistoryOffset = 2;
constexpr std::size_t RecordSize = 16;
constexpr std::size_t LocationSize = 12;
constexpr double NeverWrittenTime = 808464432.0; // the four characters "0000"

std::string_view slice(const tables::Parameter& p, std::string_view identity) {
    return identity.substr(static_cast<std::size_t>(p.offset - ID::HeaderOffset),
                           static_cast<std::size_t>(p.length));
}

} // namespace

void UnreadValues::note() {
    if (std::find(sections_.begin(), sections_.end(), current_) == sections_.end())
        sections_.push_back(current_);
}

std::string identityField(std::string_view bytes) {
    std::string text(bytes);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return trimmed(std::move(text));
}

std::string reportSoftwareVersion(std::string_view version) {
    const std::size_t end = std::min<std::size_t>(version.find('\xFF'), 9);
    return trimmed(std::string(version.substr(0, std::min(end, version.size()))));
}

bool printSerialNumbers(ReportOutputTarget& target, std::string_view identity,
                        std::string_view version) {
    outputSubTitle(target, "Serial Numbers:");
    const bool whole = identity.size() >= static_cast<std::size_t>(ID::HeaderLength);
    if (whole) {
        outputLine(target, "Vehicle ID#:", 50, identityField(slice(ID::VehicleId, identity)), 17);
        outputLine(target, "Vehicle Serial #:", 50,
                   identityField(slice(ID::VehicleSerial, identity)), 17);
        outputLine(target, "Engine Serial #:", 50, identityField(slice(ID::EngineSerial, identity)),
                   17);
        outputLine(target, "K-DOR III Serial #:", 57,
                   identityField(slice(ID::ControllerSerial, identity)), 10);
        outputLine(target, "K-DOR Software Version:", 50, reportSoftwareVersion(version), 17);
        outputLine(target, "Datafile Part #:", 50, identityField(slice(ID::DatafilePart, identity)),
                   17);
    }
    target.OutputLF();
    return whole;
}

void DisplaySerialNumbers(ReportOutputTarget& target) {
    const session::TableText read =
        session::Get_From_Table(ID::Entry, ID::HeaderOffset, ID::HeaderLength);
    const std::string_view identity = read ? std::string_view(read.text) : std::string_view();
    const std::string version = session::sessionState().VecuSoftwareVersion;
    if (!printSerialNumbers(target, identity, version))
        platform::MsgBox(QStringLiteral("Insufficient Data From Identification Data Table"),
                         QString(), platform::MsgBoxButtons::OKCancel);
}

int historyRecordCount(int step) {
    switch (step) {
    case 43:
    case 52:
        return 3;
    case 69:
    case 76:
    case 79:
        return 5;
    default:
        return 10;
    }
}

std::array<HistoryGroup, 4> historyGroups(std::string_view bytes, int n) {
    std::array<HistoryGroup, 4> groups;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (int i = 0; i < n; ++i) {
            const std::size_t at = RecordSize * (static_cast<std::size_t>(n) * g + i);
            if (at + RecordSize > bytes.size())
                break;
            HistoryEntry entry;
            entry.record = std::string(bytes.substr(at, RecordSize));
            std::replace(entry.record.begin(), entry.record.begin() + LocationSize, '\0', ' ');
            double time = 0;
            for (std::size_t k = RecordSize; k > LocationSize; --k)
                time = time * 256 + static_cast<unsigned char>(entry.record[k - 1]);
            entry.time = time == NeverWrittenTime ? 0 : time;
            groups[g].push_back(std::move(entry));
        }
    }
    return groups;
}

void sortNewestFirst(HistoryGroup& group) {
    const std::size_t n = group.size();
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (std::size_t j = i; j < n; ++j)
            if (group[i].time < group[j].time)
                std::swap(group[i], group[j]);
}

std::string historyEntryText(const HistoryEntry& entry, const QLocale& locale) {
    if (entry.record == std::string(RecordSize, '0'))
        return std::string(Unread);
    return entry.record.substr(0, LocationSize) +
           regionalDateTime(session::SecondsToDate(entry.time), locale);
}

void printProgrammingHistory(ReportOutputTarget& target, const std::optional<std::string>& bytes,
                             int n, UnreadValues& unread, const QLocale& locale) {
    outputSubTitle(target, "Data Programming History:");
    const bool whole = bytes && bytes->size() >= static_cast<std::size_t>(64 * n);
    std::array<HistoryGroup, 4> groups;
    if (whole) {
        groups = historyGroups(*bytes, n);
        for (HistoryGroup& group : groups)
            sortNewestFirst(group);
    } else {
        unread.note();
    }
    const auto text = [&](std::size_t g, int i) {
        return whole ? historyEntryText(groups[g][static_cast<std::size_t>(i)], locale)
                     : std::string(Unread);
    };
    const auto table = [&](std::string_view left, std::string_view right, std::size_t g) {
        target.Output(left);
        target.OutputTab(45);
        target.Output(right);
        target.OutputLF();
        target.OutputLF();
        for (int i = 0; i < n; ++i) {
            target.Output(text(g, i));
            target.OutputTab(45);
            target.Output(text(g + 1, i));
            target.OutputLF();
        }
        target.OutputLF();
    };
    table("OEM Information:", "Vehicle Information:", 0);
    table("Customer Information:", "Fleet Information:", 2);
}

void DisplayProgrammingHistory(ReportOutputTarget& target, UnreadValues& unread) {
    const int n = historyRecordCount(session::sessionState().KDOR_Step_Number);
    const session::TableText read = session::Get_From_Table(HistoryEntry222, HistoryOffset, 64 * n);
    std::optional<std::string> bytes;
    if (read)
        bytes = read.text;
    printProgrammingHistory(target, bytes, n, unread);
}

} // namespace qwl3::report
