// The parameter screen frame's window: its layout, the identity header, the notices, the
// opening (the reads, then the snapshot) and what the screen works with from the session.

#include "parameterscreenframe.h"

#include "forms/captionfit.h"

#include "framelatin1.h"
#include "screens.h"

#include "session/dalform.h"
#include "session/framecontroler.h"
#include "session/int_dll.h"
#include "session/sessionstate.h"

#include "forms/hourglass.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include "tables/identificationdata.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace qwl3 {

namespace {

// PictureFrame: a scroll area whose viewport may end short of its bar.
class PanelArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    using QScrollArea::setViewportMargins;
};

// VScroll1: as wide as the screen gives it, whatever the style's width of a scroll bar.
class PanelBar : public QScrollBar {
public:
    explicit PanelBar(int widthTwips) : QScrollBar(Qt::Vertical), widthTwips_(widthTwips) {}
    QSize sizeHint() const override {
        return {platform::twipsToPixels(widthTwips_), QScrollBar::sizeHint().height()};
    }

private:
    int widthTwips_;
};

// The section heading of a scrolled screen and the line under it, in the panel.
constexpr int PanelHeadingLeft = 120;
constexpr int PanelHeadingWidth = 8775;
constexpr int PanelLineTop = 240;

// The heading's width in the panel: as far as the panel reaches.
int panelHeadingWidth(const FramePanel& p) {
    return std::min(PanelHeadingWidth, p.contentWidth - PanelHeadingLeft);
}

QString latin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QLabel* caption(QWidget* parent, const QString& text, int left, int top, int width) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    platform::setGeometryTwips(l, left, top, width, 255);
    return l;
}

QFont boldFont(double points) {
    QFont f("Arial");
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

} // namespace

IdentityParts splitIdentity(const std::string& bytes) {
    namespace ID = tables::IdentificationData;
    const auto field = [&bytes](const tables::Parameter& p) {
        return latin1View(tables::slice(p, bytes, ID::HeaderOffset));
    };
    return {field(ID::VehicleId), field(ID::VehicleSerial), field(ID::EngineSerial),
            field(ID::DatafilePart)};
}

QString headerSoftwareVersion(const std::string& version) {
    return latin1(version.substr(0, std::min<std::size_t>(version.size(), 9)));
}

QString frameTitle() {
    return QStringLiteral("K-DOR") + QChar(0x00AE) + QStringLiteral(" III SYSTEM INFORMATION");
}

ParameterScreenFrame::ParameterScreenFrame(QWidget* mainWindow, QWidget* menu, FrameLayout layout)
    : QWidget(mainWindow), menu_(menu), layout_(std::move(layout)) {
    setWindowTitle(layout_.caption);
    setMouseTracking(true);
    platform::setGeometryTwips(this, 0, 0, layout_.width, layout_.height);
    if (layout_.identityHeader)
        buildHeader();

    const int width = 9255;
    if (layout_.panel) {
        const FramePanel& p = *layout_.panel;
        pictureFrame_ = new PanelArea(this);
        pictureFrame_->setObjectName("PictureFrame");
        pictureFrame_->setFrameShape(QFrame::NoFrame);
        pictureFrame_->setWidgetResizable(false);
        pictureFrame_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pictureFrame_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // A bar apart from the view: the viewport ends short of it.
        const int gap = p.barLeft > 0 ? p.barLeft - (p.left + p.width) : 0;
        platform::setGeometryTwips(pictureFrame_, p.left, p.top, p.width + gap + p.barWidth,
                                   p.height);
        static_cast<PanelArea*>(pictureFrame_)
            ->setViewportMargins(0, 0, platform::twipsToPixels(gap), 0);
        pictureContent_ = new QWidget;
        pictureContent_->setObjectName("PictureContent");
        pictureContent_->setMouseTracking(true);
        pictureContent_->resize(platform::twipsToPixels(p.contentWidth),
                                platform::twipsToPixels(p.contentHeight));
        pictureFrame_->setWidget(pictureContent_);
        vscroll_ = new PanelBar(p.barWidth);
        pictureFrame_->setVerticalScrollBar(vscroll_);
        vscroll_->setObjectName("VScroll1");
        // The bar and the panel take the focus, so that their keys (F9, Esc, PgUp, PgDn) can
        // be used; Tab stops at the bar, never at the bare panel or its viewport.
        vscroll_->setFocusPolicy(Qt::StrongFocus);
        pictureContent_->setFocusPolicy(Qt::ClickFocus);
        pictureFrame_->setFocusPolicy(Qt::ClickFocus);
        heading_ = new QLabel(layout_.heading, pictureContent_);
        platform::setGeometryTwips(heading_, PanelHeadingLeft, 0, panelHeadingWidth(p), 255);
        clearsHelp(pictureFrame_);
        clearsHelp(pictureContent_);
    } else if (!layout_.identityHeader) {
        heading_ = new QLabel(layout_.heading, this);
        platform::setGeometryTwips(heading_, 240, 120, 8880, 255);
        clearsHelp(heading_);
    } else {
        workBox_ = boxLabel(this, "Label1", 120, 2400, width, 3135);
        heading_ = new QLabel(layout_.heading, this);
        platform::setGeometryTwips(heading_, 240, 2520, 8880, 255);
        clearsHelp(workBox_);
    }
    heading_->setObjectName(layout_.headingName);
    heading_->setFont(boldFont(layout_.headingPoints));
    // On a scrolled screen the line is in the panel under the heading and scrolls with it.
    line_ = new QFrame(pictureContent_ ? pictureContent_ : static_cast<QWidget*>(this));
    line_->setObjectName("Line1");
    line_->setFrameShape(QFrame::HLine);
    if (layout_.panel)
        platform::setGeometryTwips(line_, PanelHeadingLeft, PanelLineTop,
                                   panelHeadingWidth(*layout_.panel), 15);
    else
        platform::setGeometryTwips(line_, 240, layout_.identityHeader ? 2760 : 375, 9000, 15);

    const int top = layout_.buttonsTop;
    clearsHelp(boxLabel(this, "Label25", 120, top, 5895, 495));
    clearsHelp(boxLabel(this, "Label24", 6120, top, 3270, 495));
    saveExit_ = new QPushButton("Save/Exit", this);
    saveExit_->setObjectName("cmdSaveExit");
    saveExit_->setDefault(true);
    platform::setGeometryTwips(saveExit_, 3840, top + 120, 2055, 255);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cmdCancel");
    platform::setGeometryTwips(cancel_, 7920, top + 120, 1335, 255);
    connect(saveExit_, &QPushButton::clicked, this, &ParameterScreenFrame::cmdSaveExit_Click);
    connect(cancel_, &QPushButton::clicked, this, &ParameterScreenFrame::cmdCancel_Click);
    setHelp(saveExit_, "After making the desired changes press here to save and exit.", 0);
    setHelp(cancel_, layout_.cancelHelp, 0);

    help_ = new QLineEdit(this);
    help_->setObjectName("SSPanel1");
    help_->setReadOnly(true);
    help_->setFocusPolicy(Qt::NoFocus);
    help_->setCursor(Qt::ArrowCursor);
    platform::setGeometryTwips(help_, 120, top + 600, width, 375);
    clearsHelp(help_);

    QFont noticeFont("Arial");
    noticeFont.setPointSizeF(14.25);
    const auto notice = [this](const char* name, const std::optional<NoticePlace>& inPanel) {
        if (inPanel && pictureContent_)
            return boxLabel(pictureContent_, name, inPanel->left, inPanel->top, 3855, 855);
        return boxLabel(this, name, 2760, 3480, 3855, 855);
    };
    loading_ = notice("LoadingLabel", layout_.loadingInPanel);
    loading_->setText("Extracting Module Data (Please Wait)");
    saving_ = notice("SavingLabel", layout_.savingInPanel);
    saving_->setText("Programming Module Data (Please Wait)");
    for (QLabel* l : {loading_, saving_}) {
        l->setFont(noticeFont);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    saving_->hide();
}

ParameterScreenFrame::~ParameterScreenFrame() {
    stopWatchingEdits();
    // Released without leaving (the program ends): the link is still reset and closed.
    if (!left_ && session::sessionState().PortOpen) {
        left_ = true;
        session::Reset_KDOR();
        session::Close_Port();
    }
}

void ParameterScreenFrame::buildHeader() {
    auto* title = boxLabel(this, "lblTitle", 120, 0, 9255, 2295);
    title->setText(frameTitle());
    title->setFont(boldFont(12));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    header_["lblTitle"] = title;
    clearsHelp(title);

    auto* history = new QLabel("Data Programming History:", this);
    history->setObjectName("lblHistory");
    auto* serials = new QLabel("Serial Numbers:", this);
    serials->setObjectName("lblSerials");
    for (QLabel* l : {history, serials}) {
        l->setFont(boldFont(8.25));
        l->setAlignment(Qt::AlignCenter);
        clearsHelp(l);
    }
    platform::setGeometryTwips(history, 135, 360, 5325, 375);
    platform::setGeometryTwips(serials, 5520, 360, 3810, 375);

    struct Row {
        const char* caption;
        const char* name;
        bool history;
        int top;
    };
    static const Row rows[] = {
        {"OEM Information:", "lblOemInfo", true, 840},
        {"Vehicle Information:", "lblVehicle", true, 1080},
        {"Customer Information:", "lblCustInfo", true, 1320},
        {"Fleet Information:", "lblFleetInfo", true, 1560},
        {"Datafile Part #:", "lblDatafile", true, 1800},
        {"Vehicle ID#:", "lblVehID", false, 840},
        {"Vehicle SN#:", "lblVehSN", false, 1080},
        {"Engine SN#:", "lblEngSN", false, 1320},
        {"K-DOR Software Version:", "lblSVersion", false, 1560},
    };
    // The history column's boxes take the width of a whole history text (a location of 12
    // characters, the date and the time); the serial numbers' column keeps what it needs.
    struct Column {
        int captionLeft;
        int captionWidth;
        int boxLeft;
        int boxWidth;
    };
    static constexpr Column historyColumn{135, 1650, 1845, 3615};
    static constexpr Column serialColumn{5520, 1890, 7470, 1860};
    QFont courier("Courier New");
    courier.setPointSizeF(8.25);
    // The engine header's captions of the serial rows.
    std::map<std::string_view, const char*> engineCaptions{
        {"lblSVersion", "EECU Software Version:"}};
    if (!layout_.engineHeaderVehicleRows)
        engineCaptions.insert(
            {{"lblVehID", "Veh ID#:"}, {"lblVehSN", "Veh SN#:"}, {"lblEngSN", "Eng SN#:"}});
    for (const Row& r : rows) {
        const auto engine = engineCaptions.find(r.name);
        const char* text =
            layout_.engineHeader && engine != engineCaptions.end() ? engine->second : r.caption;
        const Column& c = r.history ? historyColumn : serialColumn;
        caption(this, text, c.captionLeft, r.top, c.captionWidth);
        QLabel* box = boxLabel(this, r.name, c.boxLeft, r.top, c.boxWidth, 255);
        box->setFont(courier);
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, Qt::white);
        box->setPalette(palette);
        header_[r.name] = box;
        clearsHelp(box);
    }
    // The history boxes show a location of up to 12 characters, then the date and time.
    for (const char* name : {"lblOemInfo", "lblVehicle", "lblCustInfo", "lblFleetInfo"})
        platform::setRunTimeTexts(header_.at(name), {"MMMMMMMMMMMM 12/28/2023 12:59:59 PM"});
    // The vehicle identification number: 17 characters.
    platform::setRunTimeTexts(header_.at("lblVehID"), {"MMMMMMMMMMMMMMMMM"});
}

QLabel* ParameterScreenFrame::headerBox(const QString& name) const {
    const auto it = header_.find(name);
    return it == header_.end() ? nullptr : it->second;
}

void ParameterScreenFrame::addWorkingWidget(QWidget* widget) {
    working_.push_back(widget);
}

void ParameterScreenFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (state_ != State::Created)
        return;
    move(0, 0);
    watchDescendants();
    watchEdits();
    takeTypedLengths();
    takeCommasAsPoints();
    if (pictureFrame_ && layout_.panel->helper) {
        controler_ = std::make_unique<session::FrameControler>();
        controler_->setFForm(this);
    }
    // The loading runs once per opening, after the menu that shows the screen has returned.
    setBusy(loading_, true);
    QTimer::singleShot(0, this, &ParameterScreenFrame::Form_Activate);
}

void ParameterScreenFrame::watchDescendants() {
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void ParameterScreenFrame::Form_Activate() {
    if (state_ != State::Created || left_)
        return;
    state_ = State::Loading;
    if (!beforeReading()) {
        leave();
        return;
    }
    if (left_)
        return;
    bool ok = false;
    {
        platform::Hourglass hourglass;
        setBusy(loading_, true);
        help_->clear();
        const Opening opening = openingSequence();
        if (left_)
            return;
        if (opening == Opening::Leave) {
            leave();
            return;
        }
        if (opening == Opening::ReadFailed) {
            ok = false;
        } else if (!layout_.identityHeader) {
            ok = readFields();
        } else {
            for (auto& [name, box] : header_) {
                if (name != "lblTitle")
                    box->clear();
            }
            const auto& histories = session::sessionState().ProgHistorySummary;
            const auto& engineHistories = session::sessionState().EecuHistorySummary;
            const bool engineRows = layout_.engineHeader && !layout_.engineHeaderVehicleRows;
            header_.at("lblOemInfo")
                ->setText(latin1(engineRows ? engineHistories[0] : histories[0]));
            header_.at("lblVehicle")->setText(latin1(histories[1]));
            header_.at("lblCustInfo")
                ->setText(latin1(engineRows ? engineHistories[1] : histories[2]));
            header_.at("lblFleetInfo")->setText(latin1(histories[3]));
            namespace ID = tables::IdentificationData;
            const session::TableText identity =
                session::Get_From_Table(ID::Entry, ID::HeaderOffset, ID::HeaderLength);
            if (left_)
                return;
            if (identity.ok) {
                const IdentityParts parts = splitIdentity(identity.text);
                header_.at("lblVehID")->setText(parts.vehicleId);
                header_.at("lblVehSN")->setText(parts.vehicleSn);
                header_.at("lblEngSN")->setText(parts.engineSn);
                header_.at("lblDatafile")
                    ->setText(layout_.engineHeader ? engineDatafilePart() : parts.datafile);
            }
            header_.at("lblSVersion")
                ->setText(layout_.engineHeader
                              ? latin1(session::sessionState().EecuSoftwarePart)
                              : headerSoftwareVersion(session::sessionState().VecuSoftwareVersion));
            ok = identity.ok && readFields();
        }
    }
    if (left_)
        return;
    if (!ok) {
        // What could not be read is never shown for editing nor written back.
        state_ = State::ReadFailed;
        loading_->hide();
        cancel_->setEnabled(true);
        cancel_->setFocus();
        platform::MsgBox("The module data could not be read. Nothing can be saved on this "
                         "screen; press Cancel to return.",
                         "Read Error", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Exclamation);
        return;
    }
    applyRules();
    snapshot();
    setBusy(loading_, false);
    state_ = State::Editing;
    if (saveAllowed()) {
        saveExit_->setFocus();
    } else {
        saveExit_->setEnabled(false);
        cancel_->setFocus();
    }
    if (vscroll_)
        vscroll_->setValue(0);
}

void ParameterScreenFrame::setBusy(QLabel* notice, bool busy) {
    if (workBox_)
        workBox_->setEnabled(!busy);
    if (pictureFrame_ && notice->parentWidget() == pictureContent_) {
        // The notice stands in the content: the other controls there go, the panel at its top.
        pictureFrame_->setEnabled(!busy);
        vscroll_->setEnabled(!busy);
        if (busy) {
            vscroll_->setValue(0);
            for (QWidget* w : pictureContent_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (w != loading_ && w != saving_ && !w->isHidden()) {
                    w->hide();
                    hiddenWhileBusy_.emplace_back(w);
                }
            }
        } else {
            for (const QPointer<QWidget>& w : hiddenWhileBusy_) {
                if (w)
                    w->show();
            }
            hiddenWhileBusy_.clear();
        }
    } else if (pictureFrame_) {
        pictureFrame_->setEnabled(!busy);
        pictureContent_->setVisible(!busy);
        vscroll_->setEnabled(!busy);
    } else {
        heading_->setVisible(!busy);
    }
    line_->setVisible(!busy);
    for (QWidget* w : working_)
        w->setVisible(!busy);
    notice->setVisible(busy);
    notice->raise();
    saveExit_->setEnabled(!busy);
    cancel_->setEnabled(!busy);
}

// ---- What the screen works with ----------------------------------------------------------

int ParameterScreenFrame::step() const {
    return session::sessionState().KDOR_Step_Number;
}

tables::UnitSystem ParameterScreenFrame::unitSystem() const {
    const session::SessionSettings& settings = session::sessionState().settings;
    return tables::unitSystemOf(settings.MetricUnits, settings.ImperialUnits);
}

tables::Units ParameterScreenFrame::units() const {
    const session::SessionState& s = session::sessionState();
    return tables::Units{unitSystem(), s.UnitNames, s.UnitFactors};
}

int ParameterScreenFrame::engineType() const {
    return session::sessionState().EecuSoftwareType;
}

} // namespace qwl3
