// The shutdown screen against the simulated truck: opened from the vehicle controller menu
// with the engine identified, the stored values shown by step, installed options, engine family
// and unit system, the click rules, the keys and clamps of the boxes, and Save/Exit writing
// exactly the expected bytes of the customer data table.
#include "screen_fixture.h"

#include "engineidentification.h"
#include "shutdown.h"

#include "session/sessionstate.h"

#include "forms/help.h"
#include "forms/keyfilters.h"

#include "comma_locale.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <optional>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;
using ByteMap = std::map<int, std::uint8_t>;

constexpr std::uint8_t FleetDataTable = 14; // directory entry 244 in the default truck
constexpr std::uint8_t EngineOptionTable = 5;
// SetUp stores 1 here and 7 everywhere else in the table. expectLeft looks for the 1 again, so a
// screen that changes this byte while it is open has to put it back on every way out.
constexpr std::size_t FleetTripByte = 40;

// The customer data bytes the screen reads, as stored.
struct Stored {
    // Byte 4. Bit 0 is Check1, bit 1 Check2, bit 2 Check3, bit 3 the transmission bit shared by
    // Check4 and Check12, and bit 4 Check6. The cases expect bits 5 to 7, which have no box, to
    // survive a save.
    int sensors = 0;
    // Bytes 6 and 7. 0x0001 selects Option2 (off), 0x0080 is chcIdleCooldown and 0x0100
    // chkEnableAmAirTempOp. The bits between are inverted, a set bit meaning an unchecked box:
    // 0x0002 Check11, 0x0004 Check9, 0x0008 Check10, 0x0010 Check8, 0x0020 Check5, 0x0040 Check7.
    // A word of 0 therefore means idle shutdown on with sleeper mode on, and 0x0160 means on,
    // sleeper mode and fast idle unchecked, ambient option checked.
    int word = 0;
    int warmupSecs = 0;  // 8
    int warningSecs = 5; // 10
    int timerSecs = 60;  // 12
    int warmupTemp = 40; // 14, degrees Celsius + 40
    int load = 0;        // 18
    int ambientMin = 0;  // 42, signed quarter degrees Fahrenheit
    int ambientMax = 0;  // 44
};

// Stores the low byte first. Negative values go in as two's complement: -16 becomes 0xF0, 0xFF.
// The range is not checked, so a value beyond 16 bits loses its upper part.
void putWord(ByteMap& bytes, int offset, int value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The stored bytes, with neighbours no screen field of this screen covers.
ByteMap customerBytes(const Stored& s) {
    // These marker bytes sit next to the screen's own bytes, for example 3 and 5 on both sides of
    // the sensor byte. The tests compare the whole table, so a write that is one byte too wide or
    // at a wrong offset shows up.
    ByteMap b{{3, 0x5A}, {5, 0xA5}, {16, 0x11}, {17, 0x22}, {20, 0x33}, {41, 0x44}, {46, 0x55}};
    b[4] = static_cast<std::uint8_t>(s.sensors);
    putWord(b, 6, s.word);
    putWord(b, 8, s.warmupSecs);
    putWord(b, 10, s.warningSecs);
    putWord(b, 12, s.timerSecs);
    putWord(b, 14, s.warmupTemp);
    putWord(b, 18, s.load);
    putWord(b, 42, s.ambientMin);
    putWord(b, 44, s.ambientMax);
    return b;
}

// One simulated truck as the screen sees it: both software identities, the option bytes and the
// unit system. The step is the pair of digits after "7QZ3" in vecuId, so "7QZ341B03" is step 41
// and "7QZ312A01" step 12.
struct Truck {
    // Every argument has a default, so setTruck({}) gives a step 41 truck without options in
    // English units. The constructor is not explicit, which lets the case tables write a truck as
    // a braced list.
    Truck(const char* vecu = "7QZ341B03", const char* eecu = "334A*X*386*100*2300",
          ByteMap optionBytes = {}, ByteMap engineOptionBytes = {}, bool metricUnits = false)
        : vecuId(vecu), eecuId(eecu), options(std::move(optionBytes)),
          engineOptions(std::move(engineOptionBytes)), metric(metricUnits) {}
    // Both identities are kept as bare pointers, so they have to outlive the object; string
    // literals do.
    const char* vecuId; // the step
    const char* eecuId;
    ByteMap options;
    ByteMap engineOptions; // engine table 5
    bool metric;
};

// A test calls setTruck, then setCustomerData, then openShutdown, because the screen takes its
// values from the tables while it loads. It leaves with leaveWith or a save and can then call
// expectLeft. The fixture's menu, window and msgBoxes carry over between the cases of one test, so
// loops renew them by hand.
class ShutdownScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        Bytes fleet(64, 7);
        fleet[FleetTripByte] = 1;
        side(142)->addTable(FleetDataTable, fleet, 244);
    }

    // Sets everything that distinguishes one case from the next, including the defaults, so that
    // nothing of the previous case remains. The engine table starts from zeroes on each call and
    // has 700 bytes, so the offsets in engineOptions must stay below that; the highest used here
    // is 616.
    void setTruck(const Truck& t) {
        setVecuId(t.vecuId);
        setEecuId(t.eecuId);
        setOptionBytes(t.options);
        Bytes engine(700, 0);
        for (const auto& [offset, value] : t.engineOptions)
            engine[static_cast<std::size_t>(offset)] = value;
        side(128)->addTable(EngineOptionTable, engine);
        platform::Registry store;
        // Units is written in both cases and not only for metric, since the setting would
        // otherwise carry over from a metric case to the English one after it.
        store.setString(kerneltest::CommonStoreKey, "Units", t.metric ? "Metric" : "English");
    }

    // Opens the screen with the engine identification's timer made fast.
    qwl3::Shutdown* openShutdown(const std::function<void()>& beforeLoading = {}) {
        return openScreen<qwl3::Shutdown>("cmdShutdown", [this, beforeLoading] {
            // The screen already exists under window when this hook runs. The 20 ms interval is
            // set before the caller's own hook, so a silent engine or a planted fault is met with
            // the short timer as well.
            if (auto* s = window->findChild<qwl3::Shutdown*>())
                s->engineIdentification()->pid_timer()->setInterval(20);
            if (beforeLoading)
                beforeLoading();
        });
    }

    // The three lookups go by object name and widget class together. A name that does not exist,
    // or belongs to another class, gives a null pointer, and most callers use the result directly,
    // so the names must match the screen's exactly.
    static QCheckBox* check(qwl3::Shutdown* s, const char* name) {
        return s->findChild<QCheckBox*>(name);
    }
    static QLineEdit* box(qwl3::Shutdown* s, const char* name) {
        return s->findChild<QLineEdit*>(name);
    }
    static QRadioButton* option(qwl3::Shutdown* s, const char* name) {
        return s->findChild<QRadioButton*>(name);
    }
    // Visibility is asked relative to PictureContent, so the answer does not depend on whether the
    // window itself is on the screen. A name without a widget counts as not shown.
    static bool shown(qwl3::Shutdown* s, const char* name) {
        auto* w = s->findChild<QWidget*>(name);
        return w && w->isVisibleTo(s->PictureContent());
    }
    // isEnabled also takes the parents into account: a box inside a disabled group reports
    // disabled even if nobody disabled the box itself.
    static bool enabled(qwl3::Shutdown* s, const char* name) {
        auto* w = s->findChild<QWidget*>(name);
        return w && w->isEnabled();
    }

    // Builds a complete customer table with 0 at every offset not listed. Comparing it with ram()
    // or eeprom() thus checks the bytes that must stay alone as well as those that were written.
    Bytes image(const ByteMap& bytes) {
        Bytes b(CustomerTableSize, 0);
        for (const auto& [offset, value] : bytes)
            b[static_cast<std::size_t>(offset)] = value;
        return b;
    }

    Bytes fleetRam() { return side(142)->ramImage(FleetDataTable).value_or(Bytes{}); }

    // The received messages are cleared just before the key press, so that expectLeft sees only
    // what leaving the screen sent. The QPointer turns null when the screen is deleted, which is
    // how waitGone can tell that it closed. A failed ASSERT returns from this helper only; the
    // calling test goes on.
    void leaveWith(qwl3::Shutdown* screen, QWidget* target, Qt::Key key) {
        QPointer<QWidget> watch(screen);
        truck().clearReceived();
        QTest::keyClick(target, key);
        ASSERT_TRUE(waitGone(watch));
    }

    // Reset once, link closed, the menu back, the fleet data byte as it was.
    void expectLeft() {
        // First waits until enough messages have arrived, then compares the whole list, so an
        // additional or repeated reset fails too. The received messages must have been cleared
        // before the screen was left.
        EXPECT_TRUE(waitForSessionMessages(LeavingMessages.size()));
        EXPECT_EQ(sessionMessages(), LeavingMessages) << "reset once";
        EXPECT_FALSE(session::sessionState().PortOpen);
        EXPECT_TRUE(menu->vehicleMenu()->isVisible());
        EXPECT_EQ(fleetRam()[FleetTripByte], 1) << "fleet data byte restored";
    }
};

TEST_F(ShutdownScreen, ShowsTheStoredValuesByStepOptionsEngineAndUnits) {
    struct Expect {
        // Complete list: a button of the boxes table that is not named here must be unchecked. The
        // hidden and disabled lists are one-sided, and a widget they do not name is not looked at.
        std::vector<const char*> checked;
        std::vector<const char*> hidden;
        std::vector<const char*> disabled;
        // The keys are pointers and are ordered by address, not by spelling. The map is only
        // walked through; a lookup by name would not be reliable.
        std::map<const char*, const char*> texts;
        // Whether idle shutdown is on. It is compared with the enabled state of Frame2 and Text4,
        // which turn grey when the off option is stored.
        bool on = true;
    };
    struct Case {
        const char* name;
        Truck truck;
        Stored stored;
        Expect expect;
    };
    // In the first case 90 s of warm-up show as 1.5 minutes and 300 s of timer as 5. A stored
    // temperature of 60 is 20 degrees Celsius, shown as 68 F. The ambient limits 128 and 360 are
    // quarter degrees, 32 and 90 F. In the metric case -40 is -10 F, which is -23.3 and shows as
    // -23 C. The transmission bit appears in Check12 or in Check4, never in both, depending on the
    // option bytes and the step.
    const Case cases[] = {
        {"step 41, Allison, exhaust sensor, later engine: everything shown",
         {"7QZ341B03", "334A*X*386*100*2300", {{9, 1}, {10, 1}, {14, 2}}},
         {0xFF, 0x01A0 | 0x8000, 90, 30, 300, 60, 50, 128, 360},
         {{"Check1", "Check2", "Check3", "Check4", "Check6", "Option1", "Check11", "Check9",
           "Check8", "Check10", "Check7", "chcIdleCooldown", "chkEnableAmAirTempOp"},
          {},
          {"Check12"},
          {{"Text2", "1.5"},
           {"Text5", "30"},
           {"Text1", "5"},
           {"Text3", "68"},
           {"Text4", "50"},
           {"txtMinAmAirTemp", "32"},
           {"txtMaxAmAirTemp", "90"}}}},
        {"step 41, metric: Celsius shown, stored negative maximum",
         {"7QZ341B03", "334A*X*386*100*2300", {{10, 2}}, {}, true},
         {0x08, 0x0100 | 0x001E, 0, 300, 600, 60, 0, -16, -40},
         {{"Check12", "Check5", "Check7", "Option1", "chkEnableAmAirTempOp"},
          {},
          {"Check4", "Check6", "chkEnableAmAirTempOp", "txtMinAmAirTemp", "lblMaxTemp"},
          {{"Text3", "20"},
           {"Text1", "10"},
           {"Text2", "0"},
           {"txtMinAmAirTemp", "-20"},
           {"txtMaxAmAirTemp", "-23"}}}},
        {"step 12: no transmission temperature, sleeper, cooldown or ambient row",
         {"7QZ312A01", "334A*X*386*100*2300", {{9, 1}, {10, 6}, {14, 2}}},
         {0x0F, 0x0001 | 0x01E0, 0, 5, 60, 0, 0, 0, 0},
         {{"Check1", "Check2", "Check3", "Check4", "Option2", "Check11", "Check9", "Check8",
           "Check10"},
          {"Check12", "Check5", "Check7", "frmIdleCooldown", "chkEnableAmAirTempOp",
           "txtMinAmAirTemp", "lblMinTemp"},
          {"Check6", "Frame2", "Check11", "Text1", "Text5", "Label4"},
          {{"Text3", "-40"}},
          false}},
        {"step 20, engine type 4: cooldown, no ambient row",
         {"7QZ320A01", "38P2*A*386*100*2300", {{10, 2}}},
         {0x00, 0x007E, 0, 5, 60, 40, 0, 0, 0},
         {{"Option1"},
          {"chkEnableAmAirTempOp", "txtMaxAmAirTemp"},
          {"Check4", "Check6"},
          {{"Text3", "32"}}}},
        {"step 28, engine type 5 with the option byte set",
         {"7QZ328A01", "317*", {}, {{616, 1}}},
         {0x00, 0x0120, 0, 5, 60, 40, 0, -20, 500},
         {{"Option1", "Check11", "Check9", "Check8", "Check10", "Check7", "chkEnableAmAirTempOp"},
          {},
          {},
          {{"txtMinAmAirTemp", "-5"}, {"txtMaxAmAirTemp", "125"}}}},
        {"step 41, engine type 7 without the option byte",
         {"7QZ341B03", "326A*X", {}, {{196, 0}, {616, 1}}},
         {0x00, 0x0100, 0, 5, 60, 40, 0, 0, 0},
         {{"Option1", "Check11", "Check9", "Check8", "Check10", "Check5", "Check7"},
          {"chkEnableAmAirTempOp"},
          {},
          {}}},
        {"step 76, UltraShift: the auto transmission box takes the bit",
         {"7QZ376A01", "334A*X*386*100*2300", {{10, 2}, {87, 1}}},
         {0x08, 0x0000, 0, 5, 60, 40, 0, 0, 0},
         {{"Check4", "Option1", "Check11", "Check9", "Check8", "Check10", "Check5", "Check7"},
          {},
          {"Check12"},
          {}}},
        {"step 76, Liberant without transmission temperature source 2",
         {"7QZ376A01", "334A*X*386*100*2300", {{9, 1}, {10, 1}, {86, 1}}},
         {0x08, 0x0000, 0, 5, 60, 40, 0, 0, 0},
         {{"Check4", "Option1", "Check11", "Check9", "Check8", "Check10", "Check5", "Check7"},
          {},
          {"Check12"},
          {}}},
    };
    // All sixteen buttons are checked in every case, so a box that picks up a neighbour's bit is
    // noticed even where the case does not mention it.
    const std::vector<const char*> boxes{
        "Check1",          "Check2",  "Check3",  "Check4",
        "Check12",         "Check6",  "Check11", "Check9",
        "Check8",          "Check10", "Check5",  "Check7",
        "chcIdleCooldown", "Option1", "Option2", "chkEnableAmAirTempOp"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The menu is let go before the window is replaced. The new window is empty, so the search
        // by type in openShutdown cannot come upon the screen of the case before.
        menu = nullptr;
        window = std::make_unique<QWidget>();
        setTruck(c.truck);
        setCustomerData(customerBytes(c.stored));
        // Taken after the case's data went in, as the reference for Cancel: opening and leaving
        // the screen must not alter a byte.
        const Bytes before = ram();
        qwl3::Shutdown* screen = openShutdown();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        EXPECT_EQ(screen->windowTitle(), "Customer Data Shutdown Options");
        for (const char* name : boxes) {
            // The names are compared as strings, because two const char pointers with the same
            // text need not be equal.
            const bool expected = std::find_if(c.expect.checked.begin(), c.expect.checked.end(),
                                               [name](const char* n) {
                                                   return std::string(n) == name;
                                               }) != c.expect.checked.end();
            auto* button = screen->findChild<QAbstractButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->isChecked(), expected) << name;
        }
        for (const char* name : c.expect.hidden)
            EXPECT_FALSE(shown(screen, name)) << name;
        for (const char* name : c.expect.disabled)
            EXPECT_FALSE(enabled(screen, name)) << name;
        for (const auto& [name, text] : c.expect.texts)
            EXPECT_EQ(box(screen, name)->text(), text) << name;
        EXPECT_EQ(enabled(screen, "Frame2"), c.expect.on);
        EXPECT_EQ(enabled(screen, "Text4"), c.expect.on);
        // The character is U+00BA, the ordinal indicator, and not the degree sign U+00B0 that
        // looks almost the same. The comparison is exact, so the two cannot be swapped.
        const QString unit = c.truck.metric ? QStringLiteral("\u00BAC") : QStringLiteral("\u00BAF");
        EXPECT_EQ(screen->findChild<QLabel*>("Text3Unit")->text(), unit);
        EXPECT_EQ(screen->findChild<QLabel*>("lblMinTemp")->text(), unit);
        EXPECT_EQ(screen->findChild<QLabel*>("Text1Unit")->text(), "mins");
        EXPECT_EQ(screen->findChild<QLabel*>("Text5Unit")->text(), "secs");
        leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
        expectLeft();
        EXPECT_EQ(ram(), before) << "nothing written by Cancel";
        // Message boxes add up in msgBoxes; new ones are put in place so that the next case starts
        // without shown boxes.
        freshMsgBoxes();
    }
}

TEST_F(ShutdownScreen, ClickRules) {
    setTruck({});
    // 0x0100 has the ambient bit set and 0x0020 clear, so sleeper mode and the ambient option are
    // both on, a pair the click rules do not let the user produce. The screen shows it as stored
    // and only holds the ambient controls disabled.
    setCustomerData(customerBytes({0, 0x0100, 0, 5, 60, 40, 0, 40, 200}));
    qwl3::Shutdown* screen = openShutdown();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(check(screen, "chkEnableAmAirTempOp")->isChecked());
    ASSERT_TRUE(check(screen, "Check5")->isChecked());
    EXPECT_FALSE(enabled(screen, "chkEnableAmAirTempOp")) << "sleeper mode on";
    EXPECT_FALSE(enabled(screen, "txtMinAmAirTemp"));

    // Sleeper mode cleared: the fast idle box and the ambient option are offered.
    check(screen, "Check5")->click();
    EXPECT_TRUE(enabled(screen, "Check7"));
    EXPECT_TRUE(enabled(screen, "chkEnableAmAirTempOp"));
    EXPECT_TRUE(enabled(screen, "txtMinAmAirTemp"));
    EXPECT_TRUE(enabled(screen, "lblMaxTemp"));
    // The first click switches the option off and has to disable the limits together with their
    // captions. The second switches it on again, so that the following step can show sleeper mode
    // clearing it.
    check(screen, "chkEnableAmAirTempOp")->click();
    EXPECT_FALSE(enabled(screen, "txtMaxAmAirTemp"));
    EXPECT_FALSE(enabled(screen, "lblMaxAmAirTempCaption"));
    check(screen, "chkEnableAmAirTempOp")->click();
    // setChecked changes the box without a click, so the handler for a click is not what runs
    // here. Fast idle must start out unchecked, or the check after the next click would prove
    // nothing.
    check(screen, "Check7")->setChecked(false);

    // Sleeper mode set again: fast idle checked and held, the ambient option cleared.
    check(screen, "Check5")->click();
    EXPECT_TRUE(check(screen, "Check7")->isChecked());
    EXPECT_FALSE(enabled(screen, "Check7"));
    EXPECT_FALSE(check(screen, "chkEnableAmAirTempOp")->isChecked());
    EXPECT_FALSE(enabled(screen, "chkEnableAmAirTempOp"));

    // Off disables the options; On gives them back.
    option(screen, "Option2")->click();
    EXPECT_FALSE(option(screen, "Option1")->isChecked());
    for (const char* name : {"Frame2", "Check11", "Check5", "Check7", "Text1", "Text3", "Label5",
                             "Text3Unit", "chkEnableAmAirTempOp"})
        EXPECT_FALSE(enabled(screen, name)) << name;
    EXPECT_TRUE(enabled(screen, "Check1")) << "the sensors stay";
    option(screen, "Option1")->click();
    for (const char* name : {"Frame2", "Check11", "Check5", "Text1", "Label5"})
        EXPECT_TRUE(enabled(screen, name)) << name;
    // Sleeper mode is still checked from the step before. Switching idle shutdown on again must
    // not simply enable everything, as fast idle stays held while sleeper mode is on.
    EXPECT_FALSE(enabled(screen, "Check7"));
}

TEST_F(ShutdownScreen, KeysAndClamps) {
    struct Case {
        const char* name;
        // The Celsius bounds in the cases are the Fahrenheit ones rounded to whole degrees: 0 F is
        // -17.8 and gives -18, 255 F is 123.9 and gives 124, -5 F is -20.6 and gives -21, 125 F is
        // 51.7 and gives 52.
        bool metric;
        const char* box;
        const char* typed;   // into the selected box
        const char* shown;   // after typing
        const char* clamped; // after losing the focus
        // One beep for each refused key. Typing "1x2345" into the timer refuses the x, and then
        // the 4 and the 5 because three digits are already there, so 3. Clamping on leaving the
        // box is not counted.
        int beeps;
    };
    // The order matters, since consecutive cases with the same units share one open screen. The
    // second case leaves the timer at 1 minute, which is why the warning time 12345 is later cut
    // to 60 and not to the 600 s of the stored timer.
    const Case cases[] = {
        {"timer: digits only, three", false, "Text1", "1x2345", "123", "123", 3},
        {"timer: 0 becomes 1", false, "Text1", "0", "0", "1", 0},
        {"warm-up timer: empty stays empty", false, "Text2", "", "", "", 0},
        {"warm-up timer above", false, "Text2", "999", "999", "999", 0},
        {"load above 100", false, "Text4", "250", "250", "100", 0},
        {"load: no sign", false, "Text4", "-5", "5", "5", 1},
        {"warning time: five digits, at most the timer", false, "Text5", "123456", "12345", "60",
         1},
        {"warning time below 5", false, "Text5", "2", "2", "5", 0},
        {"warm-up temperature below 0 F", false, "Text3", "-5", "-5", "0", 0},
        {"warm-up temperature above 255 F", false, "Text3", "300", "300", "255", 0},
        {"warm-up temperature: a sign only in front", false, "Text3", "1-2", "12", "12", 1},
        {"warm-up temperature: a sign alone", false, "Text3", "-", "-", "0", 0},
        {"warm-up temperature below -18 C", true, "Text3", "-30", "-30", "-18", 0},
        {"warm-up temperature above 124 C", true, "Text3", "130", "130", "124", 0},
        {"ambient minimum -5 to 80 F", false, "txtMinAmAirTemp", "-9", "-9", "-5", 0},
        {"ambient minimum above", false, "txtMinAmAirTemp", "81", "81", "80", 0},
        {"ambient maximum 0 to 125 F", false, "txtMaxAmAirTemp", "-3", "-3", "0", 0},
        {"ambient minimum -21 C typed", true, "txtMinAmAirTemp", "-21", "-21", "-21", 0},
        {"ambient minimum below -21 C", true, "txtMinAmAirTemp", "-25", "-25", "-21", 0},
        {"ambient maximum: negative Celsius typed", true, "txtMaxAmAirTemp", "-10", "-10", "-10",
         0},
        {"ambient maximum below -18 C", true, "txtMaxAmAirTemp", "-20", "-20", "-18", 0},
        {"ambient maximum above 52 C", true, "txtMaxAmAirTemp", "60", "60", "52", 0},
        {"ambient maximum empty", true, "txtMaxAmAirTemp", "", "", "0", 0},
        {"ambient: bounded length", false, "txtMaxAmAirTemp", "12345", "1234", "125", 1},
    };
    // Empty until a screen is open. An empty optional differs from both true and false, so the
    // first case opens a screen, and later ones do so only when the units change.
    std::optional<bool> openMetric;
    qwl3::Shutdown* screen = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (openMetric != c.metric) {
            if (screen) {
                leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
                menu = nullptr;
                window = std::make_unique<QWidget>();
            }
            Truck t;
            t.metric = c.metric;
            setTruck(t);
            // Idle shutdown on, sleeper mode off, the ambient option on: every box enabled.
            setCustomerData(customerBytes({0, 0x0160, 0, 30, 600, 60, 0, 0, 0}));
            screen = openShutdown();
            ASSERT_NE(screen, nullptr);
            openMetric = c.metric;
        }
        QLineEdit* edit = box(screen, c.box);
        ASSERT_TRUE(edit->isEnabled());
        // With the whole text selected, the first accepted key replaces the old value, so "shown"
        // is only what was typed.
        edit->setFocus();
        edit->selectAll();
        // Created for each case after the focus has moved, so that it counts the beeps of this
        // case's typing alone.
        platform::BeepCounter beeps;
        QTest::keyClicks(edit, c.typed);
        // keyClicks with an empty string sends no key at all, and the old value would remain.
        // Delete removes the selection instead.
        if (std::string(c.typed).empty())
            QTest::keyClick(edit, Qt::Key_Delete);
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(beeps.count(), c.beeps);
        // Moving the focus away is what applies the range; until then the box keeps an
        // out-of-range value, as the comparison with "shown" just confirmed.
        screen->cmdCancel()->setFocus();
        EXPECT_EQ(edit->text(), c.clamped);
    }
    ASSERT_NE(screen, nullptr);

    // The warning time follows the timer: 300 s are more than one minute.
    box(screen, "Text5")->setText("300");
    // The last case left an English screen open whose timer still holds the stored 10 minutes.
    // Lowering it to 1 must pull the other box from 300 down to 60 although the focus never
    // entered that box.
    typeInto(box(screen, "Text1"), "1");
    screen->cmdCancel()->setFocus();
    EXPECT_EQ(box(screen, "Text5")->text(), "60");
    // The event is sent directly, so the help line is rebuilt without a real focus change. Its
    // upper bound follows the timer now in the box, 1 minute or 60 s, and not the stored 600 s.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(box(screen, "Text5"), &focus);
    EXPECT_EQ(screen->SSPanel1()->text(), "The valid range for this parameter is 5 to 60 secs.");
    leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
}

TEST_F(ShutdownScreen, SaveWritesExactlyTheScreensBytes) {
    struct Case {
        const char* name;
        Truck truck;
        Stored stored;
        // Changes the open screen just before the save. Most edits use setText, which raises no
        // focus change, so the values reach Save/Exit without having been clamped on leaving a
        // box.
        std::function<void(qwl3::Shutdown*)> edit;
        Stored written;
    };
    // Shared starting point: Check1 and Check3 set with the three upper sensor bits, idle shutdown
    // on, Check11 and sleeper mode unchecked, ambient option on. The boxes show 2 minutes of
    // warm-up, 30 s of warning, a 10 minute timer, 68 F, 50 percent and limits of -4 and 90 F.
    const Stored full{0xE5, 0x8000 | 0x0122, 120, 30, 600, 60, 50, -16, 360};
    // Two different rules for bits without an offered box: in the sensor byte they are kept as
    // read, so 0x18 with Check1 added becomes 0x19, while in the word they are written 0, so
    // 0x81E2 at step 12 becomes 0x0002. Numbers nobody edited go back unchanged even when out of
    // range, such as the limits 999 and -999.
    const Case cases[] = {
        {"unchanged: every value as read, unknown codes kept, the word's spare bits written 0",
         {"7QZ341B03", "334A*X*386*100*2300", {{9, 1}, {10, 1}, {14, 2}}},
         {0xFF, 0xFE3F, 90, 50, 61, 61, 99, 999, -999},
         [](qwl3::Shutdown*) {},
         {0xFF, 0x003F, 90, 50, 61, 61, 99, 999, -999}},
        {"unchanged at step 12: the bits of settings not offered written 0",
         {"7QZ312A01", "334A*X*386*100*2300"},
         {0x00, 0x81E2, 0, 5, 60, 40, 0, 4, 8},
         [](qwl3::Shutdown*) {},
         {0x00, 0x0002, 0, 5, 60, 40, 0, 4, 8}},
        {"unchanged, engine without the ambient option: its bit written 0",
         {"7QZ341B03", "326A*X", {}, {{196, 0}}},
         {0x00, 0x0104, 0, 5, 60, 40, 0, 0, 0},
         [](qwl3::Shutdown*) {},
         {0x00, 0x0004, 0, 5, 60, 40, 0, 0, 0}},
        {"edits in English units",
         {"7QZ341B03", "334A*X*386*100*2300", {{9, 1}, {10, 1}, {14, 2}}},
         full,
         [](qwl3::Shutdown* s) {
             // The three sensor clicks take 0xE5 to 0xE4, then 0xEC, then 0xFC; bits 5 to 7 stay
             // set throughout.
             check(s, "Check1")->click();  // bit 0 cleared
             check(s, "Check4")->click();  // bit 3 set
             check(s, "Check6")->click();  // bit 4 set
             // Check11 starts unchecked because its bit is set in 0x8122. The click checks it and
             // so clears the bit, while the click on Check8 unchecks that box and sets its bit.
             // With the cooldown bit added and the spare 0x8000 dropped, the word is 0x01B0.
             check(s, "Check11")->click(); // 0x0002 cleared
             check(s, "Check8")->click();  // 0x0010 set
             check(s, "chcIdleCooldown")->click();
             box(s, "Text1")->setText("20");
             box(s, "Text2")->setText("3");
             // 212 F is 100 degrees Celsius, stored as 140. The minutes are stored as seconds, 20
             // as 1200 and 3 as 180, and the limits -5 and 80 F as -20 and 320 quarter degrees.
             box(s, "Text3")->setText("212");
             box(s, "Text4")->setText("75");
             box(s, "Text5")->setText("45");
             box(s, "txtMinAmAirTemp")->setText("-5");
             box(s, "txtMaxAmAirTemp")->setText("80");
         },
         {0xFC, 0x0010 | 0x0020 | 0x0080 | 0x0100, 180, 45, 1200, 140, 75, -20, 320}},
        {"metric: negative limits stored in quarter degrees Fahrenheit",
         {"7QZ341B03", "334A*X*386*100*2300", {}, {}, true},
         full,
         [](qwl3::Shutdown* s) {
             // -18 C is stored as 22 after adding 40. The limits go through Fahrenheit: -20 C is
             // -4 F and gives -16, -10 C is 14 F and gives 56.
             box(s, "Text3")->setText("-18");
             box(s, "txtMinAmAirTemp")->setText("-20");
             box(s, "txtMaxAmAirTemp")->setText("-10");
         },
         {0xE5, 0x0122, 120, 30, 600, 22, 50, -16, 56}},
        {"off: only the off and cooldown bits, the limits not written",
         {"7QZ341B03", "334A*X*386*100*2300"},
         full,
         [](qwl3::Shutdown* s) {
             // With idle shutdown off the word is reduced to 0x0001 and the cooldown bit 0x0080.
             // The minimum typed afterwards is dropped, and the stored -16 stays.
             option(s, "Option2")->click();
             check(s, "chcIdleCooldown")->click();
             box(s, "txtMinAmAirTemp")->setText("0");
         },
         {0xE5, 0x0001 | 0x0080, 120, 30, 600, 60, 50, -16, 360}},
        {"sleeper mode checked: the option bit cleared, the limits not written",
         {"7QZ341B03", "334A*X*386*100*2300"},
         full,
         [](qwl3::Shutdown* s) {
             box(s, "txtMaxAmAirTemp")->setText("100");
             // Checking sleeper mode clears the ambient option, so the maximum of 100 typed before
             // is dropped and 360 stays. The word loses 0x0020 and 0x0100, which leaves only the
             // bit of the unchecked Check11.
             check(s, "Check5")->click();
         },
         {0xE5, 0x0002, 120, 30, 600, 60, 50, -16, 360}},
        {"transmission temperature: the bit follows Check12 while Check4 is off",
         {"7QZ341B03", "334A*X*386*100*2300", {{10, 2}}},
         {0x00, 0x0000, 0, 5, 60, 40, 0, 0, 0},
         [](qwl3::Shutdown* s) { check(s, "Check12")->click(); },
         {0x08, 0x0000, 0, 5, 60, 40, 0, 0, 0}},
        {"transmission temperature cleared with Check12",
         {"7QZ341B03", "334A*X*386*100*2300", {{10, 2}}},
         {0x08, 0x0000, 0, 5, 60, 40, 0, 0, 0},
         [](qwl3::Shutdown* s) { check(s, "Check12")->click(); },
         {0x00, 0x0000, 0, 5, 60, 40, 0, 0, 0}},
        {"step 12: the sleeper, cooldown and ambient bits written 0",
         {"7QZ312A01", "334A*X*386*100*2300"},
         {0x00, 0x01E1, 0, 5, 60, 40, 0, 4, 8},
         [](qwl3::Shutdown* s) {
             // 0x01E1 is stored as off. The click on Option1 clears 0x0001, and unchecking Check9
             // sets 0x0004. The remaining bits 0x01E0 belong to settings step 12 does not offer
             // and are dropped.
             option(s, "Option1")->click();
             check(s, "Check9")->click();
         },
         {0x00, 0x0004, 0, 5, 60, 40, 0, 4, 8}},
        {"timer lowered: the warning time follows at Save/Exit; empty boxes",
         {"7QZ341B03", "334A*X*386*100*2300"},
         {0x00, 0x0000, 60, 300, 600, 40, 20, 0, 0},
         [](qwl3::Shutdown* s) {
             // The focus never leaves a box here, so the save itself has to lower the warning time
             // from 300 to the new 60 s. The emptied boxes are stored as 0.
             box(s, "Text1")->setText("1");
             box(s, "Text2")->clear();
             box(s, "Text4")->clear();
         },
         {0x00, 0x0000, 0, 60, 60, 40, 0, 0, 0}},
        {"a sensor changed: the bits of sensors not offered kept as read",
         {"7QZ341B03", "334A*X*386*100*2300"},
         {0x18, 0x0000, 0, 5, 60, 40, 0, 0, 0},
         [](qwl3::Shutdown* s) { check(s, "Check1")->click(); },
         {0x19, 0x0000, 0, 5, 60, 40, 0, 0, 0}},
        {"an offered transmission box cleared: its bit cleared, the exhaust bit kept",
         {"7QZ341B03", "334A*X*386*100*2300", {{10, 2}}},
         {0x18, 0x0000, 0, 5, 60, 40, 0, 0, 0},
         [](qwl3::Shutdown* s) { check(s, "Check12")->click(); },
         {0x10, 0x0000, 0, 5, 60, 40, 0, 0, 0}},
        {"engine without the ambient option: its bit written 0",
         {"7QZ341B03", "326A*X", {}, {{196, 0}}},
         {0x00, 0x0100, 0, 5, 60, 40, 0, 0, 0},
         [](qwl3::Shutdown* s) { check(s, "Check11")->click(); },
         {0x00, 0x0002, 0, 5, 60, 40, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu = nullptr;
        window = std::make_unique<QWidget>();
        setTruck(c.truck);
        setCustomerData(customerBytes(c.stored));
        qwl3::Shutdown* screen = openShutdown();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        c.edit(screen);
        answer(MsgBoxResult::Yes);
        truck().clearReceived();
        const std::size_t savesBefore = side(142)->saves().size();
        // Set back to 0 so that the 2 expected after the save can only come from this save.
        session::sessionState().ProgDataType = 0;
        QPointer<QWidget> watch(screen);
        QTest::keyClick(screen->cmdSaveExit(), Qt::Key_Return);
        ASSERT_TRUE(waitGone(watch));
        ASSERT_EQ(msgBoxes->shown().size(), 1u);
        EXPECT_EQ(msgBoxes->shown()[0].text,
                  "You are about to save changes made in Shutdown Options.  Are you sure you "
                  "wish to continue?");
        // The markers from customerBytes are part of the expected table, so a correct value in the
        // right field is not enough: the bytes between the fields must be unchanged as well. RAM
        // and EEPROM are compared separately because the written values must also have been
        // committed.
        const Bytes expected = image(customerBytes(c.written));
        EXPECT_EQ(ram(), expected);
        EXPECT_EQ(eeprom(), expected);
        EXPECT_EQ(session::sessionState().ProgDataType, 2) << "history recorded";
        EXPECT_GT(side(142)->saves().size(), savesBefore);
        expectLeft();
        freshMsgBoxes();
    }
}

TEST_F(ShutdownScreen, NoAtTheConfirmationWritesNothing) {
    setTruck({});
    setCustomerData(customerBytes({0x01, 0x0000, 0, 5, 60, 40, 0, 0, 0}));
    const Bytes before = ram();
    qwl3::Shutdown* screen = openShutdown();
    ASSERT_NE(screen, nullptr);
    check(screen, "Check2")->click();
    box(screen, "Text1")->setText("30");
    answer(MsgBoxResult::No);
    // F9 on an option box asks for the confirmation directly, without the focus having to reach
    // Save/Exit first.
    QTest::keyClick(check(screen, "Check2"), Qt::Key_F9);
    EXPECT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(screen->state(), State::Editing);
    // After No the focus is on Cancel while the edits remain on the screen. focusWidget names the
    // child that holds the focus within the window, whether or not the window is the active one.
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    EXPECT_TRUE(check(screen, "Check2")->isChecked());
    EXPECT_EQ(box(screen, "Text1")->text(), "30");
    EXPECT_EQ(ram(), before);
    // F9 does nothing on the boxes without it.
    QTest::keyClick(check(screen, "chcIdleCooldown"), Qt::Key_F9);
    // Still one box in total. The only prepared answer was used by the first F9.
    EXPECT_EQ(msgBoxes->shown().size(), 1u);
    leaveWith(screen, screen->cmdCancel(), Qt::Key_Return);
    expectLeft();
    EXPECT_EQ(ram(), before);
}

TEST_F(ShutdownScreen, AmbientMinimumAboveMaximumIsRefusedAtSave) {
    setTruck({});
    setCustomerData(customerBytes({0, 0x0160, 0, 30, 600, 60, 0, 40, 200}));
    const Bytes before = ram();
    qwl3::Shutdown* screen = openShutdown();
    ASSERT_NE(screen, nullptr);
    // Both values are within their own ranges, so only their order can be refused. setText and the
    // direct call of cmdSaveExit_Click avoid any focus change on the way.
    box(screen, "txtMinAmAirTemp")->setText("70");
    box(screen, "txtMaxAmAirTemp")->setText("20");
    screen->cmdSaveExit_Click();
    // A single box means that the order is checked before the question whether to save, and that
    // the question is not asked after a refusal.
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text, "Minimum Ambient Air Temperature must not be higher "
                                         "than Maximum Ambient Air Temperature.");
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(ram(), before);
    // Unchecked, the limits are not written and not checked.
    check(screen, "chkEnableAmAirTempOp")->click();
    answer(MsgBoxResult::Yes);
    QPointer<QWidget> watch(screen);
    truck().clearReceived();
    screen->cmdSaveExit_Click();
    ASSERT_TRUE(waitGone(watch));
    // The word is stored low byte first, so 0x0160 is 0x60 at offset 6 and 0x01 at offset 7.
    // Removing the ambient bit changes only the second. The limits typed as 70 and 20 must not
    // appear in the table.
    Bytes expected = before;
    expected[7] = 0x00; // 0x0160 without 0x0100
    EXPECT_EQ(ram(), expected);
    expectLeft();
}

TEST_F(ShutdownScreen, WithoutAnIdentifiedEngineOnlyCancelIsOffered) {
    struct Case {
        const char* name;
        // Runs as the hook of openShutdown, after setTruck has put in a good engine identity, and
        // so replaces or silences that identity before the engine is identified.
        std::function<void()> setUp;
        // The boxes expected before the general read failure message. Retry asks the engine once
        // more, so its message comes twice; an unsupported engine gives none of its own.
        std::vector<QString> texts;
    };
    const Case cases[] = {
        {"silent engine, Retry then Cancel",
         [this] {
             controller(128)->setMisbehaviour({.silent = true});
             answer(MsgBoxResult::Retry);
             answer(MsgBoxResult::Cancel);
         },
         {"Failed to extract a valid Kelvor Engine Software ID",
          "Failed to extract a valid Kelvor Engine Software ID"}},
        {"unsupported engine", [this] { setEecuId("999*X*386*100*2300"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu = nullptr;
        window = std::make_unique<QWidget>();
        setTruck({});
        setCustomerData(customerBytes({0x01, 0x0000, 0, 5, 60, 40, 0, 0, 0}));
        const Bytes before = ram();
        // An earlier identification is not used.
        session::sessionState().EecuSoftwareType = 100;
        qwl3::Shutdown* screen = openShutdown(c.setUp);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->state(), State::ReadFailed);
        EXPECT_EQ(session::sessionState().EecuSoftwareType, 0);
        EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
        EXPECT_TRUE(screen->cmdCancel()->isEnabled());
        EXPECT_FALSE(screen->PictureContent()->isVisible());
        std::vector<QString> texts = c.texts;
        texts.push_back("The module data could not be read. Nothing can be saved on this screen; "
                        "press Cancel to return.");
        EXPECT_EQ(boxTexts(), texts);
        const std::size_t shownBefore = msgBoxes->shown().size();
        // F9 must not lead to a save from Cancel either while Save/Exit is disabled.
        QTest::keyClick(screen->cmdCancel(), Qt::Key_F9);
        EXPECT_EQ(msgBoxes->shown().size(), shownBefore) << "no confirmation";
        // The engine answers again before the screen is left, so the silence does not carry over
        // to the next case.
        controller(128)->setMisbehaviour({});
        leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
        expectLeft();
        EXPECT_EQ(ram(), before);
        freshMsgBoxes();
    }
}

TEST_F(ShutdownScreen, AFailedReadAndARefusedWrite) {
    setTruck({});
    setCustomerData(customerBytes({0x01, 0x0000, 0, 5, 60, 40, 0, 0, 0}));
    const Bytes before = ram();
    // Table reads answered: the identity and the fleet data byte; then the option table.
    qwl3::Shutdown* screen = openShutdown([this] {
        side(142)->setFault(sim::Request::tableRead,
                            {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    side(142)->clearFaults();
    leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
    expectLeft();
    EXPECT_EQ(ram(), before);
    freshMsgBoxes();

    // The second write refused: the first stays, nothing after it, no history.
    menu = nullptr;
    window = std::make_unique<QWidget>();
    screen = openShutdown();
    ASSERT_NE(screen, nullptr);
    check(screen, "Check2")->click();
    option(screen, "Option2")->click();
    // The sensor byte is written before the word. The fault lets that one write through and
    // refuses the next.
    side(142)->setFault(sim::Request::tableWrite, {sim::ReplyFault::Kind::refusal, 1, 0, {}, 1, 4});
    session::sessionState().ProgDataType = 0;
    answer(MsgBoxResult::Yes);
    QPointer<QWidget> watch(screen);
    truck().clearReceived();
    screen->cmdSaveExit()->click();
    ASSERT_TRUE(waitGone(watch));
    // The first box is the confirmation, the second reports the refused write. The screen closes
    // all the same.
    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(msgBoxes->shown()[1].title, "Programming Error");
    Bytes expected = before;
    // Check2 added to the stored 0x01. The off bit from Option2 belongs to the word at offset 6,
    // which was not reached, so the rest of the table equals the earlier image.
    expected[4] = 0x03;
    EXPECT_EQ(ram(), expected);
    EXPECT_EQ(eeprom(), expected);
    EXPECT_EQ(session::sessionState().ProgDataType, 0) << "no history";
    expectLeft();
}

TEST_F(ShutdownScreen, AFailedEngineOptionReadOffersOnlyCancel) {
    // For this engine the ambient option depends on byte 616 of the engine table, so the load
    // needs that table. Its very first read is refused, and the screen must then fail as a whole
    // and not treat the option as absent.
    setTruck({"7QZ341B03", "317*", {}, {{616, 1}}});
    setCustomerData(customerBytes({0x01, 0x0100, 0, 5, 60, 40, 0, 0, 0}));
    const Bytes before = ram();
    qwl3::Shutdown* screen = openShutdown([this] {
        side(128)->setFault(sim::Request::tableRead,
                            {sim::ReplyFault::Kind::refusal, 1, 0, {}, 0, -1});
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    EXPECT_FALSE(screen->PictureContent()->isVisible());
    side(128)->clearFaults();
    leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
    expectLeft();
    EXPECT_EQ(ram(), before);
}

TEST_F(ShutdownScreen, HelpTexts) {
    setTruck({});
    // The stored values shape the texts: the timer of 600 s is the upper bound in the help for
    // Text5, and 0x0160 leaves all boxes enabled.
    setCustomerData(customerBytes({0, 0x0160, 0, 30, 600, 60, 0, 0, 0}));
    qwl3::Shutdown* screen = openShutdown();
    ASSERT_NE(screen, nullptr);
    const QString sensor =
        "K-DOR III will use data from this sensor to determine if the engine should be shutdown.";
    struct Case {
        const char* control;
        QEvent::Type event;
        QString text;
        int topic; // 1: left unchanged
    };
    // Texts are compared exactly, small differences included: Text4 has one space before "Monitor"
    // on focus and two when the pointer enters, and the ambient minimum ends with a full stop
    // where the caption of the maximum does not.
    const Case cases[] = {
        {"Check1", QEvent::FocusIn, sensor, 15},
        {"Check2", QEvent::Enter, sensor, 107},
        {"Check12", QEvent::Enter, sensor, 148},
        {"Check6", QEvent::FocusIn, sensor, 57},
        {"chcIdleCooldown", QEvent::Enter,
         "When enabled, K-DOR III allows the engine to idle after key off if Turbocharger is too "
         "hot.",
         208},
        {"chkEnableAmAirTempOp", QEvent::FocusIn,
         "If this parameter is enabled then the minimum and maximum air temperatures may input.",
         220},
        {"chkEnableAmAirTempOp", QEvent::Enter,
         "If this parameter is enabled then the minimum and maximum air temperatures may input.",
         1},
        {"txtMinAmAirTemp", QEvent::FocusIn,
         QStringLiteral("Minimum Ambient Air Temperature must be in range -5 to 80 \u00BAF."), 221},
        {"lblMaxAmAirTempCaption", QEvent::Enter,
         QStringLiteral("Maximum Ambient Air Temperature must be in range 0 to 125 \u00BAF"), 1},
        {"Text3", QEvent::FocusIn,
         QStringLiteral("The valid range for this parameter is 0 to 255 \u00BAF."), 92},
        {"Text4", QEvent::FocusIn,
         "The valid range for this parameter is 0 to 100 %. Monitor in Sendral.", 90},
        {"Text4", QEvent::Enter,
         "The valid range for this parameter is 0 to 100 %.  Monitor in Sendral.", 90},
        {"Text5", QEvent::FocusIn, "The valid range for this parameter is 5 to 600 secs.", 94},
        {"Label8", QEvent::Enter,
         "This is the length of time that the driver will be warned that an idle shutdown is "
         "pending.",
         94},
        {"Label7", QEvent::Enter,
         "Selects whether the idle shutdown feature is active or inactive.", 1},
    };
    // The cases carry names because no screen exists when they are written down; here they are
    // turned into the widgets of the open screen.
    std::vector<HelpCase> help;
    for (const Case& c : cases)
        help.push_back({screen->findChild<QWidget*>(c.control), c.event, c.text, c.topic});
    expectHelp(screen, help);
    // The options buttons leave the line alone; the groups clear it.
    screen->SSPanel1()->setText("kept");
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(option(screen, "Option1"), &focus);
    EXPECT_EQ(screen->SSPanel1()->text(), "kept");
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(screen->findChild<QGroupBox*>("Frame2"), &enter);
    EXPECT_TRUE(screen->SSPanel1()->text().isEmpty());
}

TEST_F(ShutdownScreen, HelpLineFollowsThePointer) {
    setTruck({});
    qwl3::Shutdown* screen = openShutdown();
    ASSERT_NE(screen, nullptr);
    expectHelpOver(
        screen,
        {{check(screen, "Check1"), "K-DOR III will use data from this sensor to determine if the "
                                   "engine should be shutdown."},
         {check(screen, "Check11"), "This parameter is used to control whether the idle shutdown "
                                    "features will function if the PTO is engaged."},
         {screen->findChild<QLabel*>("Label7"),
          "Selects whether the idle shutdown feature is active or inactive."},
         {screen->cmdSaveExit(), "After making the desired changes press here to save and exit."},
         {screen->cmdCancel(), "Return to Customer Data/Vehicle ECU menu"}});
    leaveWith(screen, screen->cmdCancel(), Qt::Key_Escape);
}

TEST_F(ShutdownScreen, TheProgramsMenuOpensIt) {
    // This path does not go through openShutdown, so the identification timer has to be shortened
    // here as well.
    auto* screen = openFromProgram<qwl3::Shutdown>("cmdShutdown", [](qwl3::Shutdown* s) {
        s->engineIdentification()->pid_timer()->setInterval(20);
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::Editing);
    QPointer<QWidget> watch(screen);
    screen->cmdCancel()->click();
    ASSERT_TRUE(waitGone(watch));
    EXPECT_TRUE(programVehicleMenu()->isVisible());
}

} // namespace

namespace {

// Stored ambient limits out of order that nobody touched go back as read, without a word; the
// order is checked once the technician changes a limit.
TEST_F(ShutdownScreen, StoredAmbientLimitsOutOfOrderGoBackAsRead) {
    const Stored stored{.word = 0x0160, .ambientMin = 280, .ambientMax = 80}; // 70 F over 20 F
    setTruck({});
    setCustomerData(customerBytes(stored));
    qwl3::Shutdown* screen = openShutdown();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->state(), State::Editing);
    // Focus enters and leaves both limit boxes without typing. That must not count as a change, or
    // the order check would refuse the save.
    passFocusThroughControls(screen);
    answer(MsgBoxResult::Yes);
    QPointer<QWidget> watch(screen);
    clickSaveExit(screen);
    ASSERT_TRUE(waitGone(watch)) << "the untouched save was refused";
    // Exactly one title: the confirmation came, the warning about the order did not.
    EXPECT_EQ(boxTitles(), std::vector<QString>{"Confirm Save Settings"});
    EXPECT_EQ(eeprom(), image(customerBytes(stored)));

    menu = nullptr;
    window = std::make_unique<QWidget>();
    freshMsgBoxes();
    screen = openShutdown();
    ASSERT_NE(screen, nullptr);
    // Only the maximum is edited, and 30 is still below the stored minimum of 70. One changed
    // limit is enough for the pair to be checked.
    typeInto(box(screen, "txtMaxAmAirTemp"), "30");
    clickSaveExit(screen);
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text, "Minimum Ambient Air Temperature must not be higher "
                                         "than Maximum Ambient Air Temperature.");
    EXPECT_EQ(screen->state(), State::Editing);
}

// Idle shutdown on, the timer 60 minutes, a warning time the timer's limit would cut (65535 s,
// 31 s over one minute's timer of 0.5 min): neither a plain Save/Exit nor a focus pass
// through every control before it applies the limit, which follows an edit of either box.
TEST_F(ShutdownScreen, AWarningTimeAsReadStaysWithoutAnEdit) {
    struct Case {
        const char* name;
        Stored stored;
        bool focusPass;
    };
    // The word is left at 0, which means idle shutdown on. The limit would be the timer in
    // seconds, 3600 in the first two cases and 30 in the last, so each stored warning time would
    // be cut if the rule ran.
    const Case cases[] = {
        {"65535 s over 60 min, Save/Exit", {.warningSecs = 65535, .timerSecs = 3600}, false},
        {"65535 s over 60 min, focus pass", {.warningSecs = 65535, .timerSecs = 3600}, true},
        {"31 s over 0.5 min, focus pass", {.warningSecs = 31, .timerSecs = 30}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTruck(Truck());
        setCustomerData(customerBytes(c.stored));
        qwl3::Shutdown* screen = openShutdown();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        if (c.focusPass)
            passFocusThroughControls(screen);
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        clickSaveExit(screen);
        ASSERT_TRUE(waitGone(watch));
        EXPECT_EQ(eeprom(), image(customerBytes(c.stored)));
        menu = nullptr;
        window = std::make_unique<QWidget>();
    }
}

// Under a decimal comma the boxes still show and read the point: a timer of 1.5 minutes
// limits an edited warning time to 90 s, and the timer goes back as read.
TEST_F(ShutdownScreen, AFractionalTimerUnderADecimalComma) {
    // The locale must be in force before the screen opens, because both showing and reading the
    // timer are tested under it, and the object has to live until the end of the test.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma";
    Stored stored{.warningSecs = 30, .timerSecs = 90};
    setTruck(Truck());
    setCustomerData(customerBytes(stored));
    qwl3::Shutdown* screen = openShutdown();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(box(screen, "Text1")->text(), "1.5");
    // 120 s exceed the 90 s of the 1.5 minute timer and are cut to 90. Reading the timer as 1
    // would give 60, and reading it as 15 would leave 120, so the result shows that the point was
    // understood.
    typeInto(box(screen, "Text5"), "120");
    answer(MsgBoxResult::Yes);
    QPointer<QWidget> watch(screen);
    clickSaveExit(screen);
    ASSERT_TRUE(waitGone(watch));
    // From here on the struct holds the expected table: only the warning time differs, and the
    // timer must still be 90 s and not a rounded number of minutes.
    stored.warningSecs = 90;
    EXPECT_EQ(eeprom(), image(customerBytes(stored)));
}

} // namespace
