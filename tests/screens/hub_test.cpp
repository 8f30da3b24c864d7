// The hub built from a row table, and the screen registry that enables its buttons.
#include "hub_check.h"

#include "screens/hub.h"
#include "screens/registry.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using screens::HubKey;
using screens::HubRow;
using Registry = screens::ScreenRegistry<std::function<int()>>;

constexpr HubRow Rows[] = {
    {.name = "first",
     .caption = "First",
     .place = {120, 120, 1500, 375},
     .help = "The first",
     .topic = 11,
     .command = "One",
     .font = {9, true},
     .key = HubKey::Default},
    {.name = "second",
     .caption = "Second",
     .place = {120, 600, 1500, 375},
     .help = "The second",
     .command = "Two",
     .parent = "Column"},
    {.name = "own",
     .caption = "Own",
     .place = {120, 1080, 1500, 375},
     .help = "Own action",
     .key = HubKey::Cancel},
    {.name = "quiet", .caption = "Quiet", .place = {120, 1560, 1500, 375}},
};

class HubTest : public ::testing::Test {
protected:
    // The hub on a window of 4500 x 3000 twips with a column child at 1800, 0.
    screens::Hub* build(screens::Hub::HelpOn helpOn = screens::Hub::HelpOn::Pointer) {
        window = std::make_unique<QWidget>();
        window->setObjectName("TestHub");
        screens::place(window.get(), {0, 0, 4500, 3000});
        auto* column = new QWidget(window.get());
        column->setObjectName("Column");
        screens::place(column, {1800, 0, 2700, 3000});
        hub = new screens::Hub(
            window.get(), Rows, [this](std::string_view command) { return registry.has(command); },
            helpOn);
        hub->onCommand = [this](const HubRow& row) { commands.push_back(row.name); };
        hub->onHelp = [this](const HubRow& row) { helps.push_back(row.name); };
        return hub;
    }

    QPushButton* button(const char* name) const { return hub->button(name); }

    Registry registry;
    std::unique_ptr<QWidget> window;
    screens::Hub* hub = nullptr;
    std::vector<std::string> commands;
    std::vector<std::string> helps;
};

TEST_F(HubTest, EachRowIsANamedButtonAtItsPlaceInItsParent) {
    build();
    hubtest::expectRowTableHolds(window.get(), Rows);
    EXPECT_EQ(button("first")->font().pointSizeF(), 9);
    EXPECT_TRUE(button("first")->font().bold());
    EXPECT_FALSE(button("own")->testAttribute(Qt::WA_SetFont)) << "a row without a font";
    EXPECT_EQ(hub->defaultButton(), button("first"));
    EXPECT_EQ(hub->cancelButton(), button("own"));
    EXPECT_EQ(hub->button("missing"), nullptr);
    EXPECT_EQ(hub->row("second"), &Rows[1]);
}

TEST_F(HubTest, ACommandButtonIsEnabledExactlyWhileItsScreenIsRegistered) {
    struct Case {
        std::set<std::string> registered;
        bool on;
    };
    const Case cases[] = {{{}, true},
                          {{"One"}, true},
                          {{"One", "Two"}, true},
                          {{"One", "Two"}, false},
                          {{"Two"}, true}};
    for (const Case& c : cases) {
        registry = {};
        for (const std::string& command : c.registered)
            registry.add(command, [] { return 0; });
        build();
        SCOPED_TRACE(testing::Message() << c.registered.size() << " registered, on " << c.on);
        // As built, and after every enabling.
        for (int round = 0; round < 2; ++round) {
            const bool on = round == 0 || c.on;
            EXPECT_EQ(button("first")->isEnabled(), on && c.registered.contains("One"));
            EXPECT_EQ(button("second")->isEnabled(), on && c.registered.contains("Two"));
            EXPECT_EQ(button("own")->isEnabled(), on) << "the hub's own action";
            EXPECT_EQ(button("quiet")->isEnabled(), on);
            hub->setAllEnabled(c.on);
        }
        hub->setAllEnabled(true);
        hub->setEnabled("own", false);
        EXPECT_FALSE(button("own")->isEnabled());
        hub->setEnabled("second", true);
        EXPECT_EQ(button("second")->isEnabled(), c.registered.contains("Two"));
    }
}

TEST_F(HubTest, ARegistrationAfterBuildingCountsAtTheNextEnabling) {
    build();
    EXPECT_FALSE(button("second")->isEnabled());
    registry.add("Two", [] { return 2; });
    EXPECT_FALSE(button("second")->isEnabled()) << "until the hub enables its buttons";
    hub->setAllEnabled(true);
    EXPECT_TRUE(button("second")->isEnabled());
}

TEST_F(HubTest, ClicksOfCommandButtonsRunOnCommandWithTheirRow) {
    registry.add("One", [] { return 1; });
    registry.add("Two", [] { return 2; });
    build();
    button("second")->click();
    button("own")->click();
    button("first")->click();
    EXPECT_EQ(commands, (std::vector<std::string>{"second", "first"}));
    hub->setAllEnabled(false);
    button("first")->click();
    EXPECT_EQ(commands.size(), 2u) << "a disabled button does nothing";
}

TEST_F(HubTest, HelpFollowsThePointerAndWhereAskedTheFocus) {
    for (const auto helpOn :
         {screens::Hub::HelpOn::Pointer, screens::Hub::HelpOn::PointerAndFocus}) {
        build(helpOn);
        helps.clear();
        QEvent enter(QEvent::Enter);
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(button("second"), &enter);
        QApplication::sendEvent(button("own"), &focus);
        QApplication::sendEvent(button("quiet"), &enter);
        QApplication::sendEvent(button("quiet"), &focus);
        if (helpOn == screens::Hub::HelpOn::Pointer)
            EXPECT_EQ(helps, std::vector<std::string>{"second"});
        else
            EXPECT_EQ(helps, (std::vector<std::string>{"second", "own"}));
    }
}

TEST_F(HubTest, RestorePlacesPutsMovedAndHiddenButtonsBack) {
    build();
    window->show();
    button("first")->move(0, 0);
    button("second")->hide();
    hub->restorePlaces();
    EXPECT_EQ(button("first")->geometry(), hubtest::pixels(Rows[0].place));
    EXPECT_TRUE(button("second")->isVisible());
}

TEST(ScreenRegistry, FindsWhatIsRegisteredAndALaterRegistrationReplaces) {
    Registry registry;
    EXPECT_FALSE(registry.has("One"));
    EXPECT_EQ(registry.find("One"), nullptr);
    registry.add("One", [] { return 1; });
    registry.add("Two", [] { return 2; });
    registry.add("One", [] { return 3; });
    ASSERT_NE(registry.find("One"), nullptr);
    EXPECT_EQ((*registry.find("One"))(), 3);
    EXPECT_EQ((*registry.find("Two"))(), 2);
    EXPECT_FALSE(registry.has("one")) << "commands are matched exactly";
    EXPECT_EQ(registry.commands(), (std::vector<std::string>{"One", "Two"}));
}

} // namespace
