#include "parameterscreenframe.h"

#include "screens.h"

#include "session/dalform.h"
#include "session/dalformdlldeclarations.h"
#include "session/framecontroler.h"
#include "session/int_dll.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"
#include "session/utility.h"
#include "session/windowhelpers.h"

#include "forms/help.h"
#include "forms/hourglass.h"
#include "forms/keyfilters.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include "tables/identificationdata.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qwl3 {

namespace {

constexpr int PageTwips = 1000;

// PictureFrame: a scroll area whose viewport may end short of its bar.
class PanelArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    using QScrollArea::setViewportMargins;
};

// VScroll1: 240 twips wide whatever the style's width of a scroll bar.
class PanelBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QSize sizeHint() const override {
        return {platform::twipsToPixels(BarTwips), QScrollBar::sizeHint().height()};
    }
    static constexpr int BarTwips = 240;
};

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

// The working area's box of a fixed screen, in window coordinates.
constexpr Twips WorkingBox{120, 2400, 9255, 3135};

QString latin1View(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string latin1Bytes(const QString& text) {
    return text.toLatin1().toStdString();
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

QString numberText(double value) {
    return QString::fromStdString(tables::numberText(value));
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
        platform::setGeometryTwips(pictureFrame_, p.left, p.top, p.width + gap + PanelBar::BarTwips,
                                   p.height);
        static_cast<PanelArea*>(pictureFrame_)
            ->setViewportMargins(0, 0, platform::twipsToPixels(gap), 0);
        pictureContent_ = new QWidget;
        pictureContent_->setObjectName("PictureContent");
        pictureContent_->setMouseTracking(true);
        pictureContent_->resize(platform::twipsToPixels(p.contentWidth),
                                platform::twipsToPixels(p.contentHeight));
        pictureFrame_->setWidget(pictureContent_);
        vscroll_ = new PanelBar(Qt::Vertical);
        pictureFrame_->setVerticalScrollBar(vscroll_);
        vscroll_->setObjectName("VScroll1");
        heading_ = new QLabel(layout_.heading, pictureContent_);
        platform::setGeometryTwips(heading_, 0, 0, p.contentWidth, 255);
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
    line_ = new QFrame(this);
    line_->setObjectName("Line1");
    line_->setFrameShape(QFrame::HLine);
    const int lineTop = !layout_.identityHeader ? 375 : layout_.panel ? 2400 : 2760;
    platform::setGeometryTwips(line_, 240, lineTop, 9000, 15);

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
    platform::setGeometryTwips(history, 120, 360, 4575, 375);
    platform::setGeometryTwips(serials, 4680, 360, 4455, 375);

    struct Row {
        const char* caption;
        const char* name;
        int left;
        int top;
    };
    static const Row rows[] = {
        {"OEM Information:", "lblOemInfo", 2280, 840},
        {"Vehicle Information:", "lblVehicle", 2280, 1080},
        {"Customer Information:", "lblCustInfo", 2280, 1320},
        {"Fleet Information:", "lblFleetInfo", 2280, 1560},
        {"Datafile Part #:", "lblDatafile", 2280, 1800},
        {"Vehicle ID#:", "lblVehID", 6720, 840},
        {"Vehicle SN#:", "lblVehSN", 6720, 1080},
        {"Engine SN#:", "lblEngSN", 6720, 1320},
        {"K-DOR Software Version:", "lblSVersion", 6720, 1560},
    };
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
        if (r.left == 2280)
            caption(this, text, 120, r.top, 2055);
        else
            caption(this, text, 4680, r.top, 1935);
        QLabel* box = boxLabel(this, r.name, r.left, r.top, 2295, 255);
        box->setFont(courier);
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, Qt::white);
        box->setPalette(palette);
        header_[r.name] = box;
        clearsHelp(box);
    }
}

QLabel* ParameterScreenFrame::headerBox(const QString& name) const {
    const auto it = header_.find(name);
    return it == header_.end() ? nullptr : it->second;
}

int ParameterScreenFrame::addField(TableField field) {
    fields_.push_back(std::move(field));
    read_.emplace_back();
    return static_cast<int>(fields_.size()) - 1;
}

void ParameterScreenFrame::setWriteOrder(std::vector<int> order) {
    writeOrder_ = std::move(order);
}

void ParameterScreenFrame::addWorkingWidget(QWidget* widget) {
    working_.push_back(widget);
}

void ParameterScreenFrame::addNumberField(QLineEdit* box, NumberRule rule) {
    numbers_.emplace_back(box, std::move(rule));
}

NumberRule& ParameterScreenFrame::numberRule(QLineEdit* box) {
    for (auto& [b, rule] : numbers_) {
        if (b == box)
            return rule;
    }
    throw std::out_of_range("no number rule for " + box->objectName().toStdString());
}

void ParameterScreenFrame::setHelp(QWidget* control, const QString& text, int topic,
                                   HelpEvents on) {
    HelpEntry& entry = helpEntries_[control];
    if (on & OnFocus)
        entry.focus = Help{text, topic};
    if (on & OnMouse) {
        entry.mouse = Help{text, topic};
        control->setMouseTracking(true);
    }
}

void ParameterScreenFrame::clearsHelp(QWidget* widget) {
    clearsHelp_.insert(widget);
    widget->setMouseTracking(true);
}

void ParameterScreenFrame::withoutF9(QWidget* control) {
    withoutF9_.insert(control);
}

std::string ParameterScreenFrame::readBytes(int field) const {
    return read_.at(static_cast<std::size_t>(field)).value_or(std::string());
}

void ParameterScreenFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (state_ != State::Created)
        return;
    move(0, 0);
    watchDescendants();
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

bool ParameterScreenFrame::readFields() {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const TableField& f = fields_[i];
        if (!f.decode || (f.when && !f.when()))
            continue;
        if (!readField(static_cast<int>(i)))
            return false;
    }
    return true;
}

bool ParameterScreenFrame::readField(int field) {
    const auto i = static_cast<std::size_t>(field);
    const TableField& f = fields_.at(i);
    const session::TableText t = f.source == tables::Source::EngineTable
                                     ? session::Get_From_Engine_Table(f.table, f.offset, f.length)
                                     : session::Get_From_Table(f.table, f.offset, f.length);
    if (!t.ok || t.text.size() < static_cast<std::size_t>(f.length))
        return false;
    read_[i] = t.text.substr(0, static_cast<std::size_t>(f.length));
    if (f.decode)
        f.decode(*read_[i]);
    return true;
}

bool ParameterScreenFrame::writeFields() {
    std::vector<int> order = writeOrder_;
    if (order.empty()) {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            order.push_back(static_cast<int>(i));
    }
    for (const int i : order) {
        const TableField& f = fields_.at(static_cast<std::size_t>(i));
        if (!f.encode)
            continue;
        const auto& condition = f.writeWhen ? f.writeWhen : f.when;
        if (condition && !condition())
            continue;
        if (!writeField(i))
            return false;
    }
    return true;
}

bool ParameterScreenFrame::writeField(int field) {
    const auto i = static_cast<std::size_t>(field);
    const TableField& f = fields_.at(i);
    std::string bytes = unchanged(field) ? *read_[i] : f.encode(read_[i].value_or(std::string()));
    const int length = f.writeLength > 0 ? f.writeLength : f.length;
    bytes.resize(static_cast<std::size_t>(length), '\0');
    return session::Write_To_Table(f.table, f.offset, length, bytes);
}

QVariant controlState(const QWidget* control) {
    if (const auto* box = qobject_cast<const QLineEdit*>(control))
        return box->text();
    if (const auto* check = qobject_cast<const QCheckBox*>(control))
        return static_cast<int>(check->checkState());
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentIndex();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked();
    return {};
}

void ParameterScreenFrame::snapshot() {
    loadedState_.clear();
    for (const TableField& f : fields_) {
        for (const QWidget* c : f.controls)
            loadedState_[c] = controlState(c);
    }
    for (const QWidget* c : boundControls_)
        loadedState_[c] = controlState(c);
}

bool ParameterScreenFrame::changedSinceOpening(const QWidget* control) const {
    const auto it = loadedState_.find(control);
    return it == loadedState_.end() || it->second != controlState(control);
}

bool ParameterScreenFrame::unchanged(int field) const {
    const auto i = static_cast<std::size_t>(field);
    const TableField& f = fields_.at(i);
    if (!read_[i] || f.controls.empty())
        return false;
    return std::all_of(f.controls.begin(), f.controls.end(), [this](const QWidget* c) {
        const auto it = loadedState_.find(c);
        return it != loadedState_.end() && it->second == controlState(c);
    });
}

void ParameterScreenFrame::clamp(QLineEdit* box) {
    for (const auto& [b, rule] : numbers_) {
        if (b != box)
            continue;
        bool ok = false;
        double value = box->text().toDouble(&ok);
        if (!ok) {
            box->setText(rule.emptyValue);
            value = box->text().toDouble(&ok);
            if (!ok)
                return;
        }
        const auto text = [&rule](double v) {
            return rule.boundText ? rule.boundText(v) : numberText(v);
        };
        if (value > rule.maximum)
            box->setText(text(rule.maximum));
        else if (value < rule.minimum)
            box->setText(text(rule.minimum));
        return;
    }
}

void ParameterScreenFrame::clampAll() {
    for (const auto& entry : numbers_)
        clamp(entry.first);
}

void ParameterScreenFrame::cmdSaveExit_Click() {
    if (state_ != State::Editing || !saveExit_->isEnabled())
        return;
    clampAll();
    if (!checkBeforeSave())
        return;
    if (!confirmSave()) {
        cancel_->setFocus();
        return;
    }
    state_ = State::Programming;
    setBusy(saving_, true);
    bool written = false;
    {
        platform::Hourglass hourglass;
        written = writeFields();
        if (written && layout_.dataType > 0)
            // A failed commit is reported by the kernel; the settings are written.
            static_cast<void>(
                session::TriggerSave_Programming_History(session::VecuMid, layout_.dataType));
    }
    saving_->hide();
    if (!written && !left_ && !failureShown_) {
        platform::MsgBox("The module did not accept the data. Programming stopped: the "
                         "remaining settings were not written and no programming history was "
                         "recorded.",
                         "Programming Error", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Critical);
    }
    leave();
}

bool ParameterScreenFrame::confirmSave() {
    return session::ConfirmSaveSettings(layout_.saveTitle);
}

void ParameterScreenFrame::cmdCancel_Click() {
    if (state_ == State::Loading || state_ == State::Programming)
        return;
    leave();
}

void ParameterScreenFrame::leave() {
    if (left_)
        return;
    left_ = true;
    state_ = State::Closed;
    onLeave();
    session::Reset_KDOR();
    session::Close_Port();
    if (menu_)
        menu_->show();
    hide();
    deleteLater();
}

void ParameterScreenFrame::closeEvent(QCloseEvent* event) {
    if (state_ == State::Loading || state_ == State::Programming) {
        event->ignore(); // the exchange under way finishes first
        return;
    }
    leave();
    event->accept();
}

void ParameterScreenFrame::mouseMoveEvent(QMouseEvent* event) {
    if (!movedOverInnerControl(this, event->position().toPoint()))
        help_->clear();
    QWidget::mouseMoveEvent(event);
}

bool ParameterScreenFrame::hasMouseRule(const QObject* widget) const {
    if (clearsHelp_.contains(widget))
        return true;
    const auto it = helpEntries_.find(widget);
    return it != helpEntries_.end() && it->second.mouse.has_value();
}

bool ParameterScreenFrame::movedOverInnerControl(QObject* watched, QPoint pos) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // Qt's own parts of a widget (a scroll area's viewport) and unnamed captions belong to the
    // widget they lie in; every other widget is a control of its own.
    const auto isControl = [this](const QWidget* w) {
        const QString name = w->objectName();
        return hasMouseRule(w) || (!name.isEmpty() && !name.startsWith("qt_"));
    };
    for (QWidget* w = widget->childAt(pos); w && w != widget; w = w->parentWidget()) {
        if (isControl(w))
            return true;
    }
    return false;
}

void ParameterScreenFrame::showHelp(const Help& help) {
    help_->setText(help.text);
    if (help.topic != 0)
        platform::setHelpContextId(this, help.topic);
}

void ParameterScreenFrame::scrollPage(int direction) {
    if (!vscroll_ || !vscroll_->isEnabled())
        return;
    const int page = platform::twipsToPixels(PageTwips);
    const int value = vscroll_->value();
    const int stop = layout_.panel && layout_.panel->pageDownStop > 0
                         ? platform::twipsToPixels(layout_.panel->pageDownStop)
                         : vscroll_->maximum();
    if (direction > 0)
        vscroll_->setValue(value >= stop - page ? stop : value + page);
    else
        vscroll_->setValue(value <= page ? vscroll_->minimum() : value - page);
}

bool ParameterScreenFrame::numberKey(QLineEdit* box, const NumberRule& rule, QKeyEvent* key) {
    const QString text = key->text();
    if (text.isEmpty() || !text[0].isPrint())
        return false; // editing and navigation keys pass
    int code = text[0].unicode();
    const QString current = box->text();
    if (rule.keys == KeyRule::Decimal && code == '.') {
        const bool pointInSelection =
            box->hasSelectedText() && current.indexOf('.') >= box->selectionStart();
        if (current.contains('.') && !pointInSelection) {
            platform::beep();
            return true;
        }
    } else if (rule.keys == KeyRule::SignedDigits && code == '-') {
        const int at = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
        const bool minusKept =
            current.startsWith('-') && !(box->hasSelectedText() && box->selectionStart() == 0);
        if (at != 0 || minusKept) {
            platform::beep();
            return true;
        }
    } else if (!platform::DigitKeyFilter(code)) {
        return true;
    }
    if (current.size() >= rule.maxLength && !box->hasSelectedText()) {
        platform::beep();
        return true;
    }
    return false;
}

bool ParameterScreenFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            if (cancel_->isEnabled())
                cmdCancel_Click();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (auto* button = qobject_cast<QPushButton*>(watched)) {
                if (button->isEnabled())
                    button->click();
            } else if (saveExit_->isEnabled()) {
                cmdSaveExit_Click();
            }
            return true;
        case Qt::Key_F9:
            if (!withoutF9_.contains(watched))
                cmdSaveExit_Click();
            return true;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            if (!vscroll_)
                break;
            if (watched == saveExit_ || watched == cancel_ || watched == vscroll_ ||
                (watched == pictureContent_ && focusWidget() == pictureContent_)) {
                scrollPage(key->key() == Qt::Key_PageDown ? 1 : -1);
                return true;
            }
            // Passed on by a field: the panel does not page.
            if (watched == pictureContent_ || watched == pictureFrame_ ||
                watched == pictureFrame_->viewport())
                return true;
            break;
        default:
            break;
        }
        if (state_ == State::Editing) {
            for (const auto& [box, rule] : numbers_) {
                if (box == watched)
                    return numberKey(box, rule, key);
            }
        }
        break;
    }
    case QEvent::FocusIn: {
        if (controler_ && pictureContent_->isAncestorOf(qobject_cast<QWidget*>(watched)))
            controler_->SetScroll();
        for (const auto& entry : numbers_) {
            if (entry.first == watched) {
                QLineEdit* box = entry.first;
                box->selectAll();
                QTimer::singleShot(0, box, &QLineEdit::selectAll);
            }
        }
        const auto it = helpEntries_.find(watched);
        if (it != helpEntries_.end() && it->second.focus)
            showHelp(*it->second.focus);
        break;
    }
    case QEvent::FocusOut:
        if (state_ == State::Editing) {
            if (auto* box = qobject_cast<QLineEdit*>(watched))
                clamp(box);
        }
        break;
    case QEvent::Enter:
    case QEvent::MouseMove: {
        // A move over a control with its own rule, passed on to the frame around it, is that
        // control's alone.
        if (event->type() == QEvent::MouseMove &&
            movedOverInnerControl(watched, static_cast<QMouseEvent*>(event)->position().toPoint()))
            break;
        if (clearsHelp_.contains(watched)) {
            help_->clear();
            break;
        }
        const auto it = helpEntries_.find(watched);
        if (it != helpEntries_.end() && it->second.mouse)
            showHelp(*it->second.mouse);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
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

// ---- Controls from tables ----------------------------------------------------------------

Twips workingArea(const FrameLayout& layout) {
    if (layout.panel)
        return {0, 0, layout.panel->contentWidth, layout.panel->contentHeight};
    if (!layout.identityHeader)
        return {0, 0, layout.width, layout.buttonsTop};
    return WorkingBox;
}

std::vector<QString> frameControlNames(const FrameLayout& layout) {
    if (!layout.identityHeader)
        return {"Line1",    "Label24",      "Label25",     "cmdSaveExit",     "cmdCancel",
                "SSPanel1", "LoadingLabel", "SavingLabel", layout.headingName};
    std::vector<QString> names{"lblTitle",        "lblHistory",  "lblSerials",   "lblOemInfo",
                               "lblVehicle",      "lblCustInfo", "lblFleetInfo", "lblDatafile",
                               "lblVehID",        "lblVehSN",    "lblEngSN",     "lblSVersion",
                               "Line1",           "Label24",     "Label25",      "cmdSaveExit",
                               "cmdCancel",       "SSPanel1",    "LoadingLabel", "SavingLabel",
                               layout.headingName};
    if (layout.panel) {
        names.insert(names.end(), {"PictureFrame", "PictureContent", "VScroll1"});
    } else {
        names.push_back("Label1");
    }
    return names;
}

std::vector<std::string> checkControlTable(std::span<const ControlSpec> table,
                                           const FrameLayout& layout) {
    std::vector<std::string> faults;
    const auto fault = [&faults](const ControlSpec& c, const std::string& what) {
        faults.push_back(std::string(c.name) + ": " + what);
    };
    const Twips area = workingArea(layout);
    const std::vector<QString> reserved = frameControlNames(layout);
    std::map<std::string, const ControlSpec*> seen;
    for (const ControlSpec& c : table) {
        const std::string name = c.name ? c.name : "";
        if (name.empty())
            fault(c, "no objectName");
        else if (seen.contains(name))
            fault(c, "objectName given twice");
        else if (std::find(reserved.begin(), reserved.end(), QString::fromStdString(name)) !=
                 reserved.end())
            fault(c, "objectName of the frame's own control");

        // Inside the parent: a frame's children from its top left corner, top-level ones in
        // the working area.
        std::optional<Twips> outer = area;
        if (c.parent) {
            const auto it = seen.find(c.parent);
            if (it == seen.end() || it->second->kind != ControlKind::Frame) {
                fault(c, std::string("parent ") + c.parent + " is not an earlier Frame");
                outer.reset();
            } else {
                outer = Twips{0, 0, it->second->rect.width, it->second->rect.height};
            }
        }
        const Twips& r = c.rect;
        if (r.width <= 0 || r.height <= 0)
            fault(c, "no size");
        else if (outer && (r.left < outer->left || r.top < outer->top ||
                           r.left + r.width > outer->left + outer->width ||
                           r.top + r.height > outer->top + outer->height))
            fault(c, "outside its parent");

        for (const HelpSpec* h : {&c.help, &c.mouseHelp}) {
            if (h->text && h->topic == NoTopic)
                fault(c, "help text without a topic");
            if (!h->text && h->topic != NoTopic)
                fault(c, "help topic without a text");
        }
        if (c.number && c.kind != ControlKind::NumberBox)
            fault(c, "number rule on a control that is not a NumberBox");
        if (c.unitOf && c.kind != ControlKind::Label)
            fault(c, "unit of a control that is not a Label");
        if (!name.empty() && !seen.contains(name))
            seen[name] = &c;
    }
    return faults;
}

QWidget* ParameterScreenFrame::makeControl(const ControlSpec& spec, QWidget* parent) {
    const QString caption = spec.caption ? QString::fromUtf8(spec.caption) : QString();
    QWidget* w = nullptr;
    switch (spec.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        if (spec.align)
            label->setAlignment(spec.align);
        label->setWordWrap((spec.flags & WordWrap) != 0);
        w = label;
        break;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(caption, parent);
        box->setLayoutDirection(Qt::RightToLeft); // the caption on the left
        w = box;
        break;
    }
    case ControlKind::RadioButton:
        w = new QRadioButton(caption, parent);
        break;
    case ControlKind::NumberBox:
        w = new QLineEdit(parent);
        break;
    case ControlKind::ComboBox:
        w = new QComboBox(parent);
        break;
    case ControlKind::Frame:
        w = new QGroupBox(caption, parent);
        break;
    case ControlKind::Note: {
        auto* note = new QPlainTextEdit(caption, parent);
        note->setReadOnly(true);
        note->setFrameShape(QFrame::NoFrame);
        note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        note->setBackgroundRole(QPalette::Window);
        w = note;
        break;
    }
    }
    w->setObjectName(QString::fromUtf8(spec.name));
    platform::setGeometryTwips(w, spec.rect.left, spec.rect.top, spec.rect.width, spec.rect.height);
    if (spec.font.family || spec.font.points > 0 || spec.font.bold) {
        QFont font = spec.font.family ? QFont(spec.font.family) : w->font();
        if (spec.font.points > 0)
            font.setPointSizeF(spec.font.points);
        font.setBold(spec.font.bold);
        w->setFont(font);
    }
    return w;
}

void ParameterScreenFrame::buildControls(std::span<const ControlSpec> table) {
    QWidget* area = pictureContent_ ? pictureContent_ : static_cast<QWidget*>(this);
    const tables::Units shown = units();
    for (const ControlSpec& spec : table) {
        QWidget* parent = area;
        if (spec.parent) {
            parent = controls_.at(QString::fromUtf8(spec.parent));
        }
        QWidget* w = makeControl(spec, parent);
        controls_[w->objectName()] = w;
        if (parent == this)
            addWorkingWidget(w); // hidden with the working area while busy
        if (spec.unitOf) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(QString::fromStdString(tables::unitText(*spec.unitOf, shown)));
        }
        if (spec.help.text) {
            setHelp(w, QString::fromUtf8(spec.help.text), std::max(spec.help.topic, 0),
                    spec.mouseHelp.text ? static_cast<HelpEvents>(spec.help.on & ~OnMouse)
                                        : spec.help.on);
        }
        if (spec.mouseHelp.text)
            setHelp(w, QString::fromUtf8(spec.mouseHelp.text), std::max(spec.mouseHelp.topic, 0),
                    OnMouse);
        if (spec.number) {
            if (auto* box = qobject_cast<QLineEdit*>(w))
                addNumberField(box, *spec.number);
        }
        if (spec.flags & ClearsHelp)
            clearsHelp(w);
        if (spec.flags & NoF9)
            withoutF9(w);
        if (spec.flags & Disabled)
            w->setEnabled(false);
        if (spec.flags & Hidden)
            w->hide();
    }
}

// ---- Catalogue parameters bound to controls ----------------------------------------------

FieldBytes::FieldBytes(int offset, std::string read, tables::Units units)
    : offset_(offset), read_(std::move(read)), bytes_(read_), units_(std::move(units)) {}

std::string_view FieldBytes::of(const tables::Parameter& p) const {
    return tables::slice(p, bytes_, offset_);
}

void FieldBytes::put(const tables::Parameter& p, const std::string& bytes) {
    tables::splice(p, bytes_, offset_, bytes);
}

void FieldBytes::setOn(const tables::Parameter& p, bool on) {
    put(p, tables::encodeOn(p, on, of(p)));
}

void FieldBytes::setValue(const tables::Parameter& p, double shown) {
    put(p, tables::encodeDisplay(p, shown, of(p), units_));
}

void FieldBytes::setRaw(const tables::Parameter& p, std::int64_t raw) {
    put(p, tables::encodeRaw(p, raw, of(p)));
}

void FieldBytes::setText(const tables::Parameter& p, std::string_view text) {
    put(p, tables::encodeText(p, text, of(p)));
}

void FieldBytes::keep(const tables::Parameter& p) {
    const std::string_view was = tables::slice(p, read_, offset_);
    if (p.mask == 0) // the parameter owns its whole bytes
        put(p, std::string(was));
    else
        put(p, tables::encodeRaw(p, tables::rawValue(p, was), of(p)));
}

bool FieldBytes::isOn(const tables::Parameter& p) const {
    return tables::isOn(p, of(p));
}

std::int64_t FieldBytes::raw(const tables::Parameter& p) const {
    return tables::rawValue(p, of(p));
}

int ParameterScreenFrame::bind(const tables::Parameter& p, QWidget* control, FieldOptions options) {
    return bind(std::vector<Binding>{Binding(p, control)}, std::move(options));
}

int ParameterScreenFrame::readParameter(const tables::Parameter& p, FieldOptions options) {
    return bind(std::vector<Binding>{Binding(p)}, std::move(options));
}

int ParameterScreenFrame::bind(std::vector<Binding> bindings, FieldOptions options) {
    if (bindings.empty())
        throw std::logic_error("a field binds at least one parameter");
    const tables::Parameter& head = *bindings.front().parameter;
    int first = head.offset;
    int end = head.offset + tables::width(head);
    int firstStep = head.firstStep;
    for (const Binding& b : bindings) {
        if (b.parameter->entry != head.entry || b.parameter->source != head.source)
            throw std::logic_error("the parameters of one field lie in one table");
        first = std::min(first, b.parameter->offset);
        end = std::max(end, b.parameter->offset + tables::width(*b.parameter));
        firstStep = std::min(firstStep, b.parameter->firstStep);
        if (b.control)
            boundControls_.push_back(b.control);
    }
    if (options.length > 0)
        end = std::max(end, first + options.length);

    TableField f;
    f.table = head.entry;
    f.source = head.source;
    f.offset = first;
    f.length = end - first;
    f.writeLength = options.writeLength;
    // The field exists from its earliest parameter's step on.
    f.when = [this, firstStep, when = options.when] {
        return fromStep(firstStep) && (!when || when());
    };
    if (options.writeWhen) {
        f.writeWhen = [this, firstStep, when = options.when, writeWhen = options.writeWhen] {
            return fromStep(firstStep) && (!when || when()) && writeWhen();
        };
    }
    if (!options.writeOnly) {
        f.decode = [this, bindings, first](const std::string& bytes) {
            for (const Binding& b : bindings) {
                if (b.control && tables::existsAt(*b.parameter, step()))
                    showValue(b, tables::slice(*b.parameter, bytes, first));
            }
        };
    }
    const bool written = options.rule || std::any_of(bindings.begin(), bindings.end(),
                                                     [](const Binding& b) { return b.control; });
    if (written && head.source == tables::Source::VehicleDirectory) {
        f.encode = [this, bindings, first, rule = options.rule](const std::string& read) {
            FieldBytes field(first, read, units());
            for (const Binding& b : bindings) {
                // A value the technician did not change keeps the bytes read.
                if (b.control && tables::existsAt(*b.parameter, step()) &&
                    changedSinceOpening(b.control))
                    encodeControl(b, field);
            }
            if (rule)
                rule(field);
            return field.bytes();
        };
    }
    return addField(std::move(f));
}

void ParameterScreenFrame::showValue(const Binding& b, std::string_view bytes) {
    const tables::Parameter& p = *b.parameter;
    const bool isSwitch = p.kind == tables::Kind::Bit || p.kind == tables::Kind::Flag;
    if (auto* button = qobject_cast<QAbstractButton*>(b.control)) {
        button->setChecked(tables::isOn(p, bytes));
    } else if (auto* combo = qobject_cast<QComboBox*>(b.control)) {
        if (combo->count() == 0) {
            const std::string unit = tables::unitText(p, units());
            for (const tables::CodeText& c : p.codes) {
                std::string item(c.text);
                if (!unit.empty())
                    item += " " + unit;
                combo->addItem(QString::fromStdString(item));
            }
        }
        const std::int64_t code =
            isSwitch ? (tables::isOn(p, bytes) ? 1 : 0) : tables::rawValue(p, bytes);
        const int index = p.codes.empty() ? static_cast<int>(code) : tables::codeIndex(p, code);
        combo->setCurrentIndex(index < combo->count() ? index : -1);
    } else if (auto* box = qobject_cast<QLineEdit*>(b.control)) {
        if (p.kind == tables::Kind::Text)
            box->setText(latin1View(tables::text(p, bytes)));
        else
            box->setText(QString::fromStdString(tables::displayText(p, bytes, units())));
    }
}

void ParameterScreenFrame::encodeControl(const Binding& b, FieldBytes& field) const {
    const tables::Parameter& p = *b.parameter;
    const bool isSwitch = p.kind == tables::Kind::Bit || p.kind == tables::Kind::Flag;
    if (const auto* button = qobject_cast<const QAbstractButton*>(b.control)) {
        if (isSwitch)
            field.setOn(p, button->isChecked());
        else
            field.setRaw(p, button->isChecked() ? 1 : 0);
    } else if (const auto* combo = qobject_cast<const QComboBox*>(b.control)) {
        const int index = combo->currentIndex();
        if (index < 0)
            return; // nothing chosen: the bytes read stay
        const std::int64_t code =
            p.codes.empty() ? index : p.codes[static_cast<std::size_t>(index)].code;
        if (isSwitch)
            field.setOn(p, code != 0);
        else
            field.setRaw(p, code);
    } else if (const auto* box = qobject_cast<const QLineEdit*>(b.control)) {
        if (p.kind == tables::Kind::Text)
            field.setText(p, latin1Bytes(box->text()));
        else
            field.setValue(p, box->text().toDouble());
    }
}

std::optional<std::string> ParameterScreenFrame::bytesRead(const tables::Parameter& p) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const TableField& f = fields_[i];
        if (!read_[i] || f.table != p.entry || f.source != p.source)
            continue;
        if (p.offset >= f.offset && p.offset + tables::width(p) <= f.offset + f.length)
            return std::string(tables::slice(p, *read_[i], f.offset));
    }
    return std::nullopt;
}

std::optional<std::string> ParameterScreenFrame::readNow(const tables::Parameter& p) {
    const int n = tables::width(p);
    const session::TableText t = p.source == tables::Source::EngineTable
                                     ? session::Get_From_Engine_Table(p.entry, p.offset, n)
                                     : session::Get_From_Table(p.entry, p.offset, n);
    if (!t.ok || t.text.size() < static_cast<std::size_t>(n))
        return std::nullopt;
    return t.text.substr(0, static_cast<std::size_t>(n));
}

bool ParameterScreenFrame::readOn(const tables::Parameter& p) const {
    const auto bytes = bytesRead(p);
    return bytes && tables::isOn(p, *bytes);
}

std::int64_t ParameterScreenFrame::readRaw(const tables::Parameter& p) const {
    const auto bytes = bytesRead(p);
    return bytes ? tables::rawValue(p, *bytes) : 0;
}

double ParameterScreenFrame::readValue(const tables::Parameter& p) const {
    const auto bytes = bytesRead(p);
    return bytes ? tables::engineering(p, *bytes) : 0;
}

} // namespace qwl3
