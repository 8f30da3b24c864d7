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

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qwl3 {

namespace {

constexpr int PageTwips = 1000;

QString latin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString part(const std::string& bytes, std::size_t first, std::size_t count) {
    if (first >= bytes.size())
        return {};
    return latin1(bytes.substr(first, count));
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

std::uint8_t byteAt(const std::string& bytes, std::size_t i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

} // namespace

IdentityParts splitIdentity(const std::string& bytes) {
    return {part(bytes, 0, 17), part(bytes, 17, 6), part(bytes, 23, 6), part(bytes, 39, 10)};
}

QString headerSoftwareVersion(const std::string& version) {
    return latin1(version.substr(0, std::min<std::size_t>(version.size(), 9)));
}

QString frameTitle() {
    return QStringLiteral("K-DOR") + QChar(0x00AE) + QStringLiteral(" III SYSTEM INFORMATION");
}

QString numberText(double value) {
    const double rounded = session::RoundToDecimals(value, 4);
    if (rounded == std::floor(rounded))
        return QString::number(static_cast<long long>(rounded));
    QString text = QString::number(rounded, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    return text;
}

TableField checkField(int table, int offset, QCheckBox* box) {
    TableField f;
    f.table = table;
    f.offset = offset;
    f.length = 1;
    f.decode = [box](const std::string& bytes) { box->setChecked(byteAt(bytes, 0) != 0); };
    f.encode = [box](const std::string&) { return session::ByteToChar(box->isChecked() ? 1 : 0); };
    f.controls = {box};
    return f;
}

TableField bitsField(int table, int offset, std::vector<BitBox> boxes) {
    TableField f;
    f.table = table;
    f.offset = offset;
    f.length = 1;
    f.decode = [boxes](const std::string& bytes) {
        const std::uint8_t value = byteAt(bytes, 0);
        for (const BitBox& b : boxes)
            b.box->setChecked((value & b.bit) != 0);
    };
    f.encode = [boxes](const std::string& read) {
        int value = byteAt(read, 0);
        for (const BitBox& b : boxes) {
            if (b.box->isChecked())
                value |= b.bit;
            else
                value &= ~b.bit;
        }
        return session::ByteToChar(value);
    };
    for (const BitBox& b : boxes)
        f.controls.push_back(b.box);
    return f;
}

TableField wordField(int table, int offset, QLineEdit* box, double countsPerUnit) {
    TableField f;
    f.table = table;
    f.offset = offset;
    f.length = 2;
    f.decode = [box, countsPerUnit](const std::string& bytes) {
        const int word = byteAt(bytes, 0) | (byteAt(bytes, 1) << 8);
        box->setText(numberText(word / countsPerUnit));
    };
    f.encode = [box, countsPerUnit](const std::string&) {
        const double counts = session::RoundToInteger(box->text().toDouble() * countsPerUnit);
        return session::LongToBytesLE(static_cast<std::int32_t>(std::clamp(counts, 0.0, 65535.0)));
    };
    f.controls = {box};
    return f;
}

ParameterScreenFrame::ParameterScreenFrame(QWidget* mainWindow, QWidget* menu, FrameLayout layout)
    : QWidget(mainWindow), menu_(menu), layout_(std::move(layout)) {
    setWindowTitle(layout_.caption);
    setMouseTracking(true);
    platform::setGeometryTwips(this, 0, 0, layout_.width, layout_.height);
    buildHeader();

    const int width = 9255;
    if (layout_.panel) {
        const FramePanel& p = *layout_.panel;
        pictureFrame_ = new QScrollArea(this);
        pictureFrame_->setObjectName("PictureFrame");
        pictureFrame_->setFrameShape(QFrame::NoFrame);
        pictureFrame_->setWidgetResizable(false);
        pictureFrame_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pictureFrame_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        platform::setGeometryTwips(pictureFrame_, p.left, p.top, p.width + 240, p.height);
        pictureContent_ = new QWidget;
        pictureContent_->setObjectName("PictureContent");
        pictureContent_->setMouseTracking(true);
        pictureContent_->resize(platform::twipsToPixels(p.contentWidth),
                                platform::twipsToPixels(p.contentHeight));
        pictureFrame_->setWidget(pictureContent_);
        vscroll_ = pictureFrame_->verticalScrollBar();
        vscroll_->setObjectName("VScroll1");
        heading_ = new QLabel(layout_.heading, pictureContent_);
        platform::setGeometryTwips(heading_, 0, 0, p.contentWidth, 255);
        clearsHelp(pictureFrame_);
        clearsHelp(pictureContent_);
    } else {
        workBox_ = boxLabel(this, "Label1", 120, 2400, width, 3135);
        heading_ = new QLabel(layout_.heading, this);
        platform::setGeometryTwips(heading_, 240, 2520, 8880, 255);
        clearsHelp(workBox_);
    }
    heading_->setObjectName(layout_.headingName);
    heading_->setFont(boldFont(9));
    line_ = new QFrame(this);
    line_->setObjectName("Line1");
    line_->setFrameShape(QFrame::HLine);
    platform::setGeometryTwips(line_, 240, layout_.panel ? 2400 : 2760, 9000, 15);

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

    QFont notice("Arial");
    notice.setPointSizeF(14.25);
    loading_ = boxLabel(this, "LoadingLabel", 2760, 3480, 3855, 855);
    loading_->setText("Extracting Module Data (Please Wait)");
    saving_ = boxLabel(this, "SavingLabel", 2760, 3480, 3855, 855);
    saving_->setText("Programming Module Data (Please Wait)");
    for (QLabel* l : {loading_, saving_}) {
        l->setFont(notice);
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
    for (const Row& r : rows) {
        if (r.left == 2280)
            caption(this, r.caption, 120, r.top, 2055);
        else
            caption(this, r.caption, 4680, r.top, 1935);
        QLabel* box = boxLabel(this, r.name, r.left, r.top, 2295, 255);
        box->setFont(courier);
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, Qt::white);
        box->setPalette(palette);
        header_[r.name] = box;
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
    bool ok = false;
    {
        platform::Hourglass hourglass;
        setBusy(loading_, true);
        help_->clear();
        for (auto& [name, box] : header_) {
            if (name != "lblTitle")
                box->clear();
        }
        const auto& histories = session::sessionState().ProgHistorySummary;
        header_.at("lblOemInfo")->setText(latin1(histories[0]));
        header_.at("lblVehicle")->setText(latin1(histories[1]));
        header_.at("lblCustInfo")->setText(latin1(histories[2]));
        header_.at("lblFleetInfo")->setText(latin1(histories[3]));
        const session::TableText identity = session::Get_From_Table(220, 2, 49);
        if (left_)
            return;
        if (identity.ok) {
            const IdentityParts parts = splitIdentity(identity.text);
            header_.at("lblVehID")->setText(parts.vehicleId);
            header_.at("lblVehSN")->setText(parts.vehicleSn);
            header_.at("lblEngSN")->setText(parts.engineSn);
            header_.at("lblDatafile")->setText(parts.datafile);
        }
        header_.at("lblSVersion")
            ->setText(headerSoftwareVersion(session::sessionState().VecuSoftwareVersion));
        ok = identity.ok && readFields();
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
    saveExit_->setFocus();
    if (vscroll_)
        vscroll_->setValue(0);
}

void ParameterScreenFrame::setBusy(QLabel* notice, bool busy) {
    if (workBox_)
        workBox_->setEnabled(!busy);
    if (pictureFrame_) {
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
    const session::TableText t = session::Get_From_Table(f.table, f.offset, f.length);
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
    bytes.resize(static_cast<std::size_t>(f.length), '\0');
    return session::Write_To_Table(f.table, f.offset, f.length, bytes);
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
    if (!session::ConfirmSaveSettings(layout_.saveTitle)) {
        cancel_->setFocus();
        return;
    }
    state_ = State::Programming;
    setBusy(saving_, true);
    bool written = false;
    {
        platform::Hourglass hourglass;
        written = writeFields();
        if (written)
            // A failed commit is reported by the kernel; the settings are written.
            static_cast<void>(
                session::TriggerSave_Programming_History(session::VecuMid, layout_.dataType));
    }
    saving_->hide();
    if (!written && !left_) {
        platform::MsgBox("The module did not accept the data. Programming stopped: the "
                         "remaining settings were not written and no programming history was "
                         "recorded.",
                         "Programming Error", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Critical);
    }
    leave();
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
    help_->clear();
    QWidget::mouseMoveEvent(event);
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
    if (direction > 0)
        vscroll_->setValue(value >= vscroll_->maximum() - page ? vscroll_->maximum()
                                                               : value + page);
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

} // namespace qwl3
