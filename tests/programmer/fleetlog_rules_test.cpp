// The driver event and incident log rules without widgets: the summary items shown by step and
// their positions, and the incident log boxes' bounds, conversions, clamps, help lines and keys
// per unit system.
#include "fleet/fleetlogrules.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

using namespace qwl3::fleet;

// Speed conversions take the number of shown units per mph as a factor, so one stored value serves
// both systems: raw 206 is 206 / 412 = 0.5 in English and 0.5 * 1.60934 = 0.80467 in metric.
constexpr float English = 1.0F;
constexpr float Metric = 1.60934F;

// The list does not simply grow with the step: 45 entries at 27, 48 at 28 and only 39 at 69. The
// cases sit on both sides of each change, so a boundary moved by one step fails here.
TEST(SummaryItems, ListLengthsByStep) {
    struct Case {
        int step;
        std::size_t shown;
        std::uint16_t last;
    };
    for (const Case c : {Case{16, 45, 530}, Case{27, 45, 530}, Case{28, 48, 569}, Case{68, 48, 569},
                         Case{69, 39, 569}}) {
        SCOPED_TRACE(c.step);
        const std::vector<SummaryItem> shown = shownSummaryItems(c.step);
        // This has to end the test on a mismatch, since back() and front() below are undefined on
        // an empty list.
        ASSERT_EQ(shown.size(), c.shown);
        EXPECT_EQ(shown.back().id, c.last);
        EXPECT_EQ(shown.front().text, "Disabled");
    }
    ASSERT_EQ(summaryCatalogue().size(), 48u);
    std::set<std::uint16_t> ids;
    for (const SummaryItem& i : summaryCatalogue())
        ids.insert(i.id);
    EXPECT_EQ(ids.size(), 48u) << "one entry per id";
    // The ids have gaps, so an id cannot serve as an index into the catalogue.
    for (const std::uint16_t missing : {1, 9, 310, 311, 313, 315, 331})
        EXPECT_FALSE(ids.contains(missing)) << missing;
}

// An id has to be turned into a position with the same step that filled the list: id 8 is at
// position 8 for step 16, but at 69 entry 5 is gone and id 8 stands at 5.
TEST(SummaryItems, PositionsAndIdsGoThroughTheShownList) {
    struct Case {
        int step;
        std::uint16_t id;
        std::optional<int> position;
    };
    const Case cases[] = {
        {16, 0, 0},
        {16, 10, 1},
        {16, 5, 5},
        {16, 8, 8},
        {16, 530, 44},
        {16, 567, std::nullopt}, // from step 28 only
        {28, 569, 47},
        {68, 317, 22},
        {69, 8, 5}, // "Engine Running Time" moves up at 69
        {69, 569, 38},
        {69, 5, std::nullopt}, // "Power Cycles" goes at 69
        {69, 316, std::nullopt},
        {69, 527, 32}, // "Percent True Idle Time" stays
        {28, 9, std::nullopt},
        {28, 65535, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " id " << c.id);
        EXPECT_EQ(summaryPosition(c.step, c.id), c.position);
        if (c.position) {
            EXPECT_EQ(summaryItemId(c.step, *c.position), c.id);
        }
    }
    // Below 69 a position is the catalogue order.
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(summaryItemId(28, i), summaryCatalogue()[static_cast<std::size_t>(i)].id);
    // A position outside the list gives 0 rather than an error, yet 0 is also the id of the first
    // entry at step 16. A caller that must tell the two apart has to check the position itself.
    // With 39 entries the last position is 38, so 39 is the first one past the end.
    EXPECT_EQ(summaryItemId(69, -1), 0) << "no selection";
    EXPECT_EQ(summaryItemId(69, 39), 0);
    EXPECT_EQ(unknownSummaryItemText(9), "Unknown item (id 9)");
    EXPECT_EQ(unknownHourText(30), "Unknown hour (30)");
}

TEST(IncidentLogBoxes, ShownAndStoredValuesPerUnitSystem) {
    struct Case {
        LogBox box;
        float d;
        std::int64_t raw;
        std::string shown;
    };
    // Engine speeds are stored in eighths, so 83 / 8 = 10.375. Vehicle speeds are stored in 1/412
    // mph: 1000 / 412 = 2.4271845, shown to seven significant digits. Rates and times are stored
    // in hundreds, so 2 is shown as 200.
    const Case shownCases[] = {
        {LogBox::EngineSpeedIncrease, English, 83, "10.375"},
        {LogBox::EngineSpeedIncrease, English, 0, "0"},
        {LogBox::EngineSpeedDecrease, English, -1600, "-200"},
        {LogBox::VehicleSpeedIncrease, English, 1000, "2.427185"},
        {LogBox::VehicleSpeedIncrease, Metric, 206, "0.80467"},
        {LogBox::Deceleration, English, -30900, "-75"},
        {LogBox::RecordingRate, English, 2, "200"},
        {LogBox::SampleTime, Metric, 25, "2500"},
        {LogBox::EngineSpeedFilter, Metric, 1639, "1639"},
    };
    for (const Case& c : shownCases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(logShownText(c.box, c.raw, c.d), c.shown);
    }

    struct Stored {
        LogBox box;
        float d;
        double value;
        std::int64_t raw;
    };
    // The way back divides by the factor, scales and then rounds: 0.8 / 1.60934 * 412 = 204.8,
    // stored as 205, where the English 0.5 stores 206. Acceleration reaches 41200, beyond a signed
    // word's 32767, so the limit that holds Deceleration must not be applied to it.
    const Stored storedCases[] = {
        {LogBox::EngineSpeedIncrease, English, 10, 80},
        {LogBox::EngineSpeedIncrease, English, 10.375, 83},
        {LogBox::EngineSpeedDecrease, English, -200, -1600},
        {LogBox::VehicleSpeedIncrease, English, 0.5, 206},
        {LogBox::VehicleSpeedIncrease, Metric, 0.8, 205},
        {LogBox::VehicleSpeedDecrease, English, -25, -10300},
        {LogBox::Acceleration, English, 100, 41200},
        {LogBox::Acceleration, Metric, 161, 41217},
        {LogBox::Deceleration, English, -75, -30900},
        {LogBox::Deceleration, English, -100, -32768}, // held inside the signed word
        {LogBox::RecordingRate, English, 150, 2},      // a half to the even neighbour
        {LogBox::RecordingRate, English, 250, 2},
        {LogBox::SampleTime, English, 2500, 25},
        {LogBox::VehicleSpeedFilter, English, 65535, 65535},
    };
    for (const Stored& c : storedCases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.d);
        // The box's own range plays no part in this conversion: a Deceleration of -100 runs on to
        // the word limit although -75 is the lowest entry. logClampedText has to come first for
        // the range to hold.
        EXPECT_EQ(logStoredRaw(c.box, c.value, c.d), c.raw);
    }
}

// Text that is no number ends at the bound nearest zero, as a typed 0 would: "." gives 0.5 in an
// increase box and -0.5 in a decrease box. The metric bounds are round figures, not exact
// products: 25 mph is 40.23 kph, but the limit is 40.
TEST(IncidentLogBoxes, ClampsPerUnitSystem) {
    struct Case {
        LogBox box;
        float d;
        std::string typed;
        std::string after;
    };
    // SampleTime leaves "150" alone although it is no multiple of 100. Clamping checks only the
    // range; rounding to hundreds happens when a value is stored.
    const Case cases[] = {
        {LogBox::EngineSpeedIncrease, English, "0", "10"},
        {LogBox::EngineSpeedIncrease, English, "", "10"},
        {LogBox::EngineSpeedIncrease, English, "10.375", "10.375"}, // within: as typed
        {LogBox::EngineSpeedDecrease, English, "1-", "-10"},
        {LogBox::EngineSpeedDecrease, English, "-250", "-200"},
        {LogBox::VehicleSpeedIncrease, English, "0.3", "0.5"},
        {LogBox::VehicleSpeedIncrease, English, ".", "0.5"},
        {LogBox::VehicleSpeedIncrease, Metric, "50", "40"},
        {LogBox::VehicleSpeedIncrease, Metric, "", "0.8"},
        {LogBox::VehicleSpeedDecrease, English, "", "-0.5"},
        {LogBox::VehicleSpeedDecrease, English, ".", "-0.5"},
        {LogBox::VehicleSpeedDecrease, Metric, "", "-0.8"},
        {LogBox::VehicleSpeedDecrease, Metric, "-41", "-40"},
        {LogBox::Acceleration, Metric, "200", "161"},
        {LogBox::Acceleration, English, "x", "0.5"},
        {LogBox::Deceleration, English, "-100", "-75"},
        {LogBox::Deceleration, Metric, "-130", "-121"},
        {LogBox::Deceleration, Metric, "", "-0.8"},
        {LogBox::RecordingRate, English, "2600", "2500"},
        {LogBox::SampleTime, English, "150", "150"},
        {LogBox::EngineSpeedFilter, English, "", "1639"},
        {LogBox::VehicleSpeedFilter, English, "99999", "65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.typed << "' at " << c.d);
        EXPECT_EQ(logClampedText(c.box, c.typed, c.d), c.after);
    }
}

// The strings must match down to the spacing. In the speed boxes a positive bound carries a blank
// where a negative one has its minus, and 0.5 is written without its leading zero. The engine
// speed and time lines have no such blank.
TEST(IncidentLogBoxes, HelpLinesNameTheClampBounds) {
    struct Case {
        LogBox box;
        float d;
        // The factor picks the numbers and this name only fills in the unit, so a caller has to
        // pass a matching pair.
        const char* speed;
        std::string help;
    };
    const Case cases[] = {
        {LogBox::EngineSpeedIncrease, English, "mph",
         "The valid range for this field is 10 to 200 rpm."},
        {LogBox::EngineSpeedDecrease, English, "mph",
         "The valid range for this parameter is -200 to -10 rpm."},
        {LogBox::VehicleSpeedIncrease, English, "mph",
         "The valid range for this field is  .5 mph to  25 mph."},
        {LogBox::VehicleSpeedDecrease, Metric, "kph",
         "The valid range for this field is -40 kph to -.8 kph."},
        {LogBox::Acceleration, Metric, "kph",
         "The valid range for this field is  .8 kph/sec to  161 kph/sec."},
        {LogBox::Deceleration, English, "mph",
         "The valid range for this field is -75 mph/sec to -.5 mph/sec."},
        {LogBox::Deceleration, Metric, "kph",
         "The valid range for this field is -121 kph/sec to -.8 kph/sec."},
        {LogBox::SampleTime, English, "mph",
         "The valid range for this field is 100 to 2500 msecs (must be multiples of 100)."},
        {LogBox::VehicleSpeedFilter, English, "mph",
         "The valid range of this field is 1639 to 65535."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help);
        EXPECT_EQ(logHelpText(c.box, c.d, c.speed), c.help);
    }
}

TEST(IncidentLogBoxes, KeyRules) {
    struct Case {
        LogBox box;
        std::string text;
        int caret;
        int selectionStart;
        int selectionLength;
        char key;
        bool taken;
    };
    // A selection is about to be replaced, so a minus or point inside it does not count against
    // the new one, while one outside does. A minus over a selection is taken even in mid-text:
    // "12" with the 2 selected becomes "1-", which logClampedText then turns into -10.
    const Case cases[] = {
        // The minus: at the start of a text without one, or over a selection.
        {LogBox::EngineSpeedDecrease, "12", 0, 0, 0, '-', true},
        {LogBox::EngineSpeedDecrease, "12", 1, 1, 0, '-', false},
        {LogBox::EngineSpeedDecrease, "12", 2, 1, 1, '-', true},
        {LogBox::EngineSpeedDecrease, "", 0, 0, 0, '-', true},
        {LogBox::EngineSpeedDecrease, "-12", 0, 0, 0, '-', false},
        {LogBox::EngineSpeedDecrease, "-12", 3, 0, 3, '-', true},
        {LogBox::EngineSpeedDecrease, "-12", 3, 1, 2, '-', false},
        {LogBox::EngineSpeedDecrease, "-200", 4, 4, 0, '5', false}, // at its length
        {LogBox::EngineSpeedDecrease, "-200", 4, 4, 0, '\b', true},
        {LogBox::EngineSpeedDecrease, "-20", 3, 3, 0, '.', false},
        // The point: once, or over a selection that holds it.
        {LogBox::VehicleSpeedIncrease, "12", 2, 2, 0, '.', true},
        {LogBox::VehicleSpeedIncrease, "1.5", 3, 3, 0, '.', false},
        {LogBox::VehicleSpeedIncrease, "1.5", 3, 0, 3, '.', true},
        {LogBox::VehicleSpeedIncrease, "1.5", 3, 2, 1, '.', false},
        {LogBox::VehicleSpeedIncrease, "125", 3, 3, 0, '1', false},
        {LogBox::VehicleSpeedIncrease, "1", 0, 0, 0, '-', false},
        // Both in the signed speed boxes.
        {LogBox::VehicleSpeedDecrease, "5", 0, 0, 0, '-', true},
        {LogBox::Deceleration, "-5", 2, 2, 0, '.', true},
        {LogBox::Deceleration, "-5", 2, 2, 0, '-', false},
        // Digits only.
        {LogBox::EngineSpeedIncrease, "1", 1, 1, 0, '.', false},
        {LogBox::EngineSpeedIncrease, "1", 1, 1, 0, 'a', false},
        {LogBox::EngineSpeedFilter, "1639", 4, 4, 0, '9', true},
        {LogBox::EngineSpeedFilter, "16390", 5, 5, 0, '9', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "'" << c.text << "' key '" << c.key << "' caret " << c.caret
                     << " selection " << c.selectionStart << "+" << c.selectionLength);
        // The length limit comes with the rule from logKeys: "-200" is full at 4 characters, "125"
        // at 3 and "16390" at 5. Backspace must pass in a full box, or it could not shorten the
        // text.
        EXPECT_EQ(logKeyTaken(logKeys(c.box), c.text, c.caret, c.selectionStart, c.selectionLength,
                              c.key),
                  c.taken);
    }
}

} // namespace
