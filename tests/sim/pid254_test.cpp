// The PID 254 side of the simulated controllers, on the truck's bus: what each request is
// answered with, what the controller then holds, and how it misbehaves on demand.
#include "pid254_side.h"
#include "profile.h"
#include "truck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using sim::Bytes;
using sim::ReplyFault;
using sim::Request;
using namespace std::chrono_literals;
using Replies = std::vector<Bytes>;

// Takes the first part by value so that it can be extended and returned without touching the
// caller's bytes.
Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Byte i is first + i, wrapping at 256, so a value shows which offset it came from: with
// counting(64) in a table, offset 10 holds 11.
Bytes counting(std::size_t n, std::uint8_t first = 1) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// Right-aligns the text in the ten-byte password field: "SIMVEH" becomes four blanks and six
// letters. The text must not exceed ten characters, because the subtraction is unsigned.
Bytes password(const std::string& text) {
    Bytes out(10 - text.size(), ' ');
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Fixture with a truck loaded from the base profile and the PID 254 sides of controllers 142 and
// 128. GoogleTest builds a new one for each TEST_F, so faults, images and logs do not pass from
// test to test, but the cases looped over inside one test do share them.
class Pid254 : public ::testing::Test {
protected:
    void SetUp() override {
        sim::loadProfile(truck, sim::baseProfile());
        // Turns the periodic broadcasts off, so that ask() collects replies and nothing else and
        // can be compared exactly.
        truck.setBroadcastInterval(0ms);
        vecu = truck.controller(142)->proprietarySide();
        engine = truck.controller(128)->proprietarySide();
        // A fatal failure here keeps the test body from running, so the tests can dereference both
        // pointers unchecked.
        ASSERT_TRUE(vecu && engine);
    }
    // Sends one request and drains what is queued for the tool. The zero wait means that only
    // replies ready by the time fromTool returns are seen; an empty result stands for silence, and
    // a delayed reply has to be collected separately.
    Replies ask(const Bytes& request) {
        truck.fromTool(request);
        Replies out;
        while (auto m = truck.waitToTool(0ms))
            out.push_back(m->bytes);
        return out;
    }
    // The requests as the tool builds them.
    static Bytes tableRead(std::uint8_t mid, std::uint8_t table, std::uint16_t offset,
                           std::uint16_t length) {
        // The 6 counts the bytes after it: 'R', the table, and the offset and length, both least
        // significant byte first. Offset 10 with length 20 is sent as 10, 0, 20, 0.
        return {172,
                254,
                mid,
                95,
                6,
                'R',
                table,
                static_cast<std::uint8_t>(offset & 0xFF),
                static_cast<std::uint8_t>(offset >> 8),
                static_cast<std::uint8_t>(length & 0xFF),
                static_cast<std::uint8_t>(length >> 8)};
    }
    // Table 255 turns the read into a directory read: the offset field carries the first entry
    // number and the length field a number of entries, not of bytes.
    static Bytes ramMonitor(std::uint16_t entry, std::uint16_t count) {
        return tableRead(142, 255, entry, count);
    }
    // The length is that of the whole write and may exceed the bytes sent here; the rest follows
    // in continuations. The count byte covers the data plus six: 'w', the table, two offset and
    // two length bytes.
    static Bytes tableWrite(std::uint8_t mid, std::uint8_t table, std::uint16_t offset,
                            std::uint16_t length, const Bytes& first) {
        return join(
            {172, 254, mid, 95, static_cast<std::uint8_t>(first.size() + 6), 'w', table,
             static_cast<std::uint8_t>(offset & 0xFF), static_cast<std::uint8_t>(offset >> 8),
             static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8)},
            first);
    }
    // The position counts from the start of the write, not of the table: after nine bytes written
    // at table offset 20, position 9 continues at offset 29. Unlike in tableWrite, the count byte
    // leaves out 'w' and the position.
    static Bytes continuation(std::uint8_t mid, std::uint16_t position, const Bytes& chunk) {
        return join({172, 254, mid, 95, static_cast<std::uint8_t>(chunk.size()), 'w',
                     static_cast<std::uint8_t>(position & 0xFF),
                     static_cast<std::uint8_t>(position >> 8)},
                    chunk);
    }
    // The count of 11 is the data type plus a ten-byte password, so pw must be exactly ten bytes
    // long, as password() makes it.
    static Bytes access(std::uint8_t mid, std::uint8_t type, const Bytes& pw) {
        return join({172, 254, mid, 87, 11, type}, pw);
    }

    sim::Truck truck;
    // These are the sides the truck's controllers answer with, so a fault or image set through
    // them shows in the next ask().
    std::shared_ptr<sim::ProprietarySide> vecu;
    std::shared_ptr<sim::ProprietarySide> engine;
};

TEST_F(Pid254, DirectoryEntriesNameTablesByADifferentNumber) {
    struct Case {
        const char* name;
        Bytes request;
        Replies replies;
    };
    // Entry 236 holds one byte, table number 11, and entry 237 two, 64 and 0, so reading both
    // gives three data bytes. The history table's length 0x82, 0x02 is 0x0282, or 642. The 291
    // case expects a single refusal for the whole range, with no data for part of it.
    const Case cases[] = {
        {"table number", ramMonitor(236, 1), {{142, 254, 172, 66, 1, 11}}},
        {"table length", ramMonitor(237, 1), {{142, 254, 172, 66, 2, 64, 0}}},
        {"both in one read", ramMonitor(236, 2), {{142, 254, 172, 66, 3, 11, 64, 0}}},
        {"history table", ramMonitor(222, 2), {{142, 254, 172, 66, 3, 9, 0x82, 0x02}}},
        {"unknown entry", ramMonitor(5, 1), {{142, 254, 172, 86, 1, sim::addressInvalid}}},
        {"partly unknown", ramMonitor(291, 2), {{142, 254, 172, 86, 1, sim::addressInvalid}}},
        {"no entries", ramMonitor(236, 0), {{142, 254, 172, 86, 1, sim::addressInvalid}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(c.request), c.replies);
    }
}

TEST_F(Pid254, TableReadsInChunksOrRefused) {
    vecu->setRamImage(11, counting(64));
    // A data message carries at most 15 bytes here, so 20 bytes arrive as 15 and 5. Offset 10
    // holds the value 11, the first message ends with 25 and the second starts with 26.
    EXPECT_EQ(ask(tableRead(142, 11, 10, 20)),
              (Replies{join({142, 254, 172, 66, 15}, counting(15, 11)),
                       join({142, 254, 172, 66, 5}, counting(5, 26))}));
    // 60 + 4 is exactly the table's 64 bytes and is answered; 60 + 5 below is one too many and is
    // refused outright, not shortened.
    EXPECT_EQ(ask(tableRead(142, 11, 60, 4)),
              (Replies{join({142, 254, 172, 66, 4}, counting(4, 61))}))
        << "up to the last byte";
    // A read of no bytes from a table is answered with an empty data message, whereas a directory
    // read of no entries is refused.
    EXPECT_EQ(ask(tableRead(142, 11, 0, 0)), (Replies{{142, 254, 172, 66, 0}}));
    const Replies refused{{142, 254, 172, 86, 1, sim::addressInvalid}};
    EXPECT_EQ(ask(tableRead(142, 11, 60, 5)), refused) << "past the end";
    EXPECT_EQ(ask(tableRead(142, 236, 0, 4)), refused) << "an entry number is no table number";
    EXPECT_EQ(ask(tableRead(128, 3, 0, 2)), (Replies{{128, 254, 172, 66, 2, 0, 0}}))
        << "engine tables by their own numbers";
    // Replies go to the MID that asked.
    Bytes from171 = tableRead(142, 11, 0, 1);
    // Byte 0 is the sender, and the reply must carry it as its third byte in place of 172.
    from171[0] = 171;
    EXPECT_EQ(ask(from171), (Replies{{142, 254, 171, 66, 1, 1}}));
}

TEST_F(Pid254, WritesAcknowledgedPerMessageThenSaved) {
    const Bytes before = vecu->eepromImage(11).value_or(Bytes{});
    // The later copy of 30 bytes to offset 20 ends at 50, so it relies on this size.
    ASSERT_EQ(before.size(), 64u);
    ASSERT_EQ(vecu->ramImage(11), before);
    // One message.
    EXPECT_EQ(ask(tableWrite(142, 11, 2, 2, {5, 6})), (Replies{{142, 254, 172, 79, 1, 255}}));
    // Several: nine bytes first, then chunks that count their data bytes only.
    const Bytes data = counting(30, 100);
    // The 30 bytes go out as 9, 12 and 9, which puts the continuations at positions 9 and 21. Each
    // message has to be acknowledged before the next is sent.
    EXPECT_EQ(ask(tableWrite(142, 11, 20, 30, Bytes(data.begin(), data.begin() + 9))),
              (Replies{{142, 254, 172, 79, 1, 255}}));
    EXPECT_EQ(ask(continuation(142, 9, Bytes(data.begin() + 9, data.begin() + 21))),
              (Replies{{142, 254, 172, 79, 1, 255}}));
    EXPECT_EQ(ask(continuation(142, 21, Bytes(data.begin() + 21, data.end()))),
              (Replies{{142, 254, 172, 79, 1, 255}}));

    // Built from the image before the writes, so the comparison also shows that the bytes around
    // the two written ranges stayed as they were.
    Bytes expected = before;
    expected[2] = 5;
    expected[3] = 6;
    std::copy(data.begin(), data.end(), expected.begin() + 20);
    EXPECT_EQ(vecu->ramImage(11), expected);
    EXPECT_EQ(vecu->eepromImage(11), before) << "RAM only until saved";

    // A save is answered with 86 and 255, where a write is acknowledged with 79 and 255.
    EXPECT_EQ(ask({172, 254, 142, 94, 1, 11}), (Replies{{142, 254, 172, 86, 1, 255}}));
    EXPECT_EQ(vecu->eepromImage(11), expected);
    EXPECT_EQ(ask({172, 254, 142, 94, 1, 236}),
              (Replies{{142, 254, 172, 86, 1, sim::addressInvalid}}))
        << "an entry number is no table number";
    // The log keeps the table numbers as requested, so the refused save of 236 is in it as well.
    EXPECT_EQ(vecu->saves(), (std::vector<std::uint8_t>{11, 236}));
}

TEST_F(Pid254, WritesRefused) {
    const Replies refused{{142, 254, 172, 79, 1, sim::addressInvalid}};
    struct Case {
        const char* name;
        // Messages sent first to bring the controller into the state the case needs, such as a
        // write that still expects more bytes.
        std::vector<Bytes> before;
        Bytes request;
    };
    // The limits are crossed by one: 63 + 2 is 65 of 64 table bytes, and 9 + 12 is 21 of the 20
    // announced. After the reset, 9 + 11 would complete the write exactly, so the refusal can come
    // from the reset alone. The continuation without a write stands before the cases that open
    // one, so none is pending.
    const Case cases[] = {
        {"past the end", {}, tableWrite(142, 11, 63, 2, {1, 2})},
        {"unknown table", {}, tableWrite(142, 236, 0, 1, {1})},
        {"more bytes than the length", {}, tableWrite(142, 11, 0, 1, {1, 2})},
        {"continuation without a write", {}, continuation(142, 9, {1, 2, 3})},
        {"continuation at the wrong position",
         {tableWrite(142, 11, 0, 20, counting(9))},
         continuation(142, 10, counting(11))},
        {"continuation past the write",
         {tableWrite(142, 11, 0, 20, counting(9))},
         continuation(142, 9, counting(12))},
        {"continuation after a reset",
         {tableWrite(142, 11, 0, 20, counting(9)), {172, 254, 142, 92, 1, 1}},
         continuation(142, 9, counting(11))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Bytes& b : c.before)
            ask(b);
        // Taken after the preparing messages, so the comparison covers the refused request and not
        // the nine bytes of an accepted first message.
        const auto before = vecu->ramImage(11);
        EXPECT_EQ(ask(c.request), refused);
        EXPECT_EQ(vecu->ramImage(11), before);
    }
}

TEST_F(Pid254, PasswordExchangePerDataType) {
    using Access = sim::ProprietarySide::Access;
    // The right password twice: 96 to the first, the approval to the second.
    EXPECT_EQ(ask(access(142, 1, password("SIMVEH"))), (Replies{{142, 254, 172, 96, 1, 1}}));
    // The approval code depends on the data type and the outcome: 130 here for type 1, 135 for the
    // changed password of type 3 and 134 for type 4 of the engine controller.
    EXPECT_EQ(ask(access(142, 1, password("SIMVEH"))), (Replies{{142, 254, 172, 86, 1, 130}}));
    // A wrong one is refused on the second message.
    ask(access(142, 2, password("WRONG")));
    EXPECT_EQ(ask(access(142, 2, password("WRONG"))),
              (Replies{{142, 254, 172, 86, 1, sim::passwordIncorrect}}));
    // The right one, then a new one: approved and changed.
    ask(access(142, 3, password("SIMFLEET")));
    // A second message that differs from a correct first one is taken as the new password, stored
    // in the same ten-byte form.
    EXPECT_EQ(ask(access(142, 3, password("NEW3"))), (Replies{{142, 254, 172, 86, 1, 135}}));
    EXPECT_EQ(vecu->password(3), password("NEW3"));
    // Unprotected data of the engine controller: ten blanks.
    ask(access(128, 4, Bytes(10, ' ')));
    EXPECT_EQ(ask(access(128, 4, Bytes(10, ' '))), (Replies{{128, 254, 172, 86, 1, 134}}));
    // A data type without a password is never approved.
    ask(access(128, 1, Bytes(10, ' ')));
    EXPECT_EQ(ask(access(128, 1, Bytes(10, ' '))),
              (Replies{{128, 254, 172, 86, 1, sim::passwordIncorrect}}));
    // The fields are the data type, whether access was approved and whether the password changed.
    // The engine's two exchanges are absent because each side keeps its own log.
    EXPECT_EQ(vecu->accesses(),
              (std::vector<Access>{{1, true, false}, {2, false, false}, {3, true, true}}));
    // A reset between the two messages starts the exchange again.
    ask(access(142, 1, password("SIMVEH")));
    ask({172, 254, 142, 92, 1, 1});
    // 96 is the answer to a first message. Had the exchange survived the reset, this would have
    // been the second one and got 130.
    EXPECT_EQ(ask(access(142, 1, password("SIMVEH"))), (Replies{{142, 254, 172, 96, 1, 1}}));
}

TEST_F(Pid254, LinkResetAndResetCommands) {
    EXPECT_FALSE(vecu->linkOn());
    // Command 73 switches the link on with 255 and off with 0. Neither is answered, so the effect
    // can be seen just in the side's state.
    EXPECT_TRUE(ask({172, 254, 142, 73, 1, 255}).empty());
    EXPECT_TRUE(vecu->linkOn());
    EXPECT_FALSE(engine->linkOn()) << "addressed to the vehicle controller only";
    EXPECT_TRUE(ask({172, 254, 142, 73, 1, 0}).empty());
    EXPECT_FALSE(vecu->linkOn());
    // Switched on again so that the reset below has a link to drop.
    ask({172, 254, 142, 73, 1, 255});
    EXPECT_TRUE(ask({172, 254, 142, 92, 1, 1}).empty());
    EXPECT_FALSE(vecu->linkOn());
    EXPECT_EQ(vecu->resets(), 1);

    // The reply repeats the command's first byte, followed by 1 for accepted or 0 for refused.
    EXPECT_EQ(ask({172, 254, 142, 83, 2, 2, 20}), (Replies{{142, 254, 172, 83, 2, 2, 1}}));
    vecu->setFault(Request::resetCommand, {.kind = ReplyFault::Kind::refusal});
    EXPECT_EQ(ask({172, 254, 142, 83, 2, 1, 5}), (Replies{{142, 254, 172, 83, 2, 1, 0}}));
    using Command = std::pair<std::uint8_t, std::uint8_t>;
    // A refused command is logged too, with both of its bytes.
    EXPECT_EQ(vecu->resetCommands(), (std::vector<Command>{{2, 20}, {1, 5}}));
}

TEST_F(Pid254, DiagnosticTestStartPollDataStop) {
    engine->setTestData(3, {7, 8, 9});
    // A status reply names the test, then 4, then the status: 0 started, 1 still active, 2 not
    // active, 3 finished by itself, 4 stopped by command. A refusal puts its own code in the same
    // place.
    auto status = [](std::uint8_t test, std::uint8_t value) {
        return Replies{{128, 254, 172, 68, 4, test, 4, value, 0}};
    };
    // The byte after the test number selects the action: 1 starts it with a parameter, 2 polls, 3
    // asks for data and 0 stops. Data comes back marked 5 instead of 4.
    EXPECT_EQ(ask({172, 254, 128, 68, 3, 3, 1, 2}), status(3, 0)) << "started";
    EXPECT_TRUE(engine->test(3).running);
    EXPECT_EQ(engine->test(3).parameter, 2);
    EXPECT_EQ(ask({172, 254, 128, 68, 2, 3, 2}), status(3, 1)) << "still active";
    EXPECT_EQ(ask({172, 254, 128, 68, 3, 3, 3, 0}),
              (Replies{{128, 254, 172, 68, 5, 3, 5, 7, 8, 9}}));
    EXPECT_EQ(ask({172, 254, 128, 68, 2, 3, 0}), status(3, 4)) << "stopped by command";
    EXPECT_FALSE(engine->test(3).running);
    EXPECT_EQ(ask({172, 254, 128, 68, 2, 3, 2}), status(3, 2)) << "not active";
    EXPECT_EQ(ask({172, 254, 128, 68, 2, 3, 0}), status(3, 2));
    EXPECT_EQ(engine->test(3).starts, 1);
    // The poll sent after the stop is not counted, as the test was no longer active, and neither
    // is the data request. The second stop is counted although it found nothing to stop.
    EXPECT_EQ(engine->test(3).polls, 1);
    EXPECT_EQ(engine->test(3).stops, 2);

    // A test that ends by itself after its polls.
    engine->setTestLength(5, 2);
    ask({172, 254, 128, 68, 3, 5, 1, 4});
    EXPECT_EQ(ask({172, 254, 128, 68, 2, 5, 2}), status(5, 1));
    EXPECT_EQ(ask({172, 254, 128, 68, 2, 5, 2}), status(5, 3)) << "finished by itself";
    // A refused start.
    engine->setFault(Request::test, {.kind = ReplyFault::Kind::refusal, .value = 16});
    EXPECT_EQ(ask({172, 254, 128, 68, 2, 4, 1}), status(4, 16));
    EXPECT_FALSE(engine->test(4).running);
}

TEST_F(Pid254, ScriptedTestsAndTheirLiveValues) {
    auto status = [](std::uint8_t test, std::uint8_t value) {
        return Replies{{128, 254, 172, 68, 4, test, 4, value, 0}};
    };
    const Bytes start{172, 254, 128, 68, 3, 1, 1, 2};
    const Bytes poll{172, 254, 128, 68, 2, 1, 2};
    const Bytes stop{172, 254, 128, 68, 2, 1, 0};
    struct Case {
        const char* what;
        sim::ProprietarySide::TestScript script;
        std::vector<Replies> polls; // after the start's status 0
    };
    // polls names the poll that reports the end, and end is the status it reports, 3 unless given.
    // answers limits the replies and counts the start's as well: with 2, the start and the first
    // poll use them up and later polls get nothing.
    for (const Case& c : {
             Case{"finished", {.polls = 2}, {status(1, 1), status(1, 3)}},
             Case{"refused", {.polls = 1, .end = 34}, {status(1, 34)}},
             Case{"not active", {.polls = 1, .end = 2}, {status(1, 2)}},
             Case{"silent after two", {.answers = 2}, {status(1, 1), {}, {}}},
         }) {
        SCOPED_TRACE(c.what);
        engine->setTestScript(1, c.script);
        EXPECT_EQ(ask(start), status(1, 0));
        for (const Replies& r : c.polls)
            EXPECT_EQ(ask(poll), r);
        // Ends the test before the next script is set. The reply is not compared because it
        // depends on how the script ended.
        ask(stop);
    }
    // Silent from the start: no status, the stop unanswered too.
    engine->setTestScript(1, {.answers = 0});
    EXPECT_TRUE(ask(start).empty());
    EXPECT_TRUE(ask(stop).empty());
    // Silence concerns the replies alone; the stop still takes effect.
    EXPECT_FALSE(engine->test(1).running);

    // The engine speed follows the cutout test: down while a cylinder is cut.
    engine->setTestScript(1, {});
    // The arguments are the test, the parameter it drives, and that parameter's value while the
    // test runs and once it has ended.
    engine->setTestLive(1, 190, 2000, 2400);
    ask(start);
    EXPECT_EQ(truck.controller(128)->parameter(190), 2000u);
    EXPECT_EQ(ask(stop), status(1, 4));
    EXPECT_EQ(truck.controller(128)->parameter(190), 2400u);
}

TEST_F(Pid254, Faults) {
    using Kind = ReplyFault::Kind;
    vecu->setRamImage(11, counting(64));
    struct Case {
        const char* name;
        Request request;
        ReplyFault fault;
        Bytes message;
        Replies replies;
    };
    // A partial fault cuts the data, not the messages: a read of 30 would come as 15 and 15, and
    // keeping 17 leaves 15 and 2. For wrongSender the value replaces the sender's MID while the
    // data stays right. A refusal without a value carries 1 in the directory case.
    const Case cases[] = {
        {"silent read", Request::tableRead, {.kind = Kind::silence}, tableRead(142, 11, 0, 4), {}},
        {"refused read",
         Request::tableRead,
         {.kind = Kind::refusal, .value = 9},
         tableRead(142, 11, 0, 4),
         {{142, 254, 172, 86, 1, 9}}},
        {"partial read",
         Request::tableRead,
         {.kind = Kind::partial, .keep = 17},
         tableRead(142, 11, 0, 30),
         {join({142, 254, 172, 66, 15}, counting(15)), {142, 254, 172, 66, 2, 16, 17}}},
        {"read answered by another controller",
         Request::tableRead,
         {.kind = Kind::wrongSender, .value = 130},
         tableRead(142, 11, 0, 2),
         {{130, 254, 172, 66, 2, 1, 2}}},
        {"refused directory read",
         Request::ramMonitorRead,
         {.kind = Kind::refusal},
         ramMonitor(236, 1),
         {{142, 254, 172, 86, 1, 1}}},
        {"refused write",
         Request::tableWrite,
         {.kind = Kind::refusal, .value = 0},
         tableWrite(142, 11, 0, 1, {0xAA}),
         {{142, 254, 172, 79, 1, 0}}},
        {"silent save",
         Request::tableSave,
         {.kind = Kind::silence},
         {172, 254, 142, 94, 1, 11},
         {}},
        {"second read only",
         Request::tableRead,
         {.kind = Kind::silence, .after = 1, .times = 1},
         tableRead(142, 11, 0, 1),
         {{142, 254, 172, 66, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one side, so an earlier fault has to go first. The after count of the
        // last case starts afresh here as well: the reads of earlier cases do not use it up.
        vecu->clearFaults();
        vecu->setFault(c.request, c.fault);
        EXPECT_EQ(ask(c.message), c.replies);
    }
    // The fault of the last case lets the first read pass, takes the second, and then
    // lets the reads pass again.
    EXPECT_TRUE(ask(tableRead(142, 11, 0, 1)).empty());
    EXPECT_EQ(ask(tableRead(142, 11, 0, 1)).size(), 1u);
    // The two kinds differ in effect: a refusal also prevents the action, so 0xAA did not reach
    // offset 0, while silence merely withholds the reply.
    EXPECT_EQ(vecu->ramImage(11), counting(64)) << "the refused write changed nothing";
    EXPECT_EQ(vecu->eepromImage(11), counting(64)) << "the silent save did save";
}

TEST_F(Pid254, ReadFaultOfOneTableOffset) {
    vecu->setRamImage(11, counting(64));
    // after and times count the reads from offset 4 of table 11, not those from other offsets. The
    // fourth read below is therefore the one refused, being the second from offset 4.
    vecu->setReadFault(11, 4, {.kind = ReplyFault::Kind::refusal, .after = 1, .times = 1});
    const Replies refused{{142, 254, 172, 86, 1, sim::addressInvalid}};
    const Replies fromFour{{142, 254, 172, 66, 2, 5, 6}};
    EXPECT_EQ(ask(tableRead(142, 11, 0, 2)), (Replies{{142, 254, 172, 66, 2, 1, 2}}))
        << "another offset";
    EXPECT_EQ(ask(tableRead(142, 11, 4, 2)), fromFour) << "the first read from offset 4";
    EXPECT_EQ(ask(tableRead(142, 11, 6, 2)), (Replies{{142, 254, 172, 66, 2, 7, 8}}));
    EXPECT_EQ(ask(tableRead(142, 11, 4, 2)), refused) << "the second";
    EXPECT_EQ(ask(tableRead(142, 11, 4, 2)), fromFour) << "the third";
    // The count covers the reads from other offsets and the refused one: 0, 4, 6, 4 and 4.
    EXPECT_EQ(vecu->requestCount(Request::tableRead), 5) << "every read of the controller";

    // It goes before the fault of all reads, which takes the others.
    vecu->setFault(Request::tableRead, {.kind = ReplyFault::Kind::silence});
    vecu->setReadFault(11, 4, {.kind = ReplyFault::Kind::refusal, .value = 7});
    // Code 7 shows that the fault for this offset answered; the general one would have given
    // silence.
    EXPECT_EQ(ask(tableRead(142, 11, 4, 2)), (Replies{{142, 254, 172, 86, 1, 7}}));
    EXPECT_TRUE(ask(tableRead(142, 11, 0, 2)).empty());
    vecu->clearFaults();
    EXPECT_EQ(ask(tableRead(142, 11, 4, 2)), fromFour) << "cleared with the others";
}

TEST_F(Pid254, LateRepliesComeWithALaterBroadcast) {
    vecu->setFault(Request::tableSave, {.kind = ReplyFault::Kind::late, .delay = 50ms});
    // Timed from before the request: the delay runs from when the truck took it.
    const auto start = std::chrono::steady_clock::now();
    // ask() does not wait, so the empty result shows that the reply was held back.
    EXPECT_TRUE(ask({172, 254, 142, 94, 1, 11}).empty());
    truck.setBroadcastInterval(10ms);
    std::optional<sim::ToolMessage> late;
    // Skips ordinary broadcasts until a message with PID 254 in byte 1 comes. The wait may also
    // return nothing, hence the test of late before its bytes, and the 10 s limit keeps a missing
    // reply from hanging the test.
    while (std::chrono::steady_clock::now() - start < 10s && !(late && late->bytes[1] == 254))
        late = truck.waitToTool(1s);
    ASSERT_TRUE(late);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    // Also catches the loop running out of time with a broadcast in hand, which the assertion
    // above would let through.
    EXPECT_EQ(late->bytes, (Bytes{142, 254, 172, 86, 1, 255}));
}

TEST_F(Pid254, SwitchDataForTheSecondToolMidWithTheBroadcasts) {
    vecu->setSwitchData({0x20, 0x02, 0x00});
    // Asks the controller for its broadcast directly, so no interval or waiting is involved. The
    // switch data must come first, addressed to MID 171 and with its own byte count of 3.
    const auto live = truck.controller(142)->broadcast();
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live[0], (Bytes{142, 254, 171, 100, 3, 0x20, 0x02, 0x00}));
    // A silent controller holds back the switch data together with its ordinary broadcasts.
    truck.controller(142)->setMisbehaviour({.silent = true});
    EXPECT_TRUE(truck.controller(142)->broadcast().empty());
}

TEST(Pid254Profiles, ScriptedTestFromAProfile) {
    sim::Truck truck;
    truck.setBroadcastInterval(0ms);
    sim::loadProfile(truck, R"({"controllers": [{"mid": 128, "parameters": {"190": 2400},
        "tests": {"1": {"polls": 1, "end": 34, "live": {"pid": 190, "running": 2000,
                                                        "idle": 2400}},
                  "2": {"answers": 0}}}]})");
    // The same exchange as the fixture's ask(), needed again because this test loads its own
    // profile into a truck of its own.
    auto ask = [&](const Bytes& request) {
        truck.fromTool(request);
        Replies out;
        while (auto m = truck.waitToTool(0ms))
            out.push_back(m->bytes);
        return out;
    };
    EXPECT_EQ(ask({172, 254, 128, 68, 3, 1, 1, 4}), (Replies{{128, 254, 172, 68, 4, 1, 4, 0, 0}}));
    EXPECT_EQ(truck.controller(128)->parameter(190), 2000u);
    // With polls at 1, the first poll already ends the test and reports the scripted status 34.
    EXPECT_EQ(ask({172, 254, 128, 68, 2, 1, 2}), (Replies{{128, 254, 172, 68, 4, 1, 4, 34, 0}}));
    // No stop was sent: the end of the test by itself is expected to bring the parameter back to
    // its idle value.
    EXPECT_EQ(truck.controller(128)->parameter(190), 2400u);
    EXPECT_TRUE(ask({172, 254, 128, 68, 2, 2, 1}).empty());
    // A live value needs its three numbers.
    EXPECT_THROW(sim::loadProfile(truck, R"({"controllers": [{"mid": 128,
        "tests": {"1": {"live": {"pid": 190}}}}]})"),
                 sim::ProfileError);
}

// The tool's idle speed (PID 188) to the engine: an engine idling at its idle speed goes on
// at the new one, and returns to it after the run-up test; an engine at another speed keeps
// it; messages not from the tool, or to another controller, change nothing.
TEST(Pid254Profiles, AnIdlingEngineFollowsItsIdleSpeed) {
    struct Case {
        const char* what;
        // The engine's speed before the message; it equals the idle speed of 2600 when the engine
        // is idling.
        std::uint32_t engineSpeed;
        Bytes message;
        std::uint32_t idleAfter;
        std::uint32_t engineAfter;
    };
    // The value is sent least significant byte first: 0xF0, 0x0A is 0x0AF0, or 2800. At 2600 the
    // engine counts as idling and follows, while at 4000 just the idle speed changes.
    const Case cases[] = {
        {"idling", 2600, {172, 188, 0xF0, 0x0A}, 2800, 2800},
        {"running faster", 4000, {172, 188, 0xF0, 0x0A}, 2800, 4000},
        {"from another MID", 2600, {171, 188, 0xF0, 0x0A}, 2600, 2600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Truck truck;
        truck.setBroadcastInterval(0ms);
        sim::loadProfile(truck, R"({"controllers": [{"mid": 142, "parameters": {"84": 0}},
            {"mid": 128, "parameters": {"188": 2600, "190": 2600},
             "tests": {"1": {"live": {"pid": 190, "running": 7200, "idle": 2600}}}}]})");
        const auto engine = truck.controller(128);
        // Replaces the 2600 loaded from the profile, so that one profile serves both the idling
        // and the faster case.
        engine->setParameter(190, c.engineSpeed);
        truck.fromTool(c.message);
        EXPECT_EQ(engine->parameter(188), c.idleAfter);
        EXPECT_EQ(engine->parameter(190), c.engineAfter);
        // Controller 142 has no parameter 188 in this profile and must not gain one from a message
        // meant for the engine.
        EXPECT_EQ(truck.controller(142)->parameter(188), std::nullopt);
        // The return to idle is checked where the engine started at its idle speed, which includes
        // the case whose message was ignored.
        if (c.engineSpeed != 2600)
            continue;
        // The run-up test, started and stopped: back to the idle speed.
        truck.fromTool(Bytes{172, 254, 128, 68, 3, 1, 1, 4});
        EXPECT_EQ(engine->parameter(190), 7200u);
        truck.fromTool(Bytes{172, 254, 128, 68, 2, 1, 0});
        // After the accepted message this is 2800, although the profile gives 2600 as the test's
        // idle value; after the ignored one it is still 2600.
        EXPECT_EQ(engine->parameter(190), c.idleAfter);
    }
}

TEST(Pid254Profiles, ProfileSectionsAndTheirMistakes) {
    sim::Truck truck;
    sim::loadProfile(truck, R"({"controllers": [
        {"mid": 142, "tables": [{"number": 4, "entry": 300, "size": 4, "image": "0a FF"}],
         "ramMonitor": {"731": [1, 2]}, "passwords": {"1": "abc"},
         "tests": {"3": {"polls": 2, "data": "01 02"}}, "switchData": [32]},
        {"mid": 128}]})");
    const auto side = truck.controller(142)->proprietarySide();
    ASSERT_TRUE(side);
    // Two image bytes in a table of four: the hexadecimal digits may be in either case, and the
    // rest is zero.
    EXPECT_EQ(side->ramImage(4), (Bytes{0x0A, 0xFF, 0, 0}));
    EXPECT_EQ(side->entry(300), Bytes{4});
    // The profile does not give this entry: it follows from the table's entry 300 and holds the
    // length 4 in two bytes, least significant first.
    EXPECT_EQ(side->entry(301), (Bytes{4, 0}));
    EXPECT_EQ(side->entry(731), (Bytes{1, 2}));
    // Written as "abc" in the profile, the password is held in capitals and padded to ten bytes.
    EXPECT_EQ(side->password(1), password("ABC"));
    EXPECT_FALSE(truck.controller(128)->proprietarySide()) << "no PID 254 side without its keys";

    // Pairs a faulty profile with the path its error must name. The values lie just past a limit
    // where there is one: table 255 of 254, two bytes for a size of 1, data type 5 of 4 and a
    // password of eleven characters.
    const std::pair<const char*, const char*> mistakes[] = {
        {R"({"controllers": [{"mid": 142, "tables": [{"size": 4}]}]})", "controllers[0].tables[0]"},
        {R"({"controllers": [{"mid": 142, "tables": [{"number": 255}]}]})",
         "controllers[0].tables[0].number"},
        {R"({"controllers": [{"mid": 142, "tables": [{"number": 1, "size": 1, "image": "1 2"}]}]})",
         "controllers[0].tables[0].image"},
        {R"({"controllers": [{"mid": 142, "tables": [{"number": 1, "image": "1 XY"}]}]})",
         "controllers[0].tables[0].image"},
        {R"({"controllers": [{"mid": 142, "passwords": {"5": "A"}}]})",
         "controllers[0].passwords.5"},
        {R"({"controllers": [{"mid": 142, "passwords": {"1": "ELEVENCHARS"}}]})",
         "controllers[0].passwords.1"},
        {R"({"controllers": [{"mid": 142, "ramMonitor": {"x": [1]}}]})",
         "controllers[0].ramMonitor.x"},
        {R"({"controllers": [{"mid": 142, "tests": {"3": 5}}]})", "controllers[0].tests.3"},
    };
    for (const auto& [json, where] : mistakes) {
        SCOPED_TRACE(json);
        try {
            sim::loadProfile(truck, json);
            // Not fatal, so the remaining mistakes are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const sim::ProfileError& e) {
            // Looks for the path inside the message, which leaves the wording after it free to
            // change.
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
    }
}

// The maintenance item reset (83 with 3 and the item's index): accepted, the item's due point
// becomes the live counters plus its interval record, in the RAM entries and in both images
// of the due table, and its alert bit in the status word is cleared; refused or silent,
// nothing moves.
TEST(Pid254Profiles, MaintenanceItemReset) {
    // Record 7 (entries 175-177): intervals 1000 (0.01 km), 7200 s, 86400 s at offset 128.
    const std::string profile =
        R"({"controllers": [{"mid": 142,
        "tables": [{"number": 48, "entry": 248, "size": 272,
                    "image": [)" +
        [] {
            // Fills the 128 bytes before record 7 with zeros. The record's numbers are least
            // significant byte first: 232, 3 is 1000, then 32, 28 is 7200 and 128, 81, 1 is 86400.
            // The text ends inside the controller's object, so that a case can add a key before
            // closing it.
            std::string image;
            for (int i = 0; i < 128; ++i)
                image += "0, ";
            return image + R"(232, 3, 0, 0, 0, 0, 32, 28, 0, 0, 0, 0, 128, 81, 1, 0]},
                   {"number": 49, "entry": 266, "size": 182}],
        "ramMonitor": {"4": [16, 0, 0, 0], "8": [1, 0, 0, 0], "10": [0, 0, 0, 255],
                       "175": [9, 9, 9, 9], "26": [128, 65, 1, 0]})";
        }();
    // The reply carries 1 or 0 for accepted or refused and then the item, least significant byte
    // first. An echo of 261 therefore shows as 5, 1, since 5 + 256 is 261.
    const struct {
        const char* name;
        std::string mode;
        Replies replies;
        bool moved;
    } cases[] = {
        {"accepted", "", {{142, 254, 172, 83, 3, 1, 175, 0}}, true},
        {"refused",
         R"(, "maintReset": {"mode": "nak"})",
         {{142, 254, 172, 83, 3, 0, 175, 0}},
         false},
        {"refused for another item",
         R"(, "maintReset": {"mode": "nak", "echo": 261})",
         {{142, 254, 172, 83, 3, 0, 5, 1}},
         false},
        {"silent", R"(, "maintReset": {"mode": "silence"})", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Truck truck;
        truck.setBroadcastInterval(0ms);
        sim::loadProfile(truck, profile + c.mode + "}]}");
        const auto side = truck.controller(142)->proprietarySide();
        truck.fromTool(Bytes{172, 254, 142, 83, 3, 3, 175, 0});
        Replies out;
        while (auto m = truck.waitToTool(0ms))
            out.push_back(m->bytes);
        EXPECT_EQ(out, c.replies);
        // The log holds the item that was asked for, even when the reply was withheld or named
        // another one.
        EXPECT_EQ(side->maintResets(), std::vector<std::uint16_t>{175});
        // Counters plus intervals, four bytes each: 16 + 1000 is 1016, or 0x03F8; 1 + 7200 is
        // 7201, or 0x1C21; and 0xFF000000 + 86400 is 0xFF015180, which keeps the 0xFF in its top
        // byte.
        const Bytes due{0xF8, 3, 0, 0, 0x21, 0x1C, 0, 0, 0x80, 0x51, 1, 0xFF};
        const auto at = [](const std::optional<Bytes>& image) {
            // The item's three due values lie together in bytes 86 to 97 of table 49. Both images
            // must exist, as the optional is read without a check.
            return Bytes(image->begin() + 86, image->begin() + 98);
        };
        if (c.moved) {
            EXPECT_EQ(side->entry(175), (Bytes{0xF8, 3, 0, 0}));
            EXPECT_EQ(side->entry(176), (Bytes{0x21, 0x1C, 0, 0}));
            EXPECT_EQ(side->entry(177), (Bytes{0x80, 0x51, 1, 0xFF}));
            EXPECT_EQ(at(side->ramImage(49)), due);
            EXPECT_EQ(at(side->eepromImage(49)), due);
            // The first byte goes from 0x80 to 0, while 0x41 and 1 in the next two bytes stay.
            EXPECT_EQ(side->entry(26), (Bytes{0, 0x41, 1, 0})) << "record 7's alert only";
        } else {
            EXPECT_EQ(side->entry(26), (Bytes{128, 0x41, 1, 0}));
            EXPECT_EQ(side->entry(175), (Bytes{9, 9, 9, 9}));
            // The profile gives table 49 a size but no image, so zeros mean that nothing was
            // written.
            EXPECT_EQ(at(side->ramImage(49)), Bytes(12, 0));
            EXPECT_EQ(at(side->eepromImage(49)), Bytes(12, 0));
        }
    }
    // An index that names no item is refused with its own echo.
    sim::Truck truck;
    truck.setBroadcastInterval(0ms);
    sim::loadProfile(truck, profile + "}]}");
    // Entry 176 belongs to record 7 but is not the index that names it, which is 175.
    truck.fromTool(Bytes{172, 254, 142, 83, 3, 3, 176, 0});
    const auto reply = truck.waitToTool(0ms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes, (Bytes{142, 254, 172, 83, 3, 0, 176, 0}));
    EXPECT_THROW(sim::loadProfile(truck, profile + R"(, "maintReset": {"mode": "late"}}]})"),
                 sim::ProfileError);
}

// The fault reporter clear (83 with 1, 5): answered, the four records go from both images of
// the reporter's table and the captured faults from their entries; bytes 0-1 of the table,
// the mode and other entries stay. Refused or silent, nothing goes.
TEST(Pid254Profiles, FaultReporterClear) {
    // Two bytes plus 160 make up the table's 162. The values run from 1 to 160 and are not zero,
    // so a cleared byte cannot be mistaken for one left alone.
    std::string image = "1, 2";
    for (int i = 0; i < 160; ++i)
        image += ", " + std::to_string(i % 200 + 1);
    const std::string profile = R"({"controllers": [{"mid": 142,
        "tables": [{"number": 30, "entry": 726, "size": 162, "image": [)" +
                                image + R"(]}],
        "ramMonitor": {"620": "80", "621": "6E", "622": "20", "647": "8E", "648": "54",
                       "649": "22", "674": "80", "675": "64", "676": "21", "701": "00",
                       "702": "00", "703": "20", "623": "77", "728": "81"}}]})";
    const struct {
        const char* name;
        std::optional<sim::ReplyFault::Kind> fault;
        Replies replies;
        bool cleared;
    } cases[] = {
        {"answered", std::nullopt, {{142, 254, 172, 83, 2, 1, 1}}, true},
        {"refused", sim::ReplyFault::Kind::refusal, {{142, 254, 172, 83, 2, 1, 0}}, false},
        {"silent", sim::ReplyFault::Kind::silence, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Truck truck;
        truck.setBroadcastInterval(0ms);
        sim::loadProfile(truck, profile);
        const auto side = truck.controller(142)->proprietarySide();
        // A copy from before the request, which the expected image is derived from.
        const Bytes table = *side->ramImage(30);
        if (c.fault) {
            sim::ReplyFault fault;
            fault.kind = *c.fault;
            side->setFault(sim::Request::resetCommand, fault);
        }
        // Sends 1, 5 after the count. The reply repeats the 1 and adds 1 for done or 0 for
        // refused.
        truck.fromTool(Bytes{172, 254, 142, 83, 2, 1, 5});
        Replies out;
        while (auto m = truck.waitToTool(0ms))
            out.push_back(m->bytes);
        EXPECT_EQ(out, c.replies);
        Bytes expected = table;
        // Clears the 160 bytes after the first two, which is 40 for each of the four records.
        if (c.cleared)
            std::fill(expected.begin() + 2, expected.end(), 0);
        EXPECT_EQ(side->ramImage(30), expected);
        // No save request was sent: the clear must reach the EEPROM image by itself, unlike a
        // table write.
        EXPECT_EQ(side->eepromImage(30), expected);
        const std::pair<std::uint16_t, std::uint8_t> captured[] = {
            {620, 0x80}, {621, 0x6E}, {622, 0x20}, {647, 0x8E}, {648, 0x54}, {649, 0x22},
            {674, 0x80}, {675, 0x64}, {676, 0x21}, {701, 0x00}, {702, 0x00}, {703, 0x20}};
        for (const auto& [e, value] : captured) {
            // A cleared entry remains in the directory as one zero byte; it does not become
            // unknown.
            const std::uint8_t now = c.cleared ? 0 : value;
            EXPECT_EQ(side->entry(e), Bytes{now}) << e;
        }
        // Neighbours that must survive: 623 directly follows the captured 620 to 622, and 728 is
        // left alone as well.
        EXPECT_EQ(side->entry(623), Bytes{0x77});
        EXPECT_EQ(side->entry(728), Bytes{0x81});
    }
}

} // namespace
