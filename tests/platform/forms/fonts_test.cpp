// The form faces resolved to their metric-compatible families, and the caption check on
// captions that fit and captions that are cut.
#include "fault_lines.h"
#include "forms/captionfit.h"
#include "forms/fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace platform;

namespace {

const QString Caption = QStringLiteral("Program Vehicle Component Parameters");

int textWidth(const QWidget& w, const QString& text) {
    return w.fontMetrics().horizontalAdvance(text);
}

} // namespace

TEST(FormFonts, EachFaceResolvesToItsMetricFamily) {
    ASSERT_EQ(missingFontFamilies(), "");
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"MS Sans Serif", "Liberation Sans"},    {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
        {"Symbol", "Liberation Serif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        for (const bool bold : {false, true}) {
            QFont font(c.face);
            font.setPointSizeF(9);
            font.setBold(bold);
            const QFontInfo info(font);
            EXPECT_EQ(info.family(), c.family);
            EXPECT_EQ(info.bold(), bold);
            EXPECT_DOUBLE_EQ(info.pointSizeF(), 9);
        }
        EXPECT_TRUE(std::any_of(
            faceSubstitutes().begin(), faceSubstitutes().end(), [&](const FaceSubstitute& s) {
                return std::string(s.face) == c.face && std::string(s.family) == c.family;
            }));
    }
}

// A caption in the Symbol face shows what its codes stand for, not the Latin letters of the
// same codes.
TEST(FormFonts, SymbolFaceCodesShowWhatTheyStandFor) {
    const struct {
        const char* codes;
        const char16_t* shown;
    } cases[] = {
        {"\xD2", u"\u00AE"},                     // registered sign
        {"\xE2\xE3\xE4", u"\u00AE\u00A9\u2122"}, // the sans-serif signs
        {"\xAE", u"\u2192"},                     // an arrow, not the Latin-1 registered sign
        {"aAp ", u"\u03B1\u0391\u03C0 "},
        {"\xB0\xB1", u"\u00B0\u00B1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        EXPECT_EQ(symbolFaceText(c.codes), QString::fromUtf16(c.shown));
    }
}

TEST(FormFonts, TheDefaultFontIsMsSansSerifOfEightPoints) {
    const QFont font = QApplication::font();
    EXPECT_EQ(font.family(), "MS Sans Serif");
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 8.25);
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    QLabel label("text");
    EXPECT_EQ(QFontInfo(label.font()).family(), "Liberation Sans");
    EXPECT_DOUBLE_EQ(label.font().pointSizeF(), 8.25);
    // Arial has the same metrics: a caption is as wide in both.
    QFont arial("Arial");
    arial.setPointSizeF(8.25);
    EXPECT_EQ(QFontMetrics(arial).horizontalAdvance(Caption),
              QFontMetrics(font).horizontalAdvance(Caption));
}

// Each kind of captioned control, once with room for its caption and its margins and once cut.
TEST(CaptionFit, CutCaptionsFailAndFittingOnesPass) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
        // Sizes from the caption's text width and the font's line height.
        std::function<QSize(int text, int line)> fitting;
        std::function<QSize(int text, int line)> cut;
    };
    const Case cases[] = {
        {"button", [] { return std::make_unique<QPushButton>(Caption); },
         [](int text, int line) { return QSize(text + 20, line + 10); },
         // The whole width is the text's: no room for the button's frame.
         [](int text, int line) { return QSize(text, line + 10); }},
        {"button too low", [] { return std::make_unique<QPushButton>(Caption); },
         [](int text, int line) { return QSize(text + 20, line + 10); },
         [](int text, int line) { return QSize(text + 20, line / 2); }},
        {"check box", [] { return std::make_unique<QCheckBox>(Caption); },
         [](int text, int line) { return QSize(text + 40, line + 4); },
         // No room for the box beside the text.
         [](int text, int line) { return QSize(text + 2, line + 4); }},
        {"check box, caption on the left",
         [] {
             auto box = std::make_unique<QCheckBox>(Caption);
             box->setLayoutDirection(Qt::RightToLeft);
             return box;
         },
         [](int text, int line) { return QSize(text + 40, line + 4); },
         [](int text, int line) { return QSize(text + 2, line + 4); }},
        {"radio button", [] { return std::make_unique<QRadioButton>(Caption); },
         [](int text, int line) { return QSize(text + 40, line + 4); },
         [](int text, int line) { return QSize(text + 2, line + 4); }},
        {"label", [] { return std::make_unique<QLabel>(Caption); },
         [](int text, int line) { return QSize(text + 2, line + 2); },
         [](int text, int line) { return QSize(text - 4, line + 2); }},
        {"label too low", [] { return std::make_unique<QLabel>(Caption); },
         [](int text, int line) { return QSize(text + 2, line + 2); },
         [](int text, int line) { return QSize(text + 2, line - 4); }},
        {"bordered label",
         [] {
             auto label = std::make_unique<QLabel>(Caption);
             label->setFrameShape(QFrame::Box);
             return label;
         },
         [](int text, int line) { return QSize(text + 20, line + 6); },
         // The text's width leaves no room for the border.
         [](int text, int line) { return QSize(text, line + 6); }},
        {"word-wrapped label",
         [] {
             auto label = std::make_unique<QLabel>(Caption);
             label->setWordWrap(true);
             return label;
         },
         // Three words a line at most: more than one line.
         [](int text, int line) { return QSize(text / 2 + 10, 4 * line); },
         [](int text, int line) { return QSize(text / 2 + 10, line); }},
        {"frame title", [] { return std::make_unique<QGroupBox>(Caption); },
         [](int text, int line) { return QSize(text + 40, 3 * line); },
         [](int text, int line) { return QSize(text / 2, 3 * line); }},
        {"note",
         [] {
             auto note = std::make_unique<QPlainTextEdit>(Caption);
             note->setReadOnly(true);
             note->setFrameShape(QFrame::NoFrame);
             note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             return note;
         },
         [](int text, int line) { return QSize(text / 2 + 10, 5 * line); },
         [](int text, int line) { return QSize(text / 2 + 10, line); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool fitting : {true, false}) {
            SCOPED_TRACE(fitting ? "fitting" : "cut");
            std::unique_ptr<QWidget> w = c.make();
            w->setObjectName("Control");
            const int line = w->fontMetrics().height();
            w->resize((fitting ? c.fitting : c.cut)(textWidth(*w, Caption), line));
            const std::optional<CaptionFit> fit = captionFit(w.get());
            ASSERT_TRUE(fit.has_value());
            EXPECT_EQ(fit->caption, Caption);
            EXPECT_EQ(fit->given, w->size());
            EXPECT_EQ(fit->fits(), fitting)
                << "needs " << fit->needed.width() << " x " << fit->needed.height() << ", has "
                << w->width() << " x " << w->height();
            const std::vector<std::string> faults = captionFaults(w.get());
            EXPECT_EQ(faults.size(), fitting ? 0u : 1u) << testsupport::faultLines(faults);
        }
    }
}

// Blanks ending a left-aligned label draw nothing, so a box that holds the rest of the text is
// whole; on a right-aligned label the same blanks push the text out of the box.
TEST(CaptionFit, BlanksEndingALeftAlignedLabelNeedNoRoom) {
    const QString text = QString(Caption) + QString(12, ' ');
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "left-aligned" : "right-aligned");
        QLabel label(text);
        label.setAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        label.resize(textWidth(label, Caption) + 2, label.fontMetrics().height() + 2);
        const std::optional<CaptionFit> fit = captionFit(&label);
        ASSERT_TRUE(fit.has_value());
        EXPECT_EQ(fit->fits(), left)
            << "needs " << fit->needed.width() << ", has " << label.width();
    }
}

TEST(CaptionFit, FaultsNameTheCutControlsOnly) {
    QWidget window;
    window.resize(600, 400);
    auto* wide = new QPushButton("Return to main menu", &window);
    wide->setObjectName("cmdWide");
    wide->setGeometry(0, 0, 300, 25);
    auto* narrow = new QPushButton("Return to main menu", &window);
    narrow->setObjectName("cmdMainMenu");
    narrow->setGeometry(0, 30, 40, 25);
    auto* frame = new QGroupBox("Frame", &window);
    frame->setGeometry(0, 60, 300, 200);
    auto* inFrame = new QLabel("Hold electrical power on until vehicle stopped", frame);
    inFrame->setObjectName("Label5");
    inFrame->setGeometry(10, 20, 60, 17);
    // Controls without a caption of their own, and an empty caption.
    (new QWidget(&window))->setGeometry(0, 270, 5, 5);
    (new QLabel(&window))->setGeometry(0, 280, 5, 5);

    const std::vector<std::string> faults = captionFaults(&window);
    ASSERT_EQ(faults.size(), 2u) << testsupport::faultLines(faults);
    const QSize needed = captionFit(narrow)->needed;
    EXPECT_EQ(faults[0], "cmdMainMenu: \"Return to main menu\" needs " +
                             std::to_string(needed.width()) + " x " +
                             std::to_string(needed.height()) + ", has 40 x 25");
    EXPECT_TRUE(faults[1].starts_with("Label5: \"Hold electrical power on until vehicle stopped\""))
        << faults[1];
    EXPECT_FALSE(captionFit(&window).has_value());
}

// A control a layout keeps hidden, or places inside a hidden frame, has no place of its own
// to check yet; one placed by hand has.
TEST(CaptionFit, HiddenControlsOutsideLayoutsAreChecked) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* laidOut = new QLabel("A caption far too long for the size it was left with");
    laidOut->setObjectName("LaidOut");
    layout->addWidget(laidOut);
    laidOut->hide();
    laidOut->resize(10, 10);
    auto* placed = new QLabel("A caption far too long for its place", &window);
    placed->setObjectName("Placed");
    placed->setGeometry(0, 0, 10, 10);
    placed->hide();
    // A layout inside the window's layout places it as well.
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    auto* nested = new QLabel("A caption far too long for a row never laid out");
    row->addWidget(nested);
    nested->hide();
    nested->resize(10, 10);
    // Inside a hidden frame its layout has not placed its children yet.
    auto* frame = new QFrame;
    layout->addWidget(frame);
    auto* inFrame = new QLabel("A caption in a frame that was never laid out");
    (new QVBoxLayout(frame))->addWidget(inFrame);
    inFrame->resize(10, 10);
    frame->hide();
    const std::vector<std::string> faults = captionFaults(&window);
    ASSERT_EQ(faults.size(), 1u) << testsupport::faultLines(faults);
    EXPECT_TRUE(faults[0].starts_with("Placed:"));
}

// A caption drawn under a box above it is cut as well; a label whose place reaches under a box
// while its text stays clear of it is not.
TEST(CaptionFit, CaptionsUnderABoxAboveThemAreCut) {
    QWidget window;
    window.resize(400, 200);
    const auto row = [&window](const char* name, Qt::Alignment align, int top) {
        auto* label = new QLabel("Programming Date:", &window);
        label->setObjectName(name);
        label->setAlignment(align | Qt::AlignVCenter);
        label->setGeometry(10, top, 220, 20);
        auto* box = new QLineEdit(&window);
        box->setObjectName(QString(name) + "Entry");
        box->setGeometry(200, top, 170, 22);
        return box;
    };
    row("RightAligned", Qt::AlignRight, 10);
    row("LeftAligned", Qt::AlignLeft, 40);
    QLineEdit* hidden = row("UnderHidden", Qt::AlignRight, 70);
    hidden->hide();
    // A hidden label lies under nothing.
    row("HiddenOne", Qt::AlignRight, 130);
    window.findChild<QLabel*>("HiddenOne")->hide();
    // A box below the label in the stacking order does not hide it.
    auto* below = new QLineEdit(&window);
    below->setGeometry(200, 100, 170, 22);
    below->lower();
    auto* label = new QLabel("Programming Date:", &window);
    label->setObjectName("AboveBox");
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(10, 100, 220, 20);

    const std::vector<std::string> faults = captionFaults(&window);
    ASSERT_EQ(faults.size(), 1u) << testsupport::faultLines(faults);
    EXPECT_EQ(faults[0], "RightAligned: \"Programming Date:\" lies partly under RightAlignedEntry");
}
