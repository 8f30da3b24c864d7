// The simulated truck on its own: profiles, the answers of its controllers, the bus, and the
// fault codes of the default profile against the fault text dictionary.
#include "clock/clock.h"
#include "fdict32.h"
#include "j1587.h"
#include "pid254_side.h"
#include "profile.h"
#include "sim_adapter.h"
#include "temp_home.h"
#include "truck.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using sim::Bytes;
using namespace std::chrono_literals;

// The build tree: from the test runner, else the one this test was built in.
std::filesystem::path buildTree() {
    return std::getenv("KDOR_BUILD_DIR") ? testsupport::buildDir() : KDOR_BINARY_DIR;
}

// Everything the truck queued towards the tool right now.
std::vector<Bytes> drain(sim::Truck& truck) {
    std::vector<Bytes> out;
    while (auto m = truck.waitToTool(0ms))
        out.push_back(m->bytes);
    return out;
}

// Reassembles PID 192 sections as a receiver does: [mid, pid, total, data].
Bytes reassemble(const std::vector<Bytes>& sections) {
    Bytes whole;
    for (const auto& s : sections) {
        EXPECT_EQ(s[1], sim::multiSectionPid);
        EXPECT_EQ(std::size_t{s[2]} + 3, s.size()) << "count byte matches the section";
        EXPECT_LE(s.size(), sim::maxMessageBytes);
        if ((s[4] & 0x0F) == 0) {
            whole = {s[0], s[3], s[5]};
            whole.insert(whole.end(), s.begin() + 6, s.end());
        } else {
            whole.insert(whole.end(), s.begin() + 5, s.end());
        }
    }
    return whole;
}

// The truck the test fixtures start from.
class BaseTruck : public ::testing::Test {
protected:
    void SetUp() override {
        sim::loadProfile(truck, sim::baseProfile());
        truck.setBroadcastInterval(0ms);
    }
    std::vector<Bytes> ask(const Bytes& request) {
        truck.fromTool(request);
        return drain(truck);
    }
    sim::Truck truck;
};

TEST_F(BaseTruck, HasTheControllersOfTheTruck) {
    EXPECT_EQ(truck.mids(),
              (std::vector<std::uint8_t>{142, 128, 130, 136, 137, 138, 139, 143, 190, 219}));
}

TEST_F(BaseTruck, AnswersParameterRequestsAddressedToIt) {
    // Vehicle controller software id: short enough for one message, with its end mark.
    auto replies = ask({172, 128, 234, 142});
    ASSERT_EQ(replies.size(), 1u);
    Bytes expected{142, 234, 10, '7', 'Q', 'Z', '3', '4', '1', 'B', '0', '3', 255};
    EXPECT_EQ(replies[0], expected);

    // Engine speed, a two-byte PID, little-endian.
    EXPECT_EQ(ask({172, 128, 190, 128}), (std::vector<Bytes>{{128, 190, 0x60, 0x09}}));
    // Engine hours: four bytes.
    EXPECT_EQ(ask({172, 128, 247, 128}),
              (std::vector<Bytes>{{128, 247, 4, 0x40, 0xE2, 0x01, 0x00}}));
    // Addressed to another controller, or a PID the controller does not have: silence.
    EXPECT_TRUE(ask({172, 128, 190, 130}).empty());
    EXPECT_TRUE(ask({172, 128, 247, 142}).empty());
    // To all: every controller that has it answers.
    EXPECT_EQ(ask({172, 0, 84}), (std::vector<Bytes>{{142, 84, 0}, {128, 84, 0}}));
}

TEST_F(BaseTruck, CountsTheBytesOnItsBusBothWays) {
    truck.clearBusBytes();
    // A request of 4 bytes and its 13-byte reply, each with its checksum byte.
    ASSERT_EQ(ask({172, 128, 234, 142}).size(), 1u);
    EXPECT_EQ(truck.busBytes().fromTool, 5u);
    EXPECT_EQ(truck.busBytes().toTool, 14u);
    // The tool's own message coming back is not counted again.
    truck.echoToTool(Bytes{172, 128, 190, 128});
    drain(truck);
    EXPECT_EQ(truck.busBytes().toTool, 14u);
    truck.clearBusBytes();
    EXPECT_EQ(truck.busBytes().fromTool, 0u);
    EXPECT_EQ(truck.busBytes().toTool, 0u);
}

TEST_F(BaseTruck, HoldsTheAnswersFromTheMarkedMessageUntilReleased) {
    const Bytes speed{172, 128, 190, 128};
    const Bytes hours{172, 128, 247, 128};
    truck.holdRepliesFrom([&](const Bytes& m) { return m == speed; });
    EXPECT_EQ(ask({172, 128, 234, 142}).size(), 1u) << "before the mark: answered";
    EXPECT_TRUE(ask(speed).empty()) << "the mark's own answer is held";
    truck.echoToTool(hours);
    truck.fromTool(hours);
    EXPECT_EQ(drain(truck), std::vector<Bytes>{hours}) << "only the echo goes while held";
    truck.releaseReplies();
    EXPECT_EQ(drain(truck),
              (std::vector<Bytes>{{128, 190, 0x60, 0x09}, {128, 247, 4, 0x40, 0xE2, 0x01, 0x00}}));
    EXPECT_EQ(ask(speed).size(), 1u) << "once released, answered at once";
}

TEST_F(BaseTruck, LongTextsGoAsSectionsThatReassemble) {
    const auto replies = ask({172, 128, 234, 128});
    ASSERT_EQ(replies.size(), 2u);
    const std::string id = "334A*X*386*100*2300";
    Bytes expected{128, 234, static_cast<std::uint8_t>(id.size())};
    expected.insert(expected.end(), id.begin(), id.end());
    EXPECT_EQ(reassemble(replies), expected);
    EXPECT_EQ(replies[0][4], 0x10) << "section 0 of sections 0-1";
    EXPECT_EQ(replies[1][4], 0x11);
}

TEST_F(BaseTruck, ClockAndDateOfAFixedInstant) {
    auto vecu = truck.controller(142);
    vecu->setClock(1709641810, false); // 2024-03-05 12:30:10 UTC
    EXPECT_EQ(ask({172, 128, 251, 142}), (std::vector<Bytes>{{142, 251, 3, 40, 30, 12}}));
    // Day 5 at 12:00 is quarter day 3 of day 5: (5 - 1) * 4 + 3 = 19; March; 2024 - 1985.
    EXPECT_EQ(ask({172, 128, 252, 142}), (std::vector<Bytes>{{142, 252, 3, 19, 3, 39}}));
    EXPECT_EQ(sim::clockParameter(1709596800), (Bytes{0, 0, 0})); // midnight
    EXPECT_EQ(sim::dateParameter(1709596800), (Bytes{17, 3, 39}));
}

TEST_F(BaseTruck, ClockStartsAtThePcTime) {
    const auto clock = truck.controller(142)->clock();
    ASSERT_TRUE(clock);
    EXPECT_NEAR(static_cast<double>(*clock), static_cast<double>(platform::utcNowSeconds()), 2);
}

// Clock (251) and date (252) messages of the tool to all: each sets its part of the clock of a
// controller that keeps one; bytes that form no date or time leave the clock as it was.
TEST_F(BaseTruck, ClockFollowsTheClockAndDateMessages) {
    constexpr std::int64_t March5 = 1709641810; // 2024-03-05 12:30:10 UTC
    struct Case {
        const char* what;
        Bytes message;
        std::int64_t after;
    };
    const Case cases[] = {
        {"time",
         {172, 251, 3, 59 * 4 + 2, 59, 4},
         March5 - 12 * 3600 - 30 * 60 - 10 + 4 * 3600 + 3599},
        {"date, time of day kept", {172, 252, 3, 1, 1, 23}, 1199190610}, // 2008-01-01 12:30:10
        {"leap day", {172, 252, 3, 29 * 4 - 3, 2, 39}, 1709209810},      // 2024-02-29 12:30:10
        {"date from any sender", {128, 252, 3, 6 * 4 - 3, 6, 22}, 1181133010}, // 2007-06-06
        {"hour 24", {172, 251, 3, 0, 0, 24}, March5},
        {"minute 60", {172, 251, 3, 0, 60, 1}, March5},
        {"day code 0", {172, 252, 3, 0, 3, 39}, March5},
        {"month 13", {172, 252, 3, 1, 13, 39}, March5},
        {"February 30", {172, 252, 3, 30 * 4 - 3, 2, 39}, March5},
        {"short count", {172, 251, 2, 0, 0}, March5},
    };
    auto vecu = truck.controller(142);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vecu->setClock(March5, false);
        ask(c.message);
        EXPECT_EQ(vecu->clock(), c.after);
    }

    // A running clock goes on from the time set.
    vecu->setClock(March5, true);
    ask({172, 252, 3, 1, 1, 23});
    ask({172, 251, 3, 0, 0, 0});
    ASSERT_TRUE(vecu->clock());
    EXPECT_NEAR(static_cast<double>(*vecu->clock()), 1199145600.0, 2); // 2008-01-01 00:00:00
    EXPECT_EQ(ask({172, 128, 252, 142}), (std::vector<Bytes>{{142, 252, 3, 1, 1, 23}}));

    // A controller that keeps no clock does not start one.
    EXPECT_FALSE(truck.controller(128)->clock());
    ask({172, 251, 3, 0, 0, 0});
    EXPECT_FALSE(truck.controller(128)->clock());
}

// Every RAM-monitor entry and table that the programs' screens read on a step 41 truck, so
// that they open on the default truck as they do on a truck.
TEST_F(BaseTruck, HoldsEveryEntryAndTableTheProgramsRead) {
    struct Entry {
        std::uint16_t index;
        std::size_t bytes;
        const char* reader;
    };
    std::vector<Entry> entries = {
        {540, 1, "other make engine"}, {541, 1, "Super 10 transmission"},
        {797, 1, "pedal calibration"}, {798, 1, "transmission codes cleared by PID 195"},
        {728, 1, "fault report mode"},
    };
    for (std::uint16_t i = 345; i <= 350; ++i)
        entries.push_back({i, 1, "vehicle serial number"});
    for (std::uint16_t r = 0; r < 4; ++r)
        for (std::uint16_t k = 0; k < 3; ++k)
            entries.push_back(
                {static_cast<std::uint16_t>(620 + 27 * r + k), 1, "fault reporter capture"});
    struct Table {
        std::uint16_t entry;
        std::size_t bytes;
        const char* name;
    };
    const Table tables[] = {
        {220, 51, "identification data: VIN to datafile part number"},
        {222, 642, "programming histories, ten records a group"},
        {224, 88, "option data"},
        {234, 27, "unprotected data: fault reporter configuration, fuel economy reset"},
        {236, 1, "vehicle data"},
        {238, 70, "customer data"},
        {240, 167, "feature control data"},
        {242, 1, "feature speed data"},
        {244, 41, "fleet data: trip codes flag"},
        {726, 162, "fault report records"},
        {246, 62, "driver ID data"},
        {290, 22, "dash display parameter list"},
        {260, 513, "owner storage"},
    };
    const auto side = truck.controller(142)->proprietarySide();
    ASSERT_NE(side, nullptr);
    for (const Entry& e : entries) {
        SCOPED_TRACE(std::to_string(e.index) + " " + e.reader);
        const auto value = side->entry(e.index);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->size(), e.bytes);
    }
    std::set<std::uint8_t> numbers;
    for (const Table& t : tables) {
        SCOPED_TRACE(std::to_string(t.entry) + " " + t.name);
        const auto number = side->entry(t.entry);
        const auto length = side->entry(static_cast<std::uint16_t>(t.entry + 1));
        ASSERT_TRUE(number && length);
        ASSERT_EQ(number->size(), 1u);
        EXPECT_TRUE(numbers.insert(number->front()).second) << "a table of its own";
        const auto image = side->ramImage(number->front());
        ASSERT_TRUE(image);
        EXPECT_GE(image->size(), t.bytes);
        EXPECT_EQ(image->size(), std::size_t{(*length)[0]} | std::size_t{(*length)[1]} << 8u);
    }
    // Engine table 0: the programming histories of the later family.
    const auto engine = truck.controller(128)->proprietarySide();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->ramImage(0));
    EXPECT_EQ(engine->ramImage(0)->size(), 640u);
}

TEST_F(BaseTruck, FaultTableAndClear) {
    auto replies = ask({172, 128, 194, 142});
    ASSERT_EQ(replies.size(), 1u);
    // PID 84 FMI 2 inactive count 3; SID 251 FMI 4 active count 1; PID 168 FMI 1 count 2.
    EXPECT_EQ(replies[0], (Bytes{142, 194, 9, 84, 0xE2, 3, 251, 0xB4, 1, 168, 0xE1, 2}));

    // The engine's list is longer than one message; its expansion code has bit 5 clear.
    const Bytes engine = reassemble(ask({172, 128, 194, 128}));
    ASSERT_EQ(engine.size(), 3u + 18);
    EXPECT_EQ(engine[2], 18);
    EXPECT_EQ((Bytes{engine.begin() + 12, engine.begin() + 15}), (Bytes{183, 0xC3, 1}));

    // Clear all: the previously active codes go, the active one stays.
    ask({172, 195, 3, 142, 0, 128});
    EXPECT_EQ(truck.controller(142)->clearRequests(), 1);
    EXPECT_EQ(ask({172, 128, 194, 142}), (std::vector<Bytes>{{142, 194, 3, 251, 0xB4, 1}}));
    // A clear for another controller changes nothing here.
    ask({172, 195, 3, 128, 0, 128});
    EXPECT_EQ(truck.controller(142)->clearRequests(), 1);
    EXPECT_EQ(truck.controller(128)->faults().size(), 1u);
}

TEST_F(BaseTruck, FaultEncodingOfEveryCharacterBit) {
    const std::vector<sim::FaultCode> faults{
        {84, false, 5, true, std::nullopt},  // 84, 25h
        {84, false, 5, false, 3},            // 84, E5h, 3
        {251, true, 2, true, 1},             // 251, B2h, 1
        {268, false, 2, true, std::nullopt}, // 12, 02h (expansion)
    };
    EXPECT_EQ(sim::faultTableData(faults), (Bytes{84, 0x25, 84, 0xE5, 3, 251, 0xB2, 1, 12, 0x02}));
}

TEST_F(BaseTruck, PagedRequestsAndBroadcasts) {
    truck.controller(128)->setParameter(340, 60); // page 1, PID 84
    EXPECT_EQ(ask({172, 128, 255, 84, 128}), (std::vector<Bytes>{{128, 255, 84, 60}}));

    truck.controller(128)->setBroadcast({190, 110, 100, 84, 340});
    truck.setBroadcastInterval(20ms);
    std::vector<Bytes> live;
    while (live.size() < 3) {
        const auto m = truck.waitToTool(5s);
        ASSERT_TRUE(m) << "broadcasts come without a request";
        live.push_back(m->bytes);
    }
    EXPECT_EQ(live[0], (Bytes{142, 84, 0, 91, 0}));
    EXPECT_EQ(live[1], (Bytes{128, 190, 0x60, 0x09, 110, 185, 100, 160, 84, 0}));
    EXPECT_EQ(live[2], (Bytes{128, 255, 84, 60})) << "paged values after their escape";
}

// A total in the broadcast list goes unasked too, in a message of its own with its count byte,
// as a controller that broadcasts its odometer sends it.
TEST_F(BaseTruck, TotalsBroadcastInMessagesOfTheirOwn) {
    sim::Controller& vecu = *truck.controller(142);
    vecu.setTotal(245, 0x000BB483);
    vecu.setBroadcast({84, 245, 91});
    truck.controller(128)->setBroadcast({});
    truck.setBroadcastInterval(20ms);
    std::vector<Bytes> live;
    while (live.size() < 2) {
        const auto m = truck.waitToTool(5s);
        ASSERT_TRUE(m) << "broadcasts come without a request";
        if (m->bytes.at(0) == 142)
            live.push_back(m->bytes);
    }
    EXPECT_EQ(live[0], (Bytes{142, 84, 0, 91, 0}));
    EXPECT_EQ(live[1], (Bytes{142, 245, 4, 0x83, 0xB4, 0x0B, 0x00}));
}

TEST_F(BaseTruck, MisbehavingControllers) {
    auto engine = truck.controller(128);
    engine->setMisbehaviour({.silent = true});
    EXPECT_TRUE(ask({172, 128, 190, 128}).empty());
    engine->setMisbehaviour({.reorderSections = true});
    const auto sections = ask({172, 128, 234, 128});
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0][4] & 0x0F, 1) << "section 1 before section 0";
    engine->setMisbehaviour({.overlongCount = true});
    const auto component = ask({172, 128, 243, 128});
    ASSERT_EQ(component.size(), 1u);
    EXPECT_EQ(component[0][2], component[0].size() - 3 + 8);

    truck.setLinkLost(true);
    EXPECT_TRUE(ask({172, 128, 247, 128}).empty());
    truck.setLinkLost(false);
    EXPECT_EQ(ask({172, 128, 247, 128}).size(), 1u);
    EXPECT_EQ(truck.received().size(), 5u) << "the truck logs what the tool sent, lost or not";
}

TEST_F(BaseTruck, ProprietaryMessagesGoToTheHandlerOfTheirId) {
    std::vector<sim::ProprietaryMessage> seen;
    truck.controller(142)->setProprietaryHandler(73, [&](sim::Controller& self,
                                                         const sim::ProprietaryMessage& m,
                                                         sim::Controller::Replies& out) {
        seen.push_back(m);
        out.push_back(self.proprietaryReply(m.from, 86, Bytes{255}));
    });
    EXPECT_EQ(ask({172, 254, 142, 73, 1, 255}), (std::vector<Bytes>{{142, 254, 172, 86, 1, 255}}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, Bytes{255});
    EXPECT_TRUE(ask({172, 254, 128, 73, 1, 255}).empty()) << "addressed to another MID";
    EXPECT_TRUE(ask({172, 254, 142, 74, 0}).empty()) << "no handler for that id";
    EXPECT_TRUE(ask({172, 254, 142, 73, 5, 255}).empty()) << "count past the end";
}

// The live truck: each broadcast PID at its own period, the monitor's scheduled PIDs
// answered, the PTO road speed limits in the RAM monitor and switch data for MID 171.
TEST(LiveProfile, BroadcastPeriodsAnswersAndRamMonitorEntries) {
    sim::Truck truck;
    sim::loadProfileFile(truck, buildTree() / "sim" / "profiles" / "live.json");

    // The PIDs of every plain (non-proprietary) message in a stretch of broadcasts.
    std::map<std::pair<int, int>, int> seen;
    int switchData = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 1050ms) {
        const auto m = truck.waitToTool(50ms);
        if (!m)
            continue;
        const Bytes& b = m->bytes;
        if (b.size() > 3 && b[1] == sim::proprietaryPid) {
            if (b[2] == 171 && b[3] == 100)
                ++switchData;
            continue;
        }
        for (std::size_t i = 1; i < b.size();) {
            const int pid = b[i];
            seen[{b[0], pid}]++;
            i += pid < 128 ? 2 : 3;
        }
    }
    struct Period {
        int mid, pid, least, most;
    };
    for (const Period p : {Period{142, 84, 8, 12}, Period{128, 190, 8, 12}, Period{142, 85, 1, 2},
                           Period{142, 89, 1, 2}, Period{128, 110, 1, 2}}) {
        const int n = seen[{p.mid, p.pid}];
        EXPECT_GE(n, p.least) << p.mid << "/" << p.pid;
        EXPECT_LE(n, p.most) << p.mid << "/" << p.pid;
    }
    EXPECT_GE(switchData, 8) << "switch data with every broadcast";

    truck.setBroadcastInterval(0ms);
    drain(truck);
    struct Asked {
        std::uint8_t mid;
        std::uint8_t pid;
        std::size_t replyBytes; // MID, PID and the value (a total with its count byte)
    };
    for (const Asked a :
         {Asked{142, 66, 3},  Asked{142, 74, 3},  Asked{142, 87, 3},  Asked{142, 88, 3},
          Asked{142, 150, 4}, Asked{142, 155, 4}, Asked{142, 235, 7}, Asked{142, 236, 7},
          Asked{142, 246, 7}, Asked{142, 247, 7}, Asked{142, 248, 7}, Asked{142, 249, 7},
          Asked{142, 250, 7}, Asked{142, 252, 6}, Asked{142, 251, 6}, Asked{128, 154, 4},
          Asked{128, 158, 4}, Asked{128, 166, 4}, Asked{128, 188, 4}, Asked{128, 189, 4}}) {
        truck.fromTool(Bytes{172, 128, a.pid, a.mid});
        const auto replies = drain(truck);
        ASSERT_EQ(replies.size(), 1u) << int(a.mid) << "/" << int(a.pid);
        EXPECT_EQ(replies[0].size(), a.replyBytes) << int(a.mid) << "/" << int(a.pid);
        EXPECT_EQ(replies[0][1], a.pid);
    }
    // Entries 570-573, two bytes each, least significant first: 65, 55, 45 and 30 mph x 412.
    const std::uint16_t limits[] = {65 * 412, 55 * 412, 45 * 412, 30 * 412};
    for (int n = 0; n < 4; ++n) {
        const auto entry = static_cast<std::uint16_t>(570 + n);
        truck.fromTool(Bytes{172, 254, 142, 95, 6, 'R', 255,
                             static_cast<std::uint8_t>(entry & 0xFF),
                             static_cast<std::uint8_t>(entry >> 8), 1, 0});
        const auto replies = drain(truck);
        ASSERT_FALSE(replies.empty()) << 570 + n;
        const Bytes& r = replies.back();
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r[r.size() - 2] | r[r.size() - 1] << 8, limits[n]) << 570 + n;
    }
}

TEST(J1708Lines, MessagesThatRanTogetherAreSplitAtTheirChecksums) {
    const Bytes a{172, 128, 234, 142};
    const Bytes b{172, 195, 3, 142, 0, 128};
    Bytes line = sim::withChecksum(a);
    const Bytes lineB = sim::withChecksum(b);
    line.insert(line.end(), lineB.begin(), lineB.end());
    EXPECT_EQ(sim::splitLineBytes(line), (std::vector<Bytes>{a, b}));
    EXPECT_EQ(sim::splitLineBytes(sim::withChecksum(b)), std::vector<Bytes>{b});
    line.back() ^= 1;
    EXPECT_TRUE(sim::splitLineBytes(line).empty()) << "a bad checksum gives nothing";
    const Bytes zeros(200, 0);
    EXPECT_FALSE(sim::splitLineBytes(zeros).empty()) << "noise ends quickly";
}

TEST(Profiles, MistakesAreReportedWithTheirPlace) {
    struct Case {
        const char* json;
        const char* where;
    };
    const Case cases[] = {
        {"{", "profile"},
        {"{}", "controllers"},
        {R"({"controllers":[{}]})", "controllers[0]"},
        {R"({"controllers":[{"mid":100}]})", "controllers[0].mid"},
        {R"({"controllers":[{"mid":142},{"mid":142}]})", "controllers[1]"},
        {R"({"controllers":[{"mid":142,"faults":[{"pid":84,"fmi":16}]}]})",
         "controllers[0].faults[0].fmi"},
        {R"({"controllers":[{"mid":142,"faults":[{"pid":84,"sid":3}]}]})",
         "controllers[0].faults[0]"},
        {R"({"controllers":[{"mid":142,"parameters":{"194":1}}]})",
         "controllers[0].parameters.194"},
        {R"({"controllers":[{"mid":142,"parameters":{"84":256}}]})",
         "controllers[0].parameters.84"},
        {R"({"controllers":[{"mid":142,"totals":{"234":1}}]})", "controllers[0].totals.234"},
        {R"({"controllers":[{"mid":142,"clock":"2023-02-30T00:00:00Z"}]})", "controllers[0].clock"},
        {R"({"controllers":[{"mid":142,"softwareId":[1,300]}]})", "controllers[0].softwareId[1]"},
        {R"({"controllers":[{"mid":142,"broadcast":[84],"broadcastPeriodsMs":{"190":100}}]})",
         "controllers[0].broadcastPeriodsMs.190"},
        {R"({"controllers":[{"mid":142,"clock":"now-3w"}]})", "controllers[0].clock"},
        {R"({"controllers":[{"mid":142,"clock":"now-3"}]})", "controllers[0].clock"},
        {R"({"controllers":[{"mid":142,"tables":[{"number":1,"size":4,"instants":{"1":"now"}}]}]})",
         "controllers[0].tables[0].instants.1"},
    };
    for (const auto& c : cases) {
        sim::Truck truck;
        try {
            sim::loadProfile(truck, c.json);
            ADD_FAILURE() << c.json << " was taken";
        } catch (const sim::ProfileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos)
                << c.json << ": " << e.what();
        }
    }
}

// Instants given from "now" count from the now the truck is loaded at: its clock runs on from
// it, and a table's and a RAM-monitor entry's four bytes of seconds are taken from it.
TEST(Profiles, InstantsCountFromTheNowTheTruckIsLoadedAt) {
    constexpr std::int64_t Now = 1900000000; // 2030-03-17 17:46:40 UTC
    sim::Truck truck;
    sim::loadProfile(truck, R"({"controllers":[{"mid":142,"clock":"now-2d+3h",
        "tables":[{"number":49,"size":8,"image":"01 02","instants":{"2":"now-845d-5h-1m-2s"}}],
        "ramMonitor":{"10":{"instant":"now"}},
        "history":{"step":49,"groups":[[{"location":"PLANT","time":"now-10s"}]]}}]})",
                     Now);
    const auto vecu = truck.controller(142);
    ASSERT_TRUE(vecu->clock());
    EXPECT_NEAR(static_cast<double>(*vecu->clock()), double(Now - 2 * 86400 + 3 * 3600), 2);
    const auto side = vecu->proprietarySide();
    ASSERT_NE(side, nullptr);
    const std::uint32_t built = Now - 845 * 86400 - 5 * 3600 - 60 - 2;
    EXPECT_EQ(side->ramImage(49),
              (Bytes{1, 2, std::uint8_t(built), std::uint8_t(built >> 8), std::uint8_t(built >> 16),
                     std::uint8_t(built >> 24), 0, 0}));
    EXPECT_EQ(side->entry(10), sim::dwordBytes(Now));
}

TEST(Profiles, ShippedFileMatchesTheBuiltInDefault) {
    sim::Truck fromFile;
    sim::loadProfileFile(fromFile, buildTree() / "sim" / "profiles" / "default.json");
    sim::Truck builtIn;
    sim::loadProfile(builtIn, sim::defaultProfile());
    EXPECT_EQ(fromFile.mids(), builtIn.mids());
    EXPECT_EQ(fromFile.controller(128)->faults(), builtIn.controller(128)->faults());
    EXPECT_THROW(sim::loadProfileFile(fromFile, "/nonexistent/profile.json"), sim::ProfileError);
}

// Every fault code the default and the base truck report has its record in the fault text
// dictionary.
TEST(Profiles, DictionaryHasEveryFaultOfTheShippedTrucks) {
    const auto path = buildTree() / "shared" / "fdict32.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto faultIndex =
        reinterpret_cast<decltype(&GetFaultIndex)>(dlsym(handle, "GetFaultIndex"));
    ASSERT_NE(faultIndex, nullptr);

    for (const std::string_view profile : {sim::defaultProfile(), sim::baseProfile()}) {
        sim::Truck truck;
        sim::loadProfile(truck, profile);
        int codes = 0;
        for (const auto mid : truck.mids()) {
            for (const auto& f : truck.controller(mid)->faults()) {
                // MID, number (255 and the escape bytes above 254), FMI, flags (bit 7 SID).
                std::uint8_t key[6] = {mid, 0, f.fmi, static_cast<std::uint8_t>(f.sid ? 0x80 : 0),
                                       0,   0};
                if (f.number < 255) {
                    key[1] = static_cast<std::uint8_t>(f.number);
                } else {
                    key[1] = 255;
                    key[4] = static_cast<std::uint8_t>(f.number - 256);
                }
                EXPECT_NE(faultIndex(key), FDICT32_NO_INDEX)
                    << "MID " << int(mid) << (f.sid ? " SID " : " PID ") << f.number << " FMI "
                    << int(f.fmi);
                ++codes;
            }
        }
        EXPECT_GE(codes, 10);
    }
    dlclose(handle);
}

// Every controller of the default truck speaks on the bus unasked, as a real one does, so that
// the tool knows it is there.
TEST(Profiles, EveryControllerOfTheDefaultTruckSpeaksUnasked) {
    sim::Truck truck;
    sim::loadProfile(truck, sim::defaultProfile());
    truck.setBroadcastInterval(20ms);
    const std::vector<std::uint8_t> mids = truck.mids();
    EXPECT_EQ(mids.size(), 10u);
    std::set<std::uint8_t> heard;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (heard.size() < mids.size() && std::chrono::steady_clock::now() < deadline)
        if (const auto m = truck.waitToTool(1s); m && !m->bytes.empty())
            heard.insert(m->bytes[0]);
    for (const auto mid : mids)
        EXPECT_TRUE(heard.contains(mid)) << "MID " << int(mid);
}

// The adapter starts with the profile file that the environment names (the run scripts' choice
// of truck), and with the default truck when that file cannot be read.
TEST(Profiles, AdapterTakesTheProfileTheEnvironmentNames) {
    const auto softwareId = [](sim::SimAdapter& adapter) {
        const auto id = adapter.truck().controller(142)->data(234);
        const std::string text = id ? std::string(id->begin(), id->end()) : std::string();
        return text.substr(0, text.find('\xFF')); // up to the end mark
    };
    testsupport::TempHome home;
    const auto file = home.root() / "truck.json";
    {
        std::ofstream out(file);
        out << R"({"controllers": [{"mid": 142, "softwareId": "7QZ328A01"}]})";
    }
    ASSERT_EQ(setenv(sim::ProfileVariable, file.c_str(), 1), 0);
    {
        sim::SimAdapter chosen;
        EXPECT_EQ(chosen.truck().mids(), (std::vector<std::uint8_t>{142}));
        EXPECT_EQ(softwareId(chosen), "7QZ328A01");
        chosen.reset();
        EXPECT_EQ(softwareId(chosen), "7QZ341B03") << "the fixtures' start is the base truck";
    }
    ASSERT_EQ(setenv(sim::ProfileVariable, (home.root() / "none.json").c_str(), 1), 0);
    {
        sim::SimAdapter fallback;
        EXPECT_EQ(softwareId(fallback), "7QZ349B03");
    }
    unsetenv(sim::ProfileVariable);
    sim::SimAdapter plain;
    EXPECT_EQ(softwareId(plain), "7QZ349B03");
    EXPECT_EQ(plain.truck().mids().size(), 10u);
}

// ---- the adapter's clients ----

// Two clients of the simulated adapter, one after the other, on the base truck.
class AdapterClients : public ::testing::Test {
public:
    void SetUp() override {
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
    }

    short connect() { return adapter.clientConnect(sim::simDeviceId, "J1708"); }
    short send(short client, const Bytes& message) {
        Bytes withPriority{8};
        withPriority.insert(withPriority.end(), message.begin(), message.end());
        return adapter.sendMessage(client, reinterpret_cast<const char*>(withPriority.data()),
                                   static_cast<short>(withPriority.size()));
    }
    // What one read that does not wait gives, after the time stamp; nothing when none is there.
    Bytes readNow(short client) {
        std::array<char, 64> buffer{};
        const short n = adapter.readMessage(client, buffer.data(), buffer.size(), 0);
        EXPECT_GE(n, 0);
        return n > 4 ? Bytes(buffer.begin() + 4, buffer.begin() + n) : Bytes();
    }
    void setEngineSpeed(std::uint16_t quarterRpm) {
        adapter.truck().controller(128)->setParameter(190, quarterRpm);
    }

    const Bytes speedRequest{172, 0, 190, 128};
    sim::SimAdapter adapter;
};

// Whatever the first client left on its way, the second client's first read finds nothing,
// and its own request is answered with the truck's value of now.
TEST_F(AdapterClients, ASecondClientReadsNothingOfTheFirsts) {
    struct Case {
        const char* name;
        std::function<void(AdapterClients&, short first)> whileFirst; // ends with its disconnect
        std::function<void(AdapterClients&)> afterSecondConnects;
    };
    const auto disconnect = [](AdapterClients& t, short first) {
        EXPECT_EQ(t.adapter.clientDisconnect(first), 0);
    };
    const std::vector<Case> cases{
        {"a reply queued at the disconnect",
         [&](AdapterClients& t, short first) {
             EXPECT_EQ(t.send(first, t.speedRequest), 0);
             disconnect(t, first);
         },
         {}},
        {"a reply held at the disconnect, released before the next connect",
         [&](AdapterClients& t, short first) {
             t.adapter.truck().holdRepliesFrom(
                 [&t](const Bytes& m) { return m == t.speedRequest; });
             EXPECT_EQ(t.send(first, t.speedRequest), 0);
             EXPECT_TRUE(t.adapter.truck().holding());
             disconnect(t, first);
             t.adapter.truck().releaseReplies();
         },
         {}},
        {"a reply held at the disconnect, released after the next connect",
         [&](AdapterClients& t, short first) {
             t.adapter.truck().holdRepliesFrom(
                 [&t](const Bytes& m) { return m == t.speedRequest; });
             EXPECT_EQ(t.send(first, t.speedRequest), 0);
             disconnect(t, first);
         },
         [](AdapterClients& t) {
             EXPECT_FALSE(t.adapter.truck().holding()) << "the next client's replies go";
             t.adapter.truck().releaseReplies();
         }},
        {"a reply made while its client disconnects",
         [&](AdapterClients& t, short first) {
             t.adapter.truck().controller(142)->setProprietaryHandler(
                 73, [&t, first](sim::Controller& self, const sim::ProprietaryMessage& m,
                                 sim::Controller::Replies& out) {
                     EXPECT_EQ(t.adapter.clientDisconnect(first), 0);
                     out.push_back(self.proprietaryReply(m.from, 86, Bytes{255}));
                 });
             EXPECT_EQ(t.send(first, {172, 254, 142, 73, 1, 255}), 0);
             EXPECT_FALSE(t.adapter.connected());
         },
         {}},
        {"the echo of the first client's own message, and its echo setting",
         [&](AdapterClients& t, short first) {
             const char on = 1;
             EXPECT_EQ(t.adapter.sendCommand(16, first, &on, 1), 0);
             EXPECT_EQ(t.send(first, Bytes{172, 0, 247, 128}), 0);
             disconnect(t, first);
         },
         [](AdapterClients& t) { EXPECT_FALSE(t.adapter.echoOn()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setEngineSpeed(4800); // 1200 rpm
        const short first = connect();
        ASSERT_GE(first, 0);
        c.whileFirst(*this, first);
        setEngineSpeed(2600); // 650 rpm
        const short second = connect();
        ASSERT_GE(second, 0);
        ASSERT_NE(second, first);
        if (c.afterSecondConnects)
            c.afterSecondConnects(*this);
        EXPECT_EQ(readNow(second), Bytes());
        EXPECT_EQ(send(second, speedRequest), 0);
        EXPECT_EQ(readNow(second), (Bytes{128, 190, 0x28, 0x0A}));
        EXPECT_EQ(readNow(second), Bytes());
        EXPECT_EQ(adapter.clientDisconnect(second), 0);
    }
}

// The logs of what the adapter and its truck were asked grow only where a case asks for them:
// an adapter made as a program makes it keeps none.
TEST(AdapterLogs, KeptOnlyWhenAsked) {
    unsetenv(sim::ProfileVariable);
    sim::SimAdapter adapter;
    adapter.truck().setBroadcastInterval(0ms);
    const auto traffic = [&adapter] {
        const short client = adapter.clientConnect(sim::simDeviceId, "J1708");
        const char on = 1;
        EXPECT_EQ(adapter.sendCommand(16, client, &on, 1), 0);
        const Bytes message{8, 172, 0, 190, 128};
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(adapter.sendMessage(client, reinterpret_cast<const char*>(message.data()),
                                          static_cast<short>(message.size())),
                      0);
        EXPECT_EQ(adapter.clientDisconnect(client), 0);
    };
    traffic();
    EXPECT_TRUE(adapter.sends().empty());
    EXPECT_TRUE(adapter.commands().empty());
    EXPECT_TRUE(adapter.truck().received().empty());

    adapter.keepLogs(true);
    traffic();
    EXPECT_EQ(adapter.sends().size(), 100u);
    EXPECT_EQ(adapter.commands().size(), 1u);
    EXPECT_EQ(adapter.truck().received().size(), 100u);

    adapter.keepLogs(false);
    EXPECT_TRUE(adapter.sends().empty());
    EXPECT_TRUE(adapter.truck().received().empty());
}

} // namespace
