// The controller clock screen against the simulated truck: the running display, the
// setting sequence and what the truck received, and the entry checks.
#include "shell_fixture.h"

#include "form15.h"
#include "truckclock.h"

#include "forms/captionfit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace {

using namespace shelltest;

class ClockScreen : public ShellTruck {
protected:
    void SetUp() override {
        ShellTruck::SetUp();
        setenv("TZ", "America/St_Johns", 1); // a half-hour zone
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
        ShellTruck::TearDown();
    }

    // The clock (251) and date (252) messages the tool sent to every controller.
    std::vector<Bytes> settings() {
        std::vector<Bytes> out;
        for (const Bytes& m : truck().received())
            if (m.size() == 6 && m[0] == 172 && (m[1] == 251 || m[1] == 252) && m[2] == 3)
                out.push_back(m);
        return out;
    }

    void open(qwl3::Form15& form) {
        form.show();
        ASSERT_TRUE(waitUntil([&] { return !form.entry(0)->text().isEmpty(); }));
    }

    void enter(qwl3::Form15& form, const std::array<const char*, 6>& texts) {
        for (int i = 0; i < 6; ++i)
            form.entry(i)->setText(texts[static_cast<std::size_t>(i)]);
    }
};

TEST_F(ClockScreen, SavingSendsTheEnteredLocalTimeAsUtcTwiceEach) {
    connectedShell();
    qwl3::Form15 form;
    open(form);
    // 2030-03-15 22:45:30 in Newfoundland (UTC-2:30 in daylight time) is 2030-03-16 01:15:30 UTC.
    enter(form, {"22", "45", "30", "3", "15", "30"});
    msgBoxes->answer(platform::MsgBoxResult::Yes);
    form.Command1_Click();
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "You are about to save changes made in Module Time.  Are you sure you wish to "
              "continue?");
    const Bytes date{172, 252, 3, static_cast<std::uint8_t>(qwl3::DayCode(16, 1)), 3, 45};
    const Bytes time{172, 251, 3, 30 * 4, 15, 1};
    EXPECT_EQ(settings(), (std::vector<Bytes>{date, date, time, time}));
    EXPECT_TRUE(waitUntil([&] { return !form.isVisible(); })) << "unloads a second later";
    // Link-on at activation, link-off at unloading, to 128, 142 and 171.
    std::vector<kerneltest::SessionMessage> links;
    waitUntil([&] {
        links.clear();
        for (const auto& m : sessionMessages())
            if (m.id == 73)
                links.push_back(m);
        return links.size() >= 6;
    });
    EXPECT_EQ(links, (std::vector<kerneltest::SessionMessage>{{128, 73, 255},
                                                              {142, 73, 255},
                                                              {171, 73, 255},
                                                              {128, 73, 0},
                                                              {142, 73, 0},
                                                              {171, 73, 0}}));
}

TEST_F(ClockScreen, DecliningTheSaveSendsNothing) {
    connectedShell();
    qwl3::Form15 form;
    open(form);
    msgBoxes->answer(platform::MsgBoxResult::No);
    form.Command1_Click();
    EXPECT_TRUE(settings().empty());
    EXPECT_TRUE(form.isVisible());
    form.Command2_Click();
}

TEST_F(ClockScreen, ASaveFromAnyBoxChecksTheMonthAndDayItSends) {
    connectedShell();
    qwl3::Form15 form;
    open(form);
    // February 31st of a leap year, month never left: sent as February 29th.
    enter(form, {"12", "00", "00", "2", "31", "28"});
    msgBoxes->answer(platform::MsgBoxResult::Yes);
    form.Command1_Click();
    EXPECT_EQ(form.entry(4)->text(), "29");
    const auto sent = settings();
    ASSERT_EQ(sent.size(), 4u);
    // 12:00 on 2028-02-29 local is 15:30 UTC the same day (standard time, UTC-3:30).
    EXPECT_EQ(sent[0],
              (Bytes{172, 252, 3, static_cast<std::uint8_t>(qwl3::DayCode(29, 15)), 2, 43}));
    EXPECT_EQ(sent[2], (Bytes{172, 251, 3, 0, 30, 15}));
}

// Two-digit years 70-84 are 1970-1984, which the date byte (years since 1985) cannot carry:
// the save is refused before the confirmation and nothing is sent.
TEST_F(ClockScreen, YearsBefore1985AreRefusedOthersGoOutAsYearsSince1985) {
    connectedShell();
    struct Case {
        const char* year;
        std::optional<std::uint8_t> byte; // nothing: refused
    };
    const Case cases[] = {
        {"69", 84}, {"70", {}}, {"75", {}}, {"84", {}}, {"85", 0}, {"99", 14}, {"00", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        truck().clearReceived();
        qwl3::Form15 form;
        open(form);
        // Noon on 15 June local is 14:30 UTC the same day.
        enter(form, {"12", "00", "00", "6", "15", c.year});
        const std::size_t boxes = msgBoxes->shown().size();
        if (c.byte)
            msgBoxes->answer(platform::MsgBoxResult::Yes);
        form.Command1_Click();
        ASSERT_EQ(msgBoxes->shown().size(), boxes + 1);
        if (!c.byte) {
            EXPECT_EQ(msgBoxes->shown().back().text,
                      "The module cannot be set to a date before 1985.");
            EXPECT_EQ(msgBoxes->shown().back().title, "Invalid Date");
            EXPECT_TRUE(settings().empty());
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.entry(5)->text(), c.year);
            form.Command2_Click();
            continue;
        }
        const auto sent = settings();
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_EQ(sent[0], (Bytes{172, 252, 3, static_cast<std::uint8_t>(qwl3::DayCode(15, 14)), 6,
                                  *c.byte}));
        EXPECT_EQ(sent[1], sent[0]);
        EXPECT_TRUE(waitUntil([&] { return !form.isVisible(); }));
    }
}

// East of Greenwich the first hours of 1985 are still 1984 in UTC.
TEST_F(ClockScreen, AnEntryWhoseUtcDateFallsBefore1985IsRefused) {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    connectedShell();
    qwl3::Form15 form;
    open(form);
    enter(form, {"0", "30", "00", "1", "01", "85"});
    const std::size_t boxes = msgBoxes->shown().size();
    form.Command1_Click();
    ASSERT_EQ(msgBoxes->shown().size(), boxes + 1);
    EXPECT_EQ(msgBoxes->shown().back().title, "Invalid Date");
    EXPECT_TRUE(settings().empty());

    // 09:00 on 1 January 1985 in Tokyo is midnight UTC: year byte 0.
    enter(form, {"9", "00", "00", "1", "01", "85"});
    msgBoxes->answer(platform::MsgBoxResult::Yes);
    form.Command1_Click();
    const auto sent = settings();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], (Bytes{172, 252, 3, 1, 1, 0}));
    EXPECT_EQ(sent[2], (Bytes{172, 251, 3, 0, 0, 0}));
    EXPECT_TRUE(waitUntil([&] { return !form.isVisible(); }));
}

TEST_F(ClockScreen, EntryChecks) {
    connectedShell();
    qwl3::Form15 form;
    open(form);
    form.entry(0)->setText("25");
    EXPECT_EQ(form.entry(0)->text(), "23");
    form.entry(1)->setText("75");
    EXPECT_EQ(form.entry(1)->text(), "59");
    enter(form, {"1", "1", "1", "13", "31", "27"});
    form.CheckMonth();
    EXPECT_EQ(form.entry(3)->text(), "12");
    enter(form, {"1", "1", "1", "4", "31", "27"});
    form.CheckDay();
    EXPECT_EQ(form.entry(4)->text(), "30");
    enter(form, {"1", "1", "1", "2", "30", "27"});
    form.CheckDay();
    EXPECT_EQ(form.entry(4)->text(), "28");
    enter(form, {"1", "1", "1", "1", "1", "70"});
    form.CheckDay();
    EXPECT_EQ(form.entry(4)->text(), "2");
    form.Command2_Click();
}

// An entry that gets the focus holds its whole text selected: the one focused while the
// dialog opened (its text filled after the focus came), by Tab, and by a click.
TEST_F(ClockScreen, EntrySelectsItsWholeTextOnFocus) {
    connectedShell();
    qwl3::Form15 form;
    form.entry(0)->setFocus();
    open(form);
    QApplication::setActiveWindow(&form);
    const auto wholeSelected = [](QLineEdit* box) {
        return !box->text().isEmpty() && box->selectedText() == box->text();
    };
    ASSERT_TRUE(waitUntil([&] { return form.entry(0)->hasFocus(); }));
    ASSERT_TRUE(waitUntil([&] { return wholeSelected(form.entry(0)); }))
        << "selected: " << form.entry(0)->selectedText().toStdString();
    QTest::keyClick(form.entry(0), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return wholeSelected(form.entry(1)); }));
    QLineEdit* day = form.entry(4);
    QTest::mousePress(day, Qt::LeftButton, {}, QPoint(2, day->height() / 2));
    QTest::mouseMove(day, QPoint(4, day->height() / 2));
    QTest::mouseRelease(day, Qt::LeftButton, {}, QPoint(4, day->height() / 2));
    EXPECT_TRUE(day->hasFocus());
    EXPECT_TRUE(waitUntil([&] { return wholeSelected(day); }))
        << "selected: " << day->selectedText().toStdString();
    form.Command2_Click();
}

// Escape in an entry or on OK takes the focus to Cancel; Escape on Cancel leaves the dialog,
// with the link-off to the vehicle controller, and nothing set.
TEST_F(ClockScreen, EscapeLeadsToCancelAndLeavesFromThere) {
    connectedShell();
    qwl3::Form15 form;
    open(form);
    QApplication::setActiveWindow(&form);
    auto* cancel = form.findChild<QPushButton*>("Command2");
    ASSERT_NE(cancel, nullptr);
    for (QWidget* from :
         {static_cast<QWidget*>(form.entry(0)), static_cast<QWidget*>(form.entry(5)),
          static_cast<QWidget*>(form.findChild<QPushButton*>("Command1"))}) {
        SCOPED_TRACE(from->objectName().toStdString());
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Escape);
        EXPECT_TRUE(cancel->hasFocus());
        EXPECT_TRUE(form.isVisible());
    }
    QTest::keyClick(cancel, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(waitUntil([&] {
        const auto sent = sessionMessages();
        return std::find(sent.begin(), sent.end(), kerneltest::SessionMessage{142, 73, 0}) !=
               sent.end();
    })) << "the link-off";
    EXPECT_TRUE(settings().empty());
}

TEST_F(ClockScreen, ShowsTheTruckClockInLocalTimeRunningOn) {
    // 2031-07-01 12:00:00 UTC is 09:30:00 in Newfoundland daylight time.
    controller(142)->setClock(1940673600, false);
    connectedShell();
    qwl3::Form15 form;
    open(form);
    ASSERT_TRUE(waitUntil([&] { return !form.Label8()->text().isEmpty(); }));
    EXPECT_TRUE(form.Label8()->text().startsWith("09:30:0")) << form.Label8()->text().toStdString();
    form.Command2_Click();
}

} // namespace

namespace {

// Every caption of the clock screen, with the running time shown, fits its control.
TEST_F(ClockScreen, CaptionsFit) {
    connectedShell();
    qwl3::Form15 form;
    open(form);
    std::string faults;
    for (const std::string& f : platform::captionFaults(&form))
        faults += f + "\n";
    EXPECT_EQ(faults, "");
}

} // namespace
