// The simulated controllers' password refusal while stored codes remain, and their
// programming history tables: layouts per software step and per engine family.
#include "clock/clock.h"
#include "history_tables.h"
#include "pid254_side.h"
#include "profile.h"
#include "truck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using sim::Bytes;
using namespace std::chrono_literals;
using Replies = std::vector<Bytes>;

Bytes password(const std::string& text) {
    Bytes out(10 - text.size(), ' ');
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

Bytes access(std::uint8_t mid, std::uint8_t type, const std::string& text) {
    Bytes m{172, 254, mid, 87, 11, type};
    const Bytes pw = password(text);
    m.insert(m.end(), pw.begin(), pw.end());
    return m;
}

class Refusal : public ::testing::Test {
protected:
    void SetUp() override {
        sim::loadProfile(truck, sim::baseProfile());
        truck.setBroadcastInterval(0ms);
        vecu = truck.controller(142);
    }
    Replies ask(const Bytes& request) {
        truck.fromTool(request);
        Replies out;
        while (auto m = truck.waitToTool(0ms))
            out.push_back(m->bytes);
        return out;
    }
    // The verdict of one access with the right password of data type 1.
    Bytes verdict() {
        ask(access(142, 1, "SIMVEH"));
        const Replies r = ask(access(142, 1, "SIMVEH"));
        return r.empty() ? Bytes{} : r.back();
    }

    sim::Truck truck;
    std::shared_ptr<sim::Controller> vecu;
};

TEST_F(Refusal, StoredCodesRefuseEveryAccessUntilCleared) {
    ASSERT_FALSE(vecu->faults().empty());
    EXPECT_EQ(verdict(), (Bytes{142, 254, 172, 86, 1, 130})) << "off unless set up";

    vecu->proprietarySide()->setRefusesWithStoredFaults(true);
    EXPECT_EQ(ask(access(142, 1, "SIMVEH")), (Replies{{142, 254, 172, 96, 1, 1}}));
    EXPECT_EQ(ask(access(142, 1, "NEWPW")),
              (Replies{{142, 254, 172, 86, 1, sim::faultTableNotClear}}));
    EXPECT_EQ(vecu->proprietarySide()->password(1), password("SIMVEH"))
        << "a refused access changes no password";

    // Inactive codes count as stored too.
    vecu->setFaults({{84, false, 2, false, 3}});
    EXPECT_EQ(verdict().back(), sim::faultTableNotClear);

    // The tool's clear request (PID 195) empties the list.
    ask({172, 195, 3, 142, 0, 176});
    ASSERT_TRUE(vecu->faults().empty());
    EXPECT_EQ(verdict().back(), 130);
}

TEST_F(Refusal, ProfileSwitchesTheRefusalOn) {
    sim::loadProfile(truck, R"({"controllers": [{"mid": 142, "passwords": {"1": "A"},
        "faults": [{"pid": 84, "fmi": 2}], "refusesWithStoredFaults": true}]})");
    vecu = truck.controller(142);
    ask(access(142, 1, "A"));
    EXPECT_EQ(ask(access(142, 1, "A")), (Replies{{142, 254, 172, 86, 1, sim::faultTableNotClear}}));

    EXPECT_THROW(sim::loadProfile(truck, R"({"controllers": [{"mid": 142,
        "refusesWithStoredFaults": 1}]})"),
                 sim::ProfileError);
}

TEST(HistoryTables, GroupOffsetsAndSizesPerStep) {
    struct Case {
        int step;
        int group;
        int size;
        std::size_t offset;
        std::size_t table;
    };
    const Case cases[] = {
        {52, 3, 3, 146, 194}, {43, 1, 3, 50, 194},   {76, 2, 5, 162, 322},  {69, 3, 5, 242, 322},
        {79, 0, 5, 2, 322},   {36, 1, 10, 162, 642}, {41, 3, 10, 482, 642}, {12, 2, 10, 322, 642},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " group " + std::to_string(c.group));
        EXPECT_EQ(sim::historyGroupSize(c.step), c.size);
        EXPECT_EQ(sim::historyGroupOffset(c.step, c.group), c.offset);
        EXPECT_EQ(sim::historyTableSize(c.step), c.table);
    }
}

TEST(HistoryTables, VehicleRecordsLittleEndianWithEmptyTimes) {
    const sim::HistoryRecord written{"ABCD-1234   ", 0x01020304};
    const Bytes image = sim::vehicleHistoryImage(52, {{3, {{"PLANT", 7}, written}}});
    ASSERT_EQ(image.size(), 194u);
    const Bytes second(image.begin() + 146 + 16, image.begin() + 146 + 32);
    EXPECT_EQ(second,
              (Bytes{'A', 'B', 'C', 'D', '-', '1', '2', '3', '4', ' ', ' ', ' ', 4, 3, 2, 1}));
    const auto group = sim::vehicleHistoryGroup(image, 52, 3);
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[0], (sim::HistoryRecord{"PLANT       ", 7}));
    EXPECT_EQ(group[1], written);
    EXPECT_EQ(group[2], (sim::HistoryRecord{std::string(12, ' '), sim::emptyHistoryTime}));
    for (const auto& r : sim::vehicleHistoryGroup(image, 52, 0))
        EXPECT_EQ(r.time, sim::emptyHistoryTime);
}

TEST(HistoryTables, EngineLayoutsOfBothFamilies) {
    const Bytes earlier = sim::earlierEngineHistoryImage({{2, {{"SHOP", 0x0A0B0C0D}}}});
    ASSERT_EQ(earlier.size(), sim::engineHistoryTableSize);
    EXPECT_EQ(Bytes(earlier.begin() + 320 + 12, earlier.begin() + 320 + 16),
              (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(sim::earlierEngineHistoryGroup(earlier, 2)[0].location, "SHOP        ");

    const sim::Edc7Record r{"DEALER", 0x11223344, 0x55667788, 0x99AA};
    const Bytes edc7 = sim::edc7EngineHistoryImage({}, {r, r});
    EXPECT_EQ(Bytes(edc7.begin() + 177 + 22 + 12, edc7.begin() + 177 + 44),
              (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA}));
    const auto bank = sim::edc7EngineHistoryBank(edc7, sim::edc7CustomerBank);
    EXPECT_EQ(bank[1], (sim::Edc7Record{"DEALER      ", 0x11223344, 0x55667788, 0x99AA}));
    EXPECT_EQ(Bytes(edc7.begin() + 1, edc7.begin() + 23), sim::blankEdc7Record());
    EXPECT_EQ(edc7[0], 0) << "the byte before the factory bank";
}

// The default truck's histories: every group and bank has its records, each dated between the
// year 2000 and now, the rest never written.
TEST(HistoryTables, DefaultTruckHasPlausibleProgrammingDates) {
    sim::Truck truck;
    sim::loadProfile(truck, sim::defaultProfile());
    const auto plausible = [now = platform::utcNowSeconds()](std::uint32_t t) {
        return t >= 946684800 && t <= now; // 2000-01-01
    };
    const auto vehicle = truck.controller(142)->proprietarySide();
    const auto table = vehicle->entry(222);
    ASSERT_TRUE(table);
    const Bytes image = *vehicle->ramImage(table->front());
    for (int group = 0; group < 4; ++group) {
        SCOPED_TRACE("group " + std::to_string(group));
        const auto records = sim::vehicleHistoryGroup(image, 49, group);
        EXPECT_TRUE(plausible(records[0].time)) << records[0].time;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::size_t at = sim::historyGroupOffset(49, group) + i * 16;
            const Bytes raw(image.begin() + static_cast<std::ptrdiff_t>(at),
                            image.begin() + static_cast<std::ptrdiff_t>(at + 16));
            EXPECT_TRUE(raw == sim::neverWrittenHistoryRecord() || plausible(records[i].time)) << i;
        }
    }
    const Bytes engine = *truck.controller(128)->proprietarySide()->ramImage(0);
    for (const std::size_t bank : {sim::edc7FactoryBank, sim::edc7CustomerBank}) {
        SCOPED_TRACE("bank at " + std::to_string(bank));
        const auto records = sim::edc7EngineHistoryBank(engine, bank);
        EXPECT_TRUE(plausible(records[0].time)) << records[0].time;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Bytes raw(engine.begin() + static_cast<std::ptrdiff_t>(bank + i * 22),
                            engine.begin() + static_cast<std::ptrdiff_t>(bank + i * 22 + 22));
            EXPECT_TRUE(raw == sim::blankEdc7Record() || plausible(records[i].time)) << i;
        }
    }
}

TEST(HistoryTables, ProfileBuildsTheTablesOfItsRecords) {
    sim::Truck truck;
    sim::loadProfile(truck, R"({"controllers": [
        {"mid": 142, "history": {"step": 52, "table": 4, "groups": [[],
            [{"location": "SHOP", "time": "2020-01-02T03:04:05Z"}]]}},
        {"mid": 128, "engineHistory": {"family": "earlier", "groups": [[], [],
            [{"location": "DEALER", "time": "1990-05-06T07:08:09Z"}]]}}]})");
    const auto vehicle = truck.controller(142)->proprietarySide();
    EXPECT_EQ(vehicle->entry(222), (Bytes{4}));
    const Bytes never = sim::neverWrittenHistoryRecord();
    EXPECT_EQ(never, Bytes(16, '0'));
    EXPECT_EQ(*vehicle->ramImage(4),
              sim::vehicleHistoryImage(52, {{1, {{"SHOP", 1577934245}}}}, never));
    EXPECT_EQ(*truck.controller(128)->proprietarySide()->ramImage(0),
              sim::earlierEngineHistoryImage({{2, {{"DEALER", 641977689}}}},
                                             sim::neverWrittenEngineHistoryRecord()));
    EXPECT_EQ(sim::neverWrittenEngineHistoryRecord(), Bytes(16, ' '));
    // The records no entry names are held as never written, in every group.
    const Bytes image = *vehicle->ramImage(4);
    for (const std::size_t at : {2u, 2u + 16u * 4u, 2u + 16u * 11u})
        EXPECT_EQ(Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                        image.begin() + static_cast<std::ptrdiff_t>(at + 16)),
                  never)
            << at;

    const char* const mistakes[] = {
        R"({"controllers": [{"mid": 142, "history": {"groups": []}}]})",
        R"({"controllers": [{"mid": 142, "history": {"step": 52, "groups": [[{"location": "A",
            "time": "2020-01-01T00:00:00Z"}, {"location": "B", "time": "2020-01-01T00:00:00Z"},
            {"location": "C", "time": "2020-01-01T00:00:00Z"},
            {"location": "D", "time": "2020-01-01T00:00:00Z"}]]}}]})",
        R"({"controllers": [{"mid": 142, "history": {"step": 41, "groups": [[{"location":
            "THIRTEEN CHAR", "time": "2020-01-01T00:00:00Z"}]]}}]})",
        R"({"controllers": [{"mid": 142, "history": {"step": 41, "groups": [[{"location": "A"}]]}}]})",
        R"({"controllers": [{"mid": 128, "engineHistory": {"family": "newest"}}]})",
        R"({"controllers": [{"mid": 128, "engineHistory": {"family": "later", "customer":
            [{"location": "A", "time": "2020-01-01T00:00:00Z", "mask": 65536}]}}]})",
    };
    for (const char* json : mistakes) {
        sim::Truck other;
        EXPECT_THROW(sim::loadProfile(other, json), sim::ProfileError) << json;
    }
}

TEST(HistoryTables, VehicleTableReadThroughTheDirectory) {
    sim::Truck truck;
    sim::loadProfile(truck, R"({"controllers": [{"mid": 142, "passwords": {"1": "A"}}]})");
    truck.setBroadcastInterval(0ms);
    auto side = truck.controller(142)->proprietarySide();
    sim::addVehicleHistory(*side, 76, sim::vehicleHistoryImage(76), 9);
    EXPECT_EQ(side->entry(222), (Bytes{9}));
    EXPECT_EQ(side->entry(223), (Bytes{322 & 0xFF, 322 >> 8}));
    EXPECT_EQ(side->ramImage(9)->size(), 322u);
}

} // namespace
