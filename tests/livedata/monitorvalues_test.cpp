/*
 * Checks how stored controller values become the monitor's texts. A fake source stands in for the
 * datalink library, so a case can remove a controller's whole store and tell "no store" from a
 * stored 0. Scaling, states, date and fault scan take their inputs directly. The date cases change
 * the process's time zone, which their fixture puts back afterwards.
 */
#include "diagnostics/livedata/monitorvalues.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace livedata;

// A library image: values per controller; a controller left out has no store.
class FakeSource : public LiveSource {
public:
    std::map<std::uint8_t, std::map<int, std::int32_t>> pids;
    std::map<std::uint8_t, std::map<int, std::uint32_t>> totals;

    // A missing store reads -1, while a PID missing from a store that exists reads 0. The raw
    // value and status cases depend on that difference.
    std::int32_t readPID(std::uint8_t mid, int pid) override {
        const auto store = pids.find(mid);
        if (store == pids.end())
            return -1;
        const auto v = store->second.find(pid);
        return v == store->second.end() ? 0 : v->second;
    }
    // Gives 0 without a store, so a total alone cannot show that its controller is absent; readPID
    // has to tell that.
    std::uint32_t total(std::uint8_t mid, int pid) override {
        const auto store = totals.find(mid);
        if (store == totals.end())
            return 0;
        const auto v = store->second.find(pid);
        return v == store->second.end() ? 0 : v->second;
    }
    bool date(std::uint8_t, std::array<std::uint8_t, 3>&) override { return false; }
    bool clock(std::uint8_t, std::array<std::uint8_t, 3>&) override { return false; }
};

struct ScaleCase {
    int pid;
    double raw;
    const char* english;
    const char* metric;
};

TEST(MonitorValues, ScalingPerUnitSystem) {
    const auto table = buildPidScaleTable();
    // Two Celsius factors are in use: PIDs 77 and 78 take 5/9, while 105, 110 and 175 take 0.555,
    // which is why 212 degrees shows 99.9 and not 100. Road speed 110 is 110 x 0.5 = 55 mph, then
    // 55 x 1.61 = 88.55.
    const ScaleCase cases[] = {
        {84, 110, "55", "88.55"},
        {77, 100, "120", "48.889"}, // (100 x 1.2 - 32) x 5/9
        {78, 0, "0", "-17.778"},
        {110, 212, "212", "99.9"}, // (212 - 32) x 0.555 x 1.0
        {105, -40, "-40", "-39.96"},
        {175, 848, "212", "99.9"}, // (848 x 0.25 - 32) x 0.555
        {158, 280, "14", "14"},
        {183, 100, "1.562", "5.914"},
        {249, 123456, "123456", "123456"},
        {190, 2400, "600", "600"},
        {100, 0, "0", "0"},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(scaledText(table, c.pid, c.raw, {false, 30}), c.english);
        EXPECT_EQ(scaledText(table, c.pid, c.raw, {true, 30}), c.metric);
    }
}

TEST(MonitorValues, HoursAtStepTwelveAreMinutes) {
    const auto table = buildPidScaleTable();
    // At step 12 the raw value is minutes, 90 / 60 = 1.5 hours; at step 28 it is twentieths of an
    // hour, 90 x 0.05 = 4.5.
    for (int pid : {235, 246, 247, 248}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(scaledText(table, pid, 90, {false, 12}), "1.5");
        EXPECT_EQ(scaledText(table, pid, 90, {false, 28}), "4.5");
    }
    // PID 236 stays outside the minutes rule even at step 12: 90 x 0.125 = 11.25.
    EXPECT_EQ(scaledText(table, 236, 90, {false, 12}), "11.25");
}

TEST(MonitorValues, RawValueBySource) {
    FakeSource source;
    source.pids[EngineMid] = {{110, 65535}, {190, 40000}};
    source.pids[VehicleMid] = {{84, 65535}, {235, 1}};
    source.totals[VehicleMid] = {{235, 3000000000u}};
    EXPECT_EQ(rawValue(source, 110), -1.0); // signed engine temperature
    // Not every word is signed: read as a signed 16-bit value, 40000 would come out as -25536.
    EXPECT_EQ(rawValue(source, 190), 40000.0);
    EXPECT_EQ(rawValue(source, 84), -1.0);
    // The total is used and not the 1 that readPID gives. It is above the signed 32-bit maximum of
    // 2147483647, so it must stay unsigned until it is a double.
    EXPECT_EQ(rawValue(source, 235), 3000000000.0);
    EXPECT_EQ(rawValue(source, 96), 0.0); // a stored 0 shows
    source.pids.erase(EngineMid);
    EXPECT_FALSE(rawValue(source, 190));
    // The total for 235 is still in the fake, yet the row has no value, because the missing PID
    // store decides.
    source.pids.erase(VehicleMid);
    EXPECT_FALSE(rawValue(source, 235));
    EXPECT_FALSE(rawValue(source, 84));
}

TEST(MonitorValues, StatusRows) {
    FakeSource source;
    // 0x7F sets every bit but the top one and still reads "Not Active" for PID 70, whereas 0x01 is
    // enough for PID 65.
    source.pids[VehicleMid] = {{65, 0x01}, {70, 0x7F}, {83, 0x80}};
    source.pids[EngineMid] = {{121, 0x80}};
    EXPECT_EQ(statusText(source, 65), "Active");
    EXPECT_EQ(statusText(source, 70), "Not Active");
    EXPECT_EQ(statusText(source, 83), "Active");
    EXPECT_EQ(statusText(source, 121), "On");
    // An empty result means the PID is no status row; a status row without a store gives the text
    // "N/A" instead.
    EXPECT_FALSE(statusText(source, 84));
    source.pids.erase(EngineMid);
    EXPECT_EQ(statusText(source, 121), "N/A");
}

TEST(MonitorValues, States) {
    // A set bit means off here: 0x200 shows s[5] as "Disengaged", and the clear bit behind s[6]
    // shows "Engaged".
    const SwitchWords pto1Off{0x200, 0};
    auto s =
        stateTexts(0x80, 0x80 | 0x01 | 0x04 | 0x10 | 0x40, false, SwitchDataState::Held, pto1Off);
    EXPECT_EQ(s[0], "Active");
    EXPECT_EQ(s[1], "Active");
    EXPECT_EQ(s[2], "On");
    EXPECT_EQ(s[3], "Active");
    EXPECT_EQ(s[4], "Active");
    EXPECT_EQ(s[5], "Disengaged");
    EXPECT_EQ(s[6], "Engaged");
    EXPECT_EQ(s[7], "Disengaged (Pedal Pushed)");

    // No store for PIDs 85 and 89: every state they feed is not available.
    s = stateTexts(std::nullopt, std::nullopt, false, SwitchDataState::NoData, {});
    for (const std::size_t i : {0, 1, 2, 3, 4, 7})
        EXPECT_EQ(s[i], "N/A") << i;
    // The two PTO states tell a store without data, "---", from no store at all, "N/A".
    EXPECT_EQ(s[5], "---");
    EXPECT_EQ(s[6], "---");
    s = stateTexts(0, 0, false, SwitchDataState::NoData, {});
    EXPECT_EQ(s[0], "Inactive");
    EXPECT_EQ(s[2], "Off");
    EXPECT_EQ(s[7], "Engaged (Pedal Not Pushed)");
    s = stateTexts(0, 0, false, SwitchDataState::NoStore, {});
    EXPECT_EQ(s[5], "N/A");

    // With the flag set, s[5] follows the second value and ignores the switch words: pto1Off would
    // say "Disengaged", but 0x01 gives "Engaged". A missing switch store therefore does not matter
    // either, only a missing second value.
    s = stateTexts(0, 0x01, true, SwitchDataState::Held, pto1Off);
    EXPECT_EQ(s[5], "Engaged");
    EXPECT_EQ(s[6], "Not Available");
    s = stateTexts(0, 0x00, true, SwitchDataState::NoStore, {});
    EXPECT_EQ(s[5], "Disengaged");
    s = stateTexts(0, std::nullopt, true, SwitchDataState::NoStore, {});
    EXPECT_EQ(s[5], "N/A");
}

// Every text a state is given is among the texts its label is measured with.
TEST(MonitorValues, StatesAreAmongTheirChoices) {
    const auto choices = stateTextChoices();
    // No value, no bits, all bits and two mixed patterns, so that both sides of the bit tests are
    // reached.
    const std::vector<std::optional<std::int32_t>> values{std::nullopt, 0, 0xFF, 0x41, 0x18};
    for (const bool otherMake : {false, true})
        for (const SwitchDataState state :
             {SwitchDataState::Held, SwitchDataState::NoStore, SwitchDataState::NoData})
            for (const auto& value : values)
                for (const std::uint64_t word : {std::uint64_t{0}, ~std::uint64_t{0}}) {
                    const auto texts = stateTexts(value, value, otherMake, state, {word, word});
                    for (std::size_t i = 0; i < texts.size(); ++i) {
                        const auto& c = choices[i];
                        EXPECT_NE(std::find(c.begin(), c.end(), texts[i]), c.end())
                            << i << ": " << texts[i];
                    }
                }
}

// Lets a case pick its time zone. TZ belongs to the whole process, so without the restore in
// TearDown later tests would run in the last zone set.
class ZoneTest : public ::testing::Test {
protected:
    void setZone(const char* zone) {
        setenv("TZ", zone, 1);
        // Changing the environment is not enough; tzset makes the C library take up the new zone.
        tzset();
    }
    void TearDown() override {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Read when the fixture is built, before a case can call setZone. It is copied because setenv
    // may invalidate getenv's pointer, and empty means TZ was unset, which TearDown must bring
    // back as unset.
    std::optional<std::string> old_ =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(ZoneTest, DateAndTimeInTheLocalZone) {
    setZone("EST5");
    // 15 March 2026 (day 15 = quarter days 57-60), 14:30:07.
    const auto t = dateTimeTexts({57, 3, 41}, {28, 30, 14});
    // The clock bytes are quarter seconds, minutes and hours, 28 / 4 = 7 seconds, and EST5 is five
    // hours behind UTC. The year byte counts from 1985, 41 + 1985 = 2026.
    EXPECT_EQ(t.time, "09:30:07");
    EXPECT_EQ(t.date, "15 Mar 26");
    // Day 1 at 02:00 UTC is the day before in the zone.
    EXPECT_EQ(dateTimeTexts({1, 1, 41}, {0, 0, 2}).date, "31 Dec 25");
    // Nothing received: neither the date nor a time is shown.
    const auto none = dateTimeTexts({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(none.date, "N/A");
    EXPECT_EQ(none.time, "N/A");
    // A clock without a date shows no time either.
    EXPECT_EQ(dateTimeTexts({0, 0, 0}, {28, 30, 14}).time, "N/A");
    setZone("UTC0");
    // The conversion itself does not reject zeros: month 0 falls back to the December before 1985
    // and day 0 counts as day 1. The "N/A" comes from dateTimeTexts.
    EXPECT_EQ(controllerSeconds({0, 0, 0}, {0, 0, 0}), 470707200); // 1 December 1984
}

TEST(MonitorValues, FaultScan) {
    // An active PID code that a short scan would miss is found.
    FaultScan scan = scanFaults({1, {84}}, {2, {0, 110}});
    // The count adds both controllers, 1 + 2 = 3, including the entry 0, which is left out of the
    // PID list.
    EXPECT_EQ(scan.count, 3);
    EXPECT_EQ(scan.pids, (std::vector<int>{84, 110}));
    // The engine controller absent, one vehicle fault.
    scan = scanFaults({1, {0}}, {-1, {}});
    // The absent controller's -1 must not be added, or 1 - 1 would hide the vehicle fault.
    EXPECT_EQ(scan.count, 1);
    EXPECT_TRUE(scan.pids.empty());
    scan = scanFaults({-1, {}}, {-1, {}});
    EXPECT_EQ(scan.count, 0);

    ActiveCodes many{40, {}};
    for (int i = 1; i <= 40; ++i)
        many.pids.push_back(i);
    scan = scanFaults(many, {0, {}});
    // The list keeps 31 of the 40 codes and flags the rest as overflow.
    EXPECT_EQ(scan.pids.size(), 31u);
    EXPECT_TRUE(scan.overflow);
    // Exactly 31 codes still fit. The count remains 40, so overflow follows the codes listed and
    // not the count.
    many.pids.resize(31);
    EXPECT_FALSE(scanFaults(many, {0, {}}).overflow);
}

} // namespace
