/*
 * Plays a controller's PID 254 side in memory: tables with a RAM and an EEPROM image, directory
 * entries, passwords, diagnostic tests and reset commands. The handlers that install registers
 * pass each message to handle, which takes the mutex and picks the private method for its id;
 * those methods rely on that lock and take none themselves. They first ask faultFor or
 * readFaultFor whether a scripted fault applies, then act on the state and hand their replies to
 * deliver, which sends, drops, alters or delays them. Delayed replies wait in late_ until
 * broadcast finds them due. Long writes and password accesses span several messages, so
 * pendingWrite_ and pendingAccess_ carry them from one to the next.
 */
#include "pid254_side.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>

namespace sim {

namespace {

// Message ids. 68, 73, 83, 87, 92, 94 and 95 are the ones install takes from the tool; 66, 79, 86,
// 96 and 100 are sent by this side. 68 and 83 serve in both directions.
constexpr std::uint8_t idBlockRead = 66;
constexpr std::uint8_t idDiagnosticTest = 68;
constexpr std::uint8_t idLink = 73;
constexpr std::uint8_t idWriteAck = 79;
constexpr std::uint8_t idResetCommand = 83;
constexpr std::uint8_t idAnswer = 86;
constexpr std::uint8_t idAccess = 87;
constexpr std::uint8_t idReset = 92;
constexpr std::uint8_t idSave = 94;
constexpr std::uint8_t idTableAccess = 95;
constexpr std::uint8_t idPasswordReply = 96;
constexpr std::uint8_t idSwitchData = 100;

constexpr std::uint8_t readAccess = 'R';
// Lower case, unlike the read letter: the comparison in tableAccess is exact.
constexpr std::uint8_t writeAccess = 'w';
// A read naming this number goes to the directory entries instead of tables_, with offset and
// length taken as first entry and entry count.
constexpr std::uint8_t directoryTable = 255;
constexpr std::uint8_t secondToolMid = 171;
constexpr std::size_t passwordLength = 10;
// Data bytes of one 66 reply: the message stays within the longest a controller sends.
constexpr std::size_t readChunk = maxMessageBytes - 5;

// Sub-ids and status bytes of message 68.
constexpr std::uint8_t testStop = 0;
constexpr std::uint8_t testStart = 1;
constexpr std::uint8_t testPoll = 2;
constexpr std::uint8_t testDataRequest = 3;
constexpr std::uint8_t testStatus = 4;
constexpr std::uint8_t testData = 5;
constexpr std::uint8_t statusStarted = 0;
constexpr std::uint8_t statusActive = 1;
constexpr std::uint8_t statusNotActive = 2;
// The status of a test that ends by itself is not listed here: it comes from the test's own
// set-up.
constexpr std::uint8_t statusStopped = 4;

// The maintenance item reset: its sub-command, the items' due distance entries N by record,
// the live counters, and the layouts of the interval and due records.
constexpr std::uint8_t maintItemResetCommand = 3;
// The position in this list is the record number r, which also picks the interval record, the due
// record and the bit in the status word, so the order matters. Entry 70 stands third and is record
// 2.
constexpr std::array<std::uint16_t, 15> maintDueEntries{150, 155, 70,  195, 190, 185, 180, 175,
                                                        170, 165, 160, 135, 130, 125, 90};
// The counter at position k belongs with the interval at intervalOffsets[k] and with due entry N +
// k, so these lists must keep the same order.
constexpr std::array<std::uint16_t, 3> maintCounterEntries{4, 8, 10};
constexpr std::uint16_t maintIntervalsEntry = 248;
constexpr std::uint16_t maintDueEntry = 266;
constexpr std::size_t intervalRecord = 18;
// Each interval is read as four bytes, so two bytes after each one in the 18-byte record are left
// unread.
constexpr std::array<std::size_t, 3> intervalOffsets{0, 6, 12};
// Three due values of four bytes, packed without gaps, unlike the interval record.
constexpr std::size_t dueRecord = 12;
// Records begin after two leading bytes, which the resets here leave as they are.
constexpr std::size_t recordsStart = 2;
// The maintenance status word: bit r set while record r's alert is issued.
constexpr std::uint16_t maintStatusEntry = 26;

// The fault reporter clear (83 with 1, 5): the table of the four 40-byte records, and the
// MID, number and flag entries of the fault each record captured (27 entries apart).
constexpr std::uint8_t faultReporterCommand = 1;
constexpr std::uint8_t faultReporterReference = 5;
constexpr std::uint16_t faultReportEntry = 726;
constexpr std::size_t faultReportRecords = 4;
constexpr std::size_t faultReportRecordSize = 40;
constexpr std::uint16_t faultCaptureEntry = 620;
constexpr std::uint16_t faultCaptureStride = 27;
constexpr std::uint16_t faultCaptureFields = 3;

// Least significant byte first: 2C 01 gives 300. There is no bounds check, so callers test the
// message size before calling.
std::uint16_t word(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The verdict that approves a data type.
std::uint8_t approval(std::uint8_t type) {
    switch (type) {
    case 1:
        return 130; // vehicle data
    case 2:
        return 131; // customer data
    case 3:
        return 135; // fleet data
    default:
        return 134; // unprotected data
    }
}

// A password as the tool sends it: upper case, right-aligned in 10 bytes, blanks before.
Bytes passwordBytes(std::string_view text) {
    // Text longer than 10 characters keeps its first 10. "simv1" becomes five blanks followed by
    // "SIMV1", the form that accessRequest compares byte for byte with what the tool sends.
    Bytes out(passwordLength, ' ');
    const std::size_t n = std::min(text.size(), passwordLength);
    for (std::size_t i = 0; i < n; ++i)
        out[passwordLength - n + i] =
            static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(text[i])));
    return out;
}

// Refusals are singled out because each request answers them in its own form (86, 79, 83 or 68);
// the other kinds are applied by deliver or readReplies.
bool isRefusal(const std::optional<ReplyFault>& fault) {
    return fault && fault->kind == ReplyFault::Kind::refusal;
}

} // namespace

// Each handler keeps its own shared pointer to the side, so the side lives as long as any handler
// does. The last copy is moved to the controller after the loop, when no handler needs it any
// more.
void ProprietarySide::install(Controller& controller, std::shared_ptr<ProprietarySide> side) {
    for (const std::uint8_t id :
         {idDiagnosticTest, idLink, idResetCommand, idAccess, idReset, idSave, idTableAccess}) {
        controller.setProprietaryHandler(
            id, [side](Controller& c, const ProprietaryMessage& m, Controller::Replies& out) {
                side->handle(c, m, out);
                // Refreshed after each handled message, because a start, a stop or the last poll
                // may just have switched a test between running and idle.
                for (const auto& [pid, value] : side->liveValues())
                    c.setParameter(pid, value);
            });
    }
    controller.setProprietarySide(std::move(side));
}

void ProprietarySide::addTable(std::uint8_t number, Bytes image,
                               std::optional<std::uint16_t> entry) {
    std::lock_guard lock(mutex_);
    // The number goes into one entry and the length into the next, least significant byte first:
    // an image of 300 bytes gives 44, 1.
    if (entry) {
        entries_[*entry] = {number};
        entries_[static_cast<std::uint16_t>(*entry + 1)] = {
            static_cast<std::uint8_t>(image.size() & 0xFF),
            static_cast<std::uint8_t>(image.size() >> 8 & 0xFF)};
    }
    // RAM and EEPROM start equal; they part with the first table write and meet again on a save.
    tables_[number] = {image, image};
}

void ProprietarySide::setTripReset(std::vector<SnapshotCopy> copies) {
    std::lock_guard lock(mutex_);
    tripReset_ = std::move(copies);
}

void ProprietarySide::setMaintReset(MaintReset reset) {
    std::lock_guard lock(mutex_);
    maintReset_ = reset;
}

std::vector<std::uint16_t> ProprietarySide::maintResets() const {
    std::lock_guard lock(mutex_);
    return maintResets_;
}

// Replaces the RAM image alone: the EEPROM image and the directory's length entry keep their
// values. A number not yet known gets a table with an empty EEPROM image.
void ProprietarySide::setRamImage(std::uint8_t number, Bytes image) {
    std::lock_guard lock(mutex_);
    tables_[number].ram = std::move(image);
}

void ProprietarySide::setEntry(std::uint16_t index, Bytes value) {
    std::lock_guard lock(mutex_);
    entries_[index] = std::move(value);
}

void ProprietarySide::setPassword(std::uint8_t type, std::string_view password) {
    std::lock_guard lock(mutex_);
    passwords_[type] = passwordBytes(password);
}

void ProprietarySide::setTestData(std::uint8_t test, Bytes data) {
    std::lock_guard lock(mutex_);
    testSetUps_[test].data = std::move(data);
}

void ProprietarySide::setTestLength(std::uint8_t test, int polls) {
    std::lock_guard lock(mutex_);
    testSetUps_[test].polls = polls;
}

// Once a test has records, they take the place of its plain data in the answers to data requests.
// A record without a value means no reply to that request.
void ProprietarySide::setTestRecords(std::uint8_t test, std::vector<std::optional<Bytes>> records) {
    const std::lock_guard lock(mutex_);
    testSetUps_[test].records = std::move(records);
}

void ProprietarySide::setTestScript(std::uint8_t test, TestScript script) {
    std::lock_guard lock(mutex_);
    // Sets polls as well, so it overrides an earlier setTestLength; the test's data and records
    // stay.
    TestSetUp& t = testSetUps_[test];
    t.polls = script.polls;
    t.end = script.end;
    t.answers = script.answers;
}

void ProprietarySide::setTestLive(std::uint8_t test, std::uint16_t pid, std::uint32_t running,
                                  std::uint32_t idle) {
    std::lock_guard lock(mutex_);
    live_.push_back({test, pid, running, idle});
}

// Changes just the live values whose idle value equals from, so several tests may share a
// parameter and keep different idle values.
void ProprietarySide::moveTestIdle(std::uint16_t pid, std::uint32_t from, std::uint32_t to) {
    std::lock_guard lock(mutex_);
    for (LiveValue& v : live_)
        if (v.pid == pid && v.idle == from)
            v.idle = to;
}

std::vector<std::pair<std::uint16_t, std::uint32_t>> ProprietarySide::liveValues() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
    for (const LiveValue& v : live_) {
        const auto t = tests_.find(v.test);
        // A test that has had no message yet has no state and counts as idle.
        out.emplace_back(v.pid, t != tests_.end() && t->second.running ? v.running : v.idle);
    }
    return out;
}

void ProprietarySide::setSwitchData(Bytes data) {
    std::lock_guard lock(mutex_);
    switchData_ = std::move(data);
}

// A new script starts with fresh counters, so writes seen under the previous one are forgotten.
void ProprietarySide::setRequestByte(RequestByte script) {
    std::lock_guard lock(mutex_);
    requestByte_ = RequestByteState{script};
}

int ProprietarySide::requestByteWrites() const {
    std::lock_guard lock(mutex_);
    return requestByte_ ? requestByte_->writes : 0;
}

// Called after the bytes are in RAM, since it looks at the value just written. A write counts when
// it covers the scripted offset and leaves a 1 there.
void ProprietarySide::requestByteWritten(Table& table, std::uint8_t number, std::uint16_t offset,
                                         std::size_t length) {
    if (!requestByte_ || requestByte_->script.table != number)
        return;
    RequestByteState& r = *requestByte_;
    const std::size_t at = r.script.offset;
    if (at < offset || at >= offset + length || at >= table.ram.size() || table.ram[at] != 1)
        return;
    ++r.writes;
    // With readyAfterWrites 2, the first write of 1 is put back to 0 and the second one stays 1. A
    // negative value means the byte never stays set.
    const bool ready = r.script.readyAfterWrites >= 0 && r.writes >= r.script.readyAfterWrites;
    table.ram[at] = ready ? 1 : 0;
    // Zero starts the counting of reads for requestByteRead; -1 switches it off until a write is
    // taken.
    r.readsSinceReady = ready ? 0 : -1;
}

// Called before the reply is copied out of RAM, so a byte cleared here already reads 0 in that
// same reply. With clearedAfterPolls 2, the read-back and the first poll still see 1 and the
// second poll sees 0.
void ProprietarySide::requestByteRead(Table& table, std::uint8_t number, std::uint16_t offset,
                                      std::size_t length) {
    if (!requestByte_ || requestByte_->script.table != number || requestByte_->readsSinceReady < 0)
        return;
    RequestByteState& r = *requestByte_;
    const std::size_t at = r.script.offset;
    if (at < offset || at >= offset + length || at >= table.ram.size())
        return;
    // The first read after the write is the read-back; the polls follow it.
    if (r.script.clearedAfterPolls >= 0 && r.readsSinceReady >= r.script.clearedAfterPolls)
        table.ram[at] = 0;
    ++r.readsSinceReady;
}

void ProprietarySide::setFault(Request request, ReplyFault fault) {
    std::lock_guard lock(mutex_);
    faults_[request] = fault;
    // Counting starts again here, so the fault's after counts requests from this moment, not from
    // the start of the simulation.
    requestCounts_[request] = 0;
}

void ProprietarySide::setReadFault(std::uint8_t table, std::uint16_t offset, ReplyFault fault) {
    std::lock_guard lock(mutex_);
    // Has its own read counter, apart from the count of all table reads. Setting the same table
    // and offset again replaces the fault and restarts that counter.
    readFaults_[{table, offset}] = {fault, 0};
}

void ProprietarySide::setRefusesWithStoredFaults(bool on) {
    std::lock_guard lock(mutex_);
    refusesWithStoredFaults_ = on;
}

int ProprietarySide::requestCount(Request request) const {
    std::lock_guard lock(mutex_);
    const auto it = requestCounts_.find(request);
    return it == requestCounts_.end() ? 0 : it->second;
}

void ProprietarySide::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    readFaults_.clear();
    // The counts go as well, so requestCount reports 0 for every request until the next one
    // arrives.
    requestCounts_.clear();
}

// Returns a copy made under the lock, so the caller holds nothing that a later message could
// change. An unknown number gives no value, which differs from an empty image.
std::optional<Bytes> ProprietarySide::ramImage(std::uint8_t number) const {
    std::lock_guard lock(mutex_);
    const auto it = tables_.find(number);
    return it == tables_.end() ? std::nullopt : std::optional(it->second.ram);
}

std::optional<Bytes> ProprietarySide::eepromImage(std::uint8_t number) const {
    std::lock_guard lock(mutex_);
    const auto it = tables_.find(number);
    return it == tables_.end() ? std::nullopt : std::optional(it->second.eeprom);
}

std::optional<Bytes> ProprietarySide::entry(std::uint16_t index) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(index);
    return it == entries_.end() ? std::nullopt : std::optional(it->second);
}

Bytes ProprietarySide::password(std::uint8_t type) const {
    std::lock_guard lock(mutex_);
    const auto it = passwords_.find(type);
    return it == passwords_.end() ? Bytes{} : it->second;
}

std::vector<ProprietarySide::Access> ProprietarySide::accesses() const {
    std::lock_guard lock(mutex_);
    return accesses_;
}

std::vector<std::uint8_t> ProprietarySide::saves() const {
    std::lock_guard lock(mutex_);
    return saves_;
}

std::vector<std::pair<std::uint8_t, std::uint8_t>> ProprietarySide::resetCommands() const {
    std::lock_guard lock(mutex_);
    return resetCommands_;
}

bool ProprietarySide::linkOn() const {
    std::lock_guard lock(mutex_);
    return linkOn_;
}

int ProprietarySide::resets() const {
    std::lock_guard lock(mutex_);
    return resets_;
}

ProprietarySide::TestState ProprietarySide::test(std::uint8_t number) const {
    std::lock_guard lock(mutex_);
    const auto it = tests_.find(number);
    return it == tests_.end() ? TestState{} : it->second;
}

// Holds the lock for the whole message, so the accessors never see a request half carried out.
void ProprietarySide::handle(const Controller& c, const ProprietaryMessage& m,
                             Controller::Replies& replies) {
    std::lock_guard lock(mutex_);
    switch (m.id) {
    case idTableAccess:
        tableAccess(c, m, replies);
        break;
    case idSave:
        saveTable(c, m, replies);
        break;
    case idLink:
        // Values other than 255 (on) and 0 (off) leave the link as it is.
        if (!m.data.empty() && (m.data[0] == 255 || m.data[0] == 0))
            linkOn_ = m.data[0] == 255;
        break;
    case idReset:
        // A reset drops whatever was half done, so a write continuation or a second password
        // message sent afterwards finds nothing to continue. Tables, entries and passwords keep
        // their contents.
        if (!m.data.empty() && m.data[0] == 1) {
            ++resets_;
            linkOn_ = false;
            pendingWrite_.reset();
            pendingAccess_.reset();
        }
        break;
    case idAccess:
        accessRequest(c, m, replies);
        break;
    case idResetCommand:
        resetCommand(c, m, replies);
        break;
    case idDiagnosticTest:
        diagnosticTest(c, m, replies);
        break;
    default:
        break;
    }
}

Controller::Replies ProprietarySide::broadcast(const Controller& c) {
    std::lock_guard lock(mutex_);
    Controller::Replies out;
    // Taken once, so all late replies are judged against the same instant. A late reply leaves
    // with the first broadcast at or after its due time, which can be later than the delay asked
    // for.
    const auto now = Clock::now();
    for (auto it = late_.begin(); it != late_.end();) {
        if (it->due <= now) {
            out.push_back(std::move(it->message));
            // erase returns the next element, which is why the iterator advances only in the other
            // branch.
            it = late_.erase(it);
        } else {
            ++it;
        }
    }
    if (!switchData_.empty())
        out.push_back(c.proprietaryReply(secondToolMid, idSwitchData, switchData_));
    return out;
}

// Counts every request, whether or not a fault is set, which is what requestCount reports. It must
// therefore be called once per request.
std::optional<ReplyFault> ProprietarySide::faultFor(Request request) {
    const int count = ++requestCounts_[request];
    const auto it = faults_.find(request);
    if (it == faults_.end())
        return std::nullopt;
    const ReplyFault& f = it->second;
    // The fault covers times requests following the first after ones: with after 2 and times 1,
    // just the third request fails. A negative times has no end.
    if (count <= f.after || (f.times >= 0 && count > f.after + f.times))
        return std::nullopt;
    return f;
}

std::optional<ReplyFault> ProprietarySide::readFaultFor(std::uint8_t table, std::uint16_t offset) {
    // Asked first even when a fault for this offset exists, so that the general count of table
    // reads stays complete. The offset's own fault wins while it is in its window; outside it the
    // general one applies.
    const auto general = faultFor(Request::tableRead);
    const auto it = readFaults_.find({table, offset});
    if (it == readFaults_.end())
        return general;
    const ReplyFault& f = it->second.fault;
    const int count = ++it->second.reads;
    if (count <= f.after || (f.times >= 0 && count > f.after + f.times))
        return general;
    return f;
}

// Applies the kinds of fault that concern the sending: the request itself has been dealt with by
// then. Silence, for instance, hides the acknowledgement of a table write that did take place.
void ProprietarySide::deliver(Controller::Replies replies, const std::optional<ReplyFault>& fault,
                              Controller::Replies& out) {
    using Kind = ReplyFault::Kind;
    if (fault && fault->kind == Kind::silence)
        return;
    for (Bytes& r : replies) {
        // The first byte of a message is its sender's MID.
        if (fault && fault->kind == Kind::wrongSender)
            r[0] = fault->value;
        if (fault && fault->kind == Kind::late)
            late_.push_back({Clock::now() + fault->delay, std::move(r)});
        else
            out.push_back(std::move(r));
    }
}

void ProprietarySide::tableAccess(const Controller& c, const ProprietaryMessage& m,
                                  Controller::Replies& out) {
    if (m.data.empty())
        return;
    // Writes go on without a length check, as writeTable answers short ones itself. A read of
    // fewer than 6 bytes gets no reply.
    if (m.data[0] == writeAccess) {
        writeTable(c, m, out);
    } else if (m.data[0] == readAccess && m.data.size() >= 6) {
        if (m.data[1] == directoryTable)
            readDirectory(c, m, out);
        else
            readTable(c, m, out);
    }
}

Controller::Replies ProprietarySide::readReplies(const Controller& c, std::uint8_t to,
                                                 const Bytes& data,
                                                 std::optional<ReplyFault> fault) const {
    // A partial fault cuts the data before it is split, so the tool sees fewer bytes or fewer
    // messages. A keep beyond the data's size changes nothing.
    std::size_t size = data.size();
    if (fault && fault->kind == ReplyFault::Kind::partial)
        size = std::min(size, fault->keep);
    Controller::Replies replies;
    std::size_t at = 0;
    // The body runs at least once, so a read of length 0 is still answered, with one reply without
    // data.
    do {
        const std::size_t n = std::min(readChunk, size - at);
        replies.push_back(c.proprietaryReply(to, idBlockRead, std::span(data).subspan(at, n)));
        at += n;
    } while (at < size);
    return replies;
}

void ProprietarySide::readTable(const Controller& c, const ProprietaryMessage& m,
                                Controller::Replies& out) {
    // Held as size_t so that offset + length cannot wrap at 16 bits: 65535 + 2 is 65537 and fails
    // the range test below instead of becoming 1.
    const std::size_t offset = word(m.data, 2);
    const auto fault = readFaultFor(m.data[1], static_cast<std::uint16_t>(offset));
    const auto it = tables_.find(m.data[1]);
    const std::size_t length = word(m.data, 4);
    if (isRefusal(fault) || it == tables_.end() || offset + length > it->second.ram.size()) {
        const std::uint8_t answer = isRefusal(fault) ? fault->value : addressInvalid;
        deliver({c.proprietaryReply(m.from, idAnswer, Bytes{answer})}, fault, out);
        return;
    }
    // Reached by reads that will be answered from RAM, so refused or invalid reads do not count as
    // polls of the request byte.
    requestByteRead(it->second, m.data[1], static_cast<std::uint16_t>(offset), length);
    const Bytes& ram = it->second.ram;
    const Bytes data(ram.begin() + static_cast<std::ptrdiff_t>(offset),
                     ram.begin() + static_cast<std::ptrdiff_t>(offset + length));
    deliver(readReplies(c, m.from, data, fault), fault, out);
}

void ProprietarySide::readDirectory(const Controller& c, const ProprietaryMessage& m,
                                    Controller::Replies& out) {
    const auto fault = faultFor(Request::ramMonitorRead);
    // 32-bit, so the loop can run past 65535 without wrapping. For entry 65535 with count 2, the
    // second index is 65536: the cast would turn it into entry 0, but the range test marks it
    // unknown.
    const std::uint32_t first = word(m.data, 2);
    const std::uint32_t count = word(m.data, 4);
    Bytes data;
    // A request for no entries is answered as an invalid address, unlike a table read of length 0.
    // One unknown entry also fails the whole request, and the data gathered so far is dropped.
    bool known = count > 0;
    for (std::uint32_t i = first; known && i < first + count; ++i) {
        const auto it = entries_.find(static_cast<std::uint16_t>(i));
        known = i <= 0xFFFF && it != entries_.end();
        if (known)
            data.insert(data.end(), it->second.begin(), it->second.end());
    }
    if (isRefusal(fault) || !known) {
        const std::uint8_t answer = isRefusal(fault) ? fault->value : addressInvalid;
        deliver({c.proprietaryReply(m.from, idAnswer, Bytes{answer})}, fault, out);
        return;
    }
    deliver(readReplies(c, m.from, data, fault), fault, out);
}

void ProprietarySide::writeTable(const Controller& c, const ProprietaryMessage& m,
                                 Controller::Replies& out) {
    const auto fault = faultFor(Request::tableWrite);
    auto answer = [&](std::uint8_t value) {
        deliver({c.proprietaryReply(m.from, idWriteAck, Bytes{value})}, fault, out);
    };
    // A refusal ends the write in progress, so the tool has to begin again with a first message
    // rather than a continuation.
    if (isRefusal(fault)) {
        pendingWrite_.reset();
        answer(fault->value);
        return;
    }
    // Joins the counted bytes with those that followed them, so both message forms can be read by
    // position.
    Bytes full = m.data;
    full.insert(full.end(), m.beyond.begin(), m.beyond.end());

    // A continuation counts its data bytes only: three bytes ('w' and the position) more
    // than its count follow it.
    if (m.beyond.size() == 3) {
        const std::uint16_t position = word(full, 1);
        const std::size_t n = full.size() - 3;
        // The position must equal the bytes received so far. After a first message with 10 of 100
        // bytes, the next one must say 10; with 12 bytes it raises the count to 22. A repeated,
        // skipped or overlong block ends the write.
        if (!pendingWrite_ || position != pendingWrite_->received ||
            position + n > pendingWrite_->length) {
            pendingWrite_.reset();
            answer(addressInvalid);
            return;
        }
        Bytes& ram = tables_[pendingWrite_->table].ram;
        std::copy(full.begin() + 3, full.end(),
                  ram.begin() + pendingWrite_->offset + pendingWrite_->received);
        pendingWrite_->received = static_cast<std::uint16_t>(pendingWrite_->received + n);
        if (pendingWrite_->received == pendingWrite_->length)
            pendingWrite_.reset();
        answer(accepted);
        return;
    }

    // A first message replaces any write still unfinished.
    pendingWrite_.reset();
    if (!m.beyond.empty() || full.size() < 6) {
        answer(addressInvalid);
        return;
    }
    const std::uint8_t table = full[1];
    const std::uint16_t offset = word(full, 2);
    const std::uint16_t length = word(full, 4);
    // The bytes after the six of the header: 'w', table, offset and length. There may be fewer
    // than the announced length, but not more.
    const std::size_t n = full.size() - 6;
    const auto it = tables_.find(table);
    if (it == tables_.end() || std::size_t{offset} + length > it->second.ram.size() || n > length) {
        answer(addressInvalid);
        return;
    }
    std::copy(full.begin() + 6, full.end(), it->second.ram.begin() + offset);
    // Passes n rather than length, so a request byte that this message did not yet bring is not
    // taken as written.
    requestByteWritten(it->second, table, offset, n);
    // Written bytes are in RAM at once; what is kept here is just where the next block must go.
    if (n < length)
        pendingWrite_ = PendingWrite{table, offset, length, static_cast<std::uint16_t>(n)};
    answer(accepted);
}

void ProprietarySide::saveTable(const Controller& c, const ProprietaryMessage& m,
                                Controller::Replies& out) {
    if (m.data.empty())
        return;
    const auto fault = faultFor(Request::tableSave);
    // Recorded before the outcome is known, so saves lists refused and unknown tables too.
    saves_.push_back(m.data[0]);
    std::uint8_t answer = accepted;
    if (isRefusal(fault)) {
        answer = fault->value;
    } else if (const auto it = tables_.find(m.data[0]); it != tables_.end()) {
        // The whole table is copied, not merely the bytes last written.
        it->second.eeprom = it->second.ram;
    } else {
        answer = addressInvalid;
    }
    deliver({c.proprietaryReply(m.from, idAnswer, Bytes{answer})}, fault, out);
}

// An access takes two messages. The first brings the password and is answered with 96 whether it
// is right or not; the second brings the type and a password again and gets the verdict. If the
// second password differs from the first, it becomes the new one.
void ProprietarySide::accessRequest(const Controller& c, const ProprietaryMessage& m,
                                    Controller::Replies& out) {
    if (m.data.size() < 1 + passwordLength)
        return;
    const auto fault = faultFor(Request::access);
    const std::uint8_t type = m.data[0];
    const Bytes sent(m.data.begin() + 1, m.data.begin() + 1 + passwordLength);
    if (isRefusal(fault)) {
        // A refusal at the second message counts as a failed access; at the first one no access
        // had begun, so nothing is recorded.
        if (pendingAccess_)
            accesses_.push_back({type, false, false});
        pendingAccess_.reset();
        deliver({c.proprietaryReply(m.from, idAnswer, Bytes{fault->value})}, fault, out);
        return;
    }
    if (!pendingAccess_) {
        auto it = passwords_.find(type);
        // Type 4 without a password of its own expects ten blanks. Other types without one get an
        // empty value, which the test below never accepts.
        const Bytes expected = it != passwords_.end()
                                   ? it->second
                                   : (type == 4 ? Bytes(passwordLength, ' ') : Bytes{});
        pendingAccess_ = PendingAccess{type, !expected.empty() && sent == expected, sent};
        deliver({c.proprietaryReply(m.from, idPasswordReply, Bytes{type})}, fault, out);
        return;
    }
    // Looked up at the second message, so the codes stored at that moment decide, not those at the
    // first.
    const bool faultsStored = refusesWithStoredFaults_ && !c.faults().empty();
    const bool approved =
        !faultsStored && pendingAccess_->passwordRight && pendingAccess_->type == type;
    // After "SIMV1" in the first message, "SIMV1" again leaves the password alone, while "SIMV2"
    // replaces it. This needs an approved access, so a wrong first password changes nothing.
    const bool changed = approved && sent != pendingAccess_->password;
    if (changed)
        passwords_[type] = sent;
    accesses_.push_back({type, approved, changed});
    pendingAccess_.reset();
    const std::uint8_t verdict =
        approved ? approval(type) : (faultsStored ? faultTableNotClear : passwordIncorrect);
    deliver({c.proprietaryReply(m.from, idAnswer, Bytes{verdict})}, fault, out);
}

void ProprietarySide::resetCommand(const Controller& c, const ProprietaryMessage& m,
                                   Controller::Replies& out) {
    if (m.data.size() < 2)
        return;
    // Goes before the general counting, because maintItemReset counts and records the command
    // itself; doing both would count it twice.
    if (m.data[0] == maintItemResetCommand && m.data.size() >= 3) {
        maintItemReset(c, m, out);
        return;
    }
    const auto fault = faultFor(Request::resetCommand);
    resetCommands_.emplace_back(m.data[0], m.data[1]);
    const std::uint8_t done = isRefusal(fault) ? 0 : 1;
    const bool silent = fault && fault->kind == ReplyFault::Kind::silence;
    // The work is skipped when the command is refused or met with silence. A late reply or one
    // from a wrong sender still comes with the work done.
    if (done && !silent && m.data[0] == 2 && m.data[1] == 20)
        takeTripSnapshots();
    if (done && !silent && m.data[0] == faultReporterCommand && m.data[1] == faultReporterReference)
        clearFaultReporter();
    deliver({c.proprietaryReply(m.from, idResetCommand, Bytes{m.data[0], done})}, fault, out);
}

void ProprietarySide::maintItemReset(const Controller& c, const ProprietaryMessage& m,
                                     Controller::Replies& out) {
    const auto fault = faultFor(Request::resetCommand);
    resetCommands_.emplace_back(m.data[0], m.data[1]);
    // The two index bytes follow the sub-command, least significant first; resetCommands_ keeps
    // the low one alone, maintResets_ the whole index.
    const std::uint16_t index = word(m.data, 1);
    maintResets_.push_back(index);
    if (maintReset_.mode == MaintReset::Mode::silence ||
        (fault && fault->kind == ReplyFault::Kind::silence))
        return;
    // moveDuePoint stands last so that it does not run for a reset that is refused. Its false, for
    // an index outside the list, also turns the answer into a negative one.
    const bool accepted =
        maintReset_.mode == MaintReset::Mode::accept && !isRefusal(fault) && moveDuePoint(index);
    // An echo from the profile shows in negative answers alone: asked for 70 with echo 5, the
    // reply carries 0, 5, 0. An accepted reset repeats the index asked for.
    const std::uint16_t echo = !accepted && maintReset_.echo ? *maintReset_.echo : index;
    deliver({c.proprietaryReply(m.from, idResetCommand,
                                Bytes{static_cast<std::uint8_t>(accepted ? 1 : 0),
                                      static_cast<std::uint8_t>(echo),
                                      static_cast<std::uint8_t>(echo >> 8)})},
            fault, out);
}

// Shorter entries are filled up with zeros and longer ones cut to four bytes; a missing entry
// reads as 0.
std::uint32_t ProprietarySide::entryValue(std::uint16_t index) const {
    const auto it = entries_.find(index);
    Bytes b(4, 0);
    if (it != entries_.end())
        std::copy_n(it->second.begin(), std::min<std::size_t>(4, it->second.size()), b.begin());
    return dword(b, 0);
}

// Finds a table through the directory: the entry's first byte is the table number, as addTable
// stores it. The result is null when the entry is missing or empty, or names an unknown table.
ProprietarySide::Table* ProprietarySide::tableOfEntry(std::uint16_t index) {
    const auto entry = entries_.find(index);
    if (entry == entries_.end() || entry->second.empty())
        return nullptr;
    const auto it = tables_.find(entry->second.front());
    return it == tables_.end() ? nullptr : &it->second;
}

bool ProprietarySide::moveDuePoint(std::uint16_t index) {
    const auto found = std::find(maintDueEntries.begin(), maintDueEntries.end(), index);
    if (found == maintDueEntries.end())
        return false;
    // For index 70, r is 2: its intervals lie at bytes 38, 44 and 50 of the interval table, its
    // due values go to entries 70 to 72 and to bytes 26 to 37 of the due table.
    const auto r = static_cast<std::size_t>(found - maintDueEntries.begin());
    const Table* intervals = tableOfEntry(maintIntervalsEntry);
    const std::size_t from = recordsStart + intervalRecord * r;
    Bytes due;
    for (std::size_t k = 0; k < 3; ++k) {
        // Stays 0 when the interval table is missing or too short, so the item falls due at the
        // present counter reading.
        std::uint32_t interval = 0;
        if (intervals && intervals->ram.size() >= from + intervalRecord)
            interval = dword(intervals->ram, from + intervalOffsets[k]);
        const Bytes value = dwordBytes(entryValue(maintCounterEntries[k]) + interval);
        entries_[static_cast<std::uint16_t>(index + k)] = value;
        due.insert(due.end(), value.begin(), value.end());
    }
    if (Table* dueTable = tableOfEntry(maintDueEntry)) {
        const std::size_t at = recordsStart + dueRecord * r;
        // Both images are written, so the new due point is in EEPROM without a save command. An
        // image too short for the record is left as it is.
        for (Bytes* image : {&dueTable->ram, &dueTable->eeprom})
            if (image->size() >= at + dueRecord)
                std::copy(due.begin(), due.end(), image->begin() + static_cast<std::ptrdiff_t>(at));
    }
    // The item's alert ends with its interval.
    if (const auto status = entries_.find(maintStatusEntry);
        status != entries_.end() && status->second.size() > r / 8)
        status->second[r / 8] = static_cast<std::uint8_t>(status->second[r / 8] & ~(1u << r % 8));
    return true;
}

void ProprietarySide::clearFaultReporter() {
    if (Table* report = tableOfEntry(faultReportEntry)) {
        // The end is 2 + 4 * 40 = 162, so bytes 2 to 161 are cleared. Both limits are cut to the
        // image's size, so a shorter image is cleared as far as it goes.
        const std::size_t end = recordsStart + faultReportRecords * faultReportRecordSize;
        for (Bytes* image : {&report->ram, &report->eeprom})
            std::fill(image->begin() +
                          static_cast<std::ptrdiff_t>(std::min(recordsStart, image->size())),
                      image->begin() + static_cast<std::ptrdiff_t>(std::min(end, image->size())),
                      std::uint8_t{0});
    }
    // Clears entries 620 to 622, 647 to 649, 674 to 676 and 701 to 703. They are filled with zeros
    // rather than removed, because a missing entry would make directory reads that include it
    // fail.
    for (std::uint16_t r = 0; r < faultReportRecords; ++r)
        for (std::uint16_t k = 0; k < faultCaptureFields; ++k) {
            const auto it = entries_.find(
                static_cast<std::uint16_t>(faultCaptureEntry + faultCaptureStride * r + k));
            if (it != entries_.end())
                std::fill(it->second.begin(), it->second.end(), std::uint8_t{0});
        }
}

// Copies run in the order given, so a later one that reads from a table sees what earlier ones
// wrote there.
void ProprietarySide::takeTripSnapshots() {
    for (const SnapshotCopy& copy : tripReset_) {
        // Stays 0 when the source is neither an entry nor a table, or cannot be found, so the
        // snapshot is then set to zero rather than left alone.
        Bytes value(4, 0);
        if (copy.from == SnapshotCopy::From::Entry) {
            const auto it = entries_.find(copy.source);
            if (it != entries_.end())
                std::copy_n(it->second.begin(), std::min<std::size_t>(4, it->second.size()),
                            value.begin());
        } else if (copy.from == SnapshotCopy::From::Table) {
            const auto it = tables_.find(copy.sourceTable);
            if (it != tables_.end() && it->second.ram.size() >= copy.source + 4u)
                std::copy_n(it->second.ram.begin() + copy.source, 4, value.begin());
        }
        // A target table that is missing or too short skips this copy; the others still run.
        const auto it = tables_.find(copy.table);
        if (it == tables_.end() || it->second.ram.size() < copy.offset + 4u)
            continue;
        for (Bytes* image : {&it->second.ram, &it->second.eeprom})
            std::copy(value.begin(), value.end(), image->begin() + copy.offset);
    }
}

void ProprietarySide::diagnosticTest(const Controller& c, const ProprietaryMessage& m,
                                     Controller::Replies& out) {
    if (m.data.size() < 2)
        return;
    const auto fault = faultFor(Request::test);
    const std::uint8_t number = m.data[0];
    // Creates the state on the first message for this number, even when the request turns out to
    // be one the switch ignores.
    TestState& t = tests_[number];
    const TestSetUp setUp = testSetUps_.count(number) ? testSetUps_[number] : TestSetUp{};
    auto status = [&](std::uint8_t value) {
        // With answers 2, the start and the first poll are answered and the second poll is not. A
        // negative value sets no limit. The test goes on counting polls while silent, and data
        // requests are not held back by this limit.
        if (setUp.answers >= 0 && t.answered >= setUp.answers)
            return; // silent on the test
        ++t.answered;
        deliver({c.proprietaryReply(m.from, idDiagnosticTest, Bytes{number, testStatus, value, 0})},
                fault, out);
    };
    switch (m.data[1]) {
    case testStart:
        ++t.starts;
        // Each start gives the test its full number of status replies again and begins the records
        // anew; starts and stops go on counting.
        t.answered = 0;
        t.dataRequests = 0;
        t.parameter = m.data.size() > 2 ? m.data[2] : 0;
        if (isRefusal(fault)) {
            t.running = false;
            status(fault->value);
            return;
        }
        t.running = true;
        t.polls = 0;
        status(statusStarted);
        return;
    case testPoll:
        if (!t.running) {
            status(statusNotActive);
            return;
        }
        ++t.polls;
        // With polls 5, four polls answer active and the fifth gives the end status; a poll after
        // that finds the test not active. With 0 it runs until stopped.
        if (setUp.polls > 0 && t.polls >= setUp.polls) {
            t.running = false;
            status(setUp.end);
            return;
        }
        status(statusActive);
        return;
    case testStop:
        ++t.stops;
        // The reply is made before running is cleared, since it tells whether there was a test to
        // stop.
        status(t.running ? statusStopped : statusNotActive);
        t.running = false;
        return;
    case testDataRequest: {
        const std::uint8_t item = m.data.size() > 2 ? m.data[2] : 0;
        t.items.push_back(item);
        // Counts requests that name an item too, so they also move on the place of the next
        // request without one.
        const int request = t.dataRequests++;
        Bytes data{number, testData};
        if (!setUp.records.empty()) {
            const std::size_t last = setUp.records.size() - 1;
            // Items count from 1. Without an item the request count picks the record and the last
            // one repeats: three records give 0, 1, 2, 2. Item 2 is index 1, and item 4 of three
            // gets no reply.
            const std::size_t index = item > 0 ? item - 1u : std::min<std::size_t>(request, last);
            if (index > last || !setUp.records[index])
                return; // no reply
            data.insert(data.end(), setUp.records[index]->begin(), setUp.records[index]->end());
        } else {
            data.insert(data.end(), setUp.data.begin(), setUp.data.end());
        }
        deliver({c.proprietaryReply(m.from, idDiagnosticTest, data)}, fault, out);
        return;
    }
    default:
        return;
    }
}

// Least significant byte first. Unlike word, it checks its range: at() throws when fewer than four
// bytes remain. Each byte is widened before shifting, so the top one does not run into the sign
// bit of an int.
std::uint32_t dword(const Bytes& b, std::size_t at) {
    return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 |
           std::uint32_t(b.at(at + 2)) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}

// The inverse of dword: 3600000 becomes 80 EE 36 00.
Bytes dwordBytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

} // namespace sim
