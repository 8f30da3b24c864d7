#include "diagnostics/livedata/switchstatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

using namespace livedata;

// The state of each row by caption (the logical rows prefixed "L:" where a caption repeats).
std::map<std::string, std::string> byCaption(const SwitchStatusInputs& in) {
    std::map<std::string, std::string> out;
    const auto texts = switchStatusTexts(in);
    const auto rows = switchStatusRows();
    EXPECT_EQ(texts.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        out[(rows[i].column == SwitchColumn::Logical ? "L:" : "") + std::string(rows[i].caption)] =
            texts[i];
    return out;
}

TEST(TwoBitState, EachPair) {
    EXPECT_EQ(twoBitState(0x0F, 0x04, 0x08), "Not available");
    EXPECT_EQ(twoBitState(0x0F, 0x01, 0x02), "Not available");
    EXPECT_EQ(twoBitState(0x01, 0x01, 0x02), "On");
    EXPECT_EQ(twoBitState(0x02, 0x01, 0x02), "Error");
    EXPECT_EQ(twoBitState(0x00, 0x01, 0x02), "Off");
    EXPECT_EQ(twoBitState(-1, 0x100, 0x200), "Not available");
}

// The decoded words give the physical and logical rows; the PID 155 high byte gives the relay
// spares and its low byte never does.
TEST(SwitchStatusTexts, RowsFromTheWordsAndPids) {
    SwitchStatusInputs in;
    in.switchState = SwitchDataState::Held;
    in.words = {0x1 | 0x200 | 0x20000, 0x100 | 0x200 | 0x100000 | 0x200000};
    in.pid85 = 0x80;
    in.pid89 = 0x04;
    in.pid44 = 0x0F;
    in.pid155 = 0x80FF;
    in.pid154 = 0x0100;
    auto s = byCaption(in);
    EXPECT_EQ(s["Parking Brake"], "Off");
    EXPECT_EQ(s["PTO1"], "Off");
    EXPECT_EQ(s["Torque Limit"], "On");
    EXPECT_EQ(s["Speed Control"], "On");
    EXPECT_EQ(s["Air Cond. Pressure"], "Off");
    EXPECT_EQ(s["Clutch"], "Engaged (Pedal Not Pushed)");
    EXPECT_EQ(s["L:PTO1"], "Engaged");
    EXPECT_EQ(s["L:PTO2"], "Engaged");
    EXPECT_EQ(s["L:Engine Brake Low"], "Engaged");
    EXPECT_EQ(s["L:Engine Brake High"], "Engaged");
    EXPECT_EQ(s["L:PTO3"], "Disengaged");
    EXPECT_EQ(s["L:Fan Override"], "Disengaged");
    EXPECT_EQ(s["L:Cruise Control Status"], "Active");
    EXPECT_EQ(s["L:Speed Control Status"], "Inactive");
    EXPECT_EQ(s["L:Decel Mode"], "Active");
    EXPECT_EQ(s["L:Accel Mode"], "Inactive");
    EXPECT_EQ(s["Electronic Malf. Lamp"], "Not available");
    EXPECT_EQ(s["Engine Shtdwn Lamp"], "Not available");
    EXPECT_EQ(s["Relay Spare #3"], "Error");
    EXPECT_EQ(s["Relay Spare #1"], "Off");
    EXPECT_EQ(s["Relay Spare #2"], "Off");
    EXPECT_EQ(s["Fan Clutch"], "On");
}

// Without switch data the switch rows read "---", without a store "N/A"; the PID rows go on.
TEST(SwitchStatusTexts, SwitchRowsWithoutData) {
    for (const auto& [state, text] :
         {std::pair{SwitchDataState::NoData, "---"}, std::pair{SwitchDataState::NoStore, "N/A"}}) {
        SwitchStatusInputs in;
        in.switchState = state;
        in.pid44 = 0x01;
        const auto texts = switchStatusTexts(in);
        const auto rows = switchStatusRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const bool fromSwitchData =
                rows[i].source == SwitchSource::Physical || rows[i].source == SwitchSource::Logical;
            if (fromSwitchData)
                EXPECT_EQ(texts[i], text) << rows[i].caption;
            else
                EXPECT_NE(texts[i], text) << rows[i].caption;
        }
        EXPECT_EQ(byCaption(in)["Engine Shtdwn Lamp"], "On");
    }
}

// Every text a tick can give a row is among the texts the row's state is measured with.
TEST(SwitchStatusTexts, EachRowsTextsAreAmongItsStateTexts) {
    const auto rows = switchStatusRows();
    for (const SwitchDataState state :
         {SwitchDataState::Held, SwitchDataState::NoStore, SwitchDataState::NoData}) {
        for (const std::int32_t value : {0, -1, 0x0F, 0x01, 0x02, 0x0100, 0x0200, 0xFFFF}) {
            SwitchStatusInputs in;
            in.switchState = state;
            const auto word = static_cast<std::uint64_t>(static_cast<std::uint32_t>(value));
            in.words = {word, word};
            in.pid85 = in.pid89 = in.pid44 = in.pid155 = in.pid154 = value;
            const auto texts = switchStatusTexts(in);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(rows[i].name);
                const auto possible = switchStateTexts(rows[i]);
                EXPECT_NE(std::find(possible.begin(), possible.end(), texts[i]), possible.end())
                    << texts[i];
            }
        }
    }
}

TEST(SwitchStatusRequest, CycleAndOtherMakeRouting) {
    struct Case {
        int next;
        bool otherMake;
        int mid;
        int pid;
        int following;
    };
    const Case cases[] = {
        {155, false, 142, 155, 66}, {66, false, 142, 66, 154}, {154, false, 128, 154, 155},
        {155, true, 128, 155, 66},  {66, true, 128, 66, 154},  {154, true, 128, 154, 155},
        {7, false, 0, 0, 155},
    };
    for (const Case& c : cases) {
        const SwitchRequest r = switchStatusRequest(c.next, c.otherMake);
        EXPECT_EQ(r.mid, c.mid) << c.next;
        EXPECT_EQ(r.pid, c.pid) << c.next;
        EXPECT_EQ(r.next, c.following) << c.next;
    }
}

} // namespace
