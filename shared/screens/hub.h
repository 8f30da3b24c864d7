#pragma once

#include <QObject>

#include <functional>
#include <span>
#include <string_view>
#include <vector>

class QPushButton;
class QWidget;

namespace screens {

// A place and size in twips, within the control's parent.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A control's font: a size of 0 keeps the parent's font.
struct Font {
    double points = 0;
    bool bold = false;
};

// The key a hub button stands for besides its click: Enter (the default button) or Esc (the
// cancel button).
enum class HubKey { None, Default, Cancel };

// A help topic of none: the button leaves the window's help topic as it is.
inline constexpr int NoHelpTopic = -1;

// One button of a hub, as the hub's constant row table gives it.
struct HubRow {
    const char* name; // objectName
    const char* caption;
    TwipsRect place;
    const char* help = nullptr; // help line or status hint; none: the button shows no help
    int topic = NoHelpTopic;    // the help topic set with the help
    // The command whose registered screen the button opens; none: the hub's own action.
    const char* command = nullptr;
    Font font = {};
    HubKey key = HubKey::None;
    const char* parent = nullptr; // objectName of the hub's child that holds it; none: the hub
};

// A menu's buttons, built from its row table: each named, captioned, placed and sized in twips
// inside the hub (or inside the hub's child the row names). A command's button can be enabled
// only while a screen is registered for its command; a button of the hub's own action always.
class Hub : public QObject {
    Q_OBJECT
public:
    using Registered = std::function<bool(std::string_view command)>;
    // When a button shows its help: when the pointer enters it, or also when it gets the focus.
    enum class HelpOn { Pointer, PointerAndFocus };

    // Builds the buttons on hub, whose children named as parents must exist already. Command
    // buttons start enabled when registered, the others enabled.
    Hub(QWidget* hub, std::span<const HubRow> rows, Registered registered,
        HelpOn helpOn = HelpOn::Pointer);

    std::span<const HubRow> rows() const { return rows_; }
    // The row and the button of an objectName; null when the hub has none of that name.
    const HubRow* row(std::string_view name) const;
    QPushButton* button(std::string_view name) const;
    // The buttons of the default and cancel rows; null when the table has none.
    QPushButton* defaultButton() const;
    QPushButton* cancelButton() const;

    // Whether the row's button may be enabled: its own action, or a registered command.
    bool available(const HubRow& row) const;
    // Enables the named button when `on` and available, else disables it.
    void setEnabled(std::string_view name, bool on);
    // The same for every button.
    void setAllEnabled(bool on);
    // Puts every button back at its row's place and shows it.
    void restorePlaces();

    // Runs when a command's button is clicked (while enabled).
    std::function<void(const HubRow&)> onCommand;
    // Runs with the row of a button with help when it shows its help.
    std::function<void(const HubRow&)> onHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* keyButton(HubKey key) const;

    std::span<const HubRow> rows_;
    std::vector<QPushButton*> buttons_; // in row order
    Registered registered_;
    HelpOn helpOn_;
};

// Places and sizes a widget in twips within its parent.
void place(QWidget* widget, const TwipsRect& rect);

} // namespace screens
