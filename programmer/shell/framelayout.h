#pragma once

// The layout of a parameter screen: the identity header's texts, the scrolling panel, the
// notices' places and the window's FrameLayout.

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace qwl3 {

// The header texts of the identity read (table 220, offsets 2-50): each part as far as the
// read reached, empty beyond it.
struct IdentityParts {
    QString vehicleId; // characters 1-17
    QString vehicleSn; // 18-23
    QString engineSn;  // 24-29
    QString datafile;  // 40-49
};
IdentityParts splitIdentity(const std::string& bytes);
// The software version as the header shows it: its first nine characters.
QString headerSoftwareVersion(const std::string& version);
// "K-DOR", the registered sign and " III SYSTEM INFORMATION".
QString frameTitle();

// The scrolling panel of a taller screen: PictureFrame (a QScrollArea whose vertical bar is
// VScroll1) onto PictureContent, which holds the section heading (at 120, 0) and the line
// under it (at 240). With the helper, FrameControler sizes the bar and keeps the focused field
// in view.
struct FramePanel {
    int left = 120;
    int top = 2520;
    int width = 8655; // the viewport, without the bar
    int height = 3255;
    int contentWidth = 8535;
    int contentHeight = 5280;
    bool helper = true;
    int barLeft = 0; // VScroll1's left edge; 0: at the viewport's right edge
    // Where PgDn stops (twips), short of the bar's maximum; 0: at the maximum.
    int pageDownStop = 0;
    int barWidth = 210; // VScroll1's width
    // PgDn from a control named here: below `below` a page further, otherwise to `stop`
    // (twips). Other controls follow pageDownStop.
    struct PageDown {
        const char* control;
        int below;
        int stop;
    };
    std::vector<PageDown> pageDownByControl{};
};

// What Esc does away from Cancel: the house rule runs Cancel from any control; on a screen
// whose controls handle the key themselves it only moves the focus to Cancel.
enum class EscapeRule { Cancels, FocusesCancel };

// A notice's place in twips (its size is the frame's: 3855 x 855).
struct NoticePlace {
    int left = 0;
    int top = 0;
};

struct FrameLayout {
    QString caption;     // the window's caption
    QString heading;     // the section heading above the separator line
    QString headingName; // its object name (e.g. "Label2")
    QString saveTitle;   // the name the confirmation gives the settings
    int dataType = 2;    // the password data type, for the history commit; 0: no commit
    QString cancelHelp = QStringLiteral("Return to Customer Data/Vehicle ECU menu");
    EscapeRule escape = EscapeRule::Cancels;
    int width = 9525; // twips
    int height = 6735;
    int buttonsTop = 5640;    // the buttons' boxes; buttons 120 lower, the help line 600 lower
    double headingPoints = 9; // the section heading's size (Arial, bold)
    std::optional<FramePanel> panel;
    // On a scrolled screen, the notices may stand in PictureContent: the loading notice at
    // loadingInPanel and the programming notice at savingInPanel. While one shows, the
    // content's other controls are hidden instead of the whole content, and the panel is at its
    // top. Empty: both over the working area of the window.
    std::optional<NoticePlace> loadingInPanel;
    std::optional<NoticePlace> savingInPanel;
    // False: no identity header (no identity read at opening); the heading stands at the
    // window's top left (240, 120) with its line under it, and the working area is the window
    // above the buttons.
    bool identityHeader = true;
    // The header shows the engine controller's values: the OEM and customer rows its two
    // history summaries, the datafile row engineDatafilePart(), the last row (captioned
    // "EECU Software Version:") EecuSoftwarePart; the serial rows are captioned "Veh ID#:",
    // "Veh SN#:" and "Eng SN#:".
    bool engineHeader = false;
    // With engineHeader: the history rows and the serial captions stay the vehicle header's
    // (ProgHistorySummary of data types 0-3, "Vehicle ID#:", ...); only the datafile and
    // software rows are the engine's.
    bool engineHeaderVehicleRows = false;
};

} // namespace qwl3
