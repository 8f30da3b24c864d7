#include "session/faulttbl.h"

#include "forms/msgbox.h"
#include "forms/twips.h"

#include "codec/cp1252.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace session {

namespace {

constexpr int FormWidth = 7755;
constexpr int FormHeight = 6300;

QFont dialogFont() {
    QFont font("Arial");
    font.setPointSizeF(8.25);
    return font;
}

// Controller text with CR LF line ends as the box shows it.
QString fromControllerText(const std::string& bytes) {
    return QString::fromStdString(platform::cp1252ToUtf8(bytes)).replace("\r\n", "\n");
}

} // namespace

faulttbl::faulttbl(FaultTableSource source, std::uint8_t mid, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      source_(std::move(source)), mid_(mid) {
    setObjectName("faulttbl");
    setWindowTitle("Fault Table");
    setModal(true);
    setFixedSize(platform::twipsToPixels(FormWidth), platform::twipsToPixels(FormHeight));

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName("Text1");
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setFont(dialogFont());
    QPalette palette = Text1->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    Text1->setPalette(palette);
    platform::setGeometryTwips(Text1, 120, 0, 7455, 5415);

    Command1 = new QPushButton("Clear Fault Table", this);
    Command1->setObjectName("Command1");
    Command1->setFont(dialogFont());
    Command1->setDefault(true);
    platform::setGeometryTwips(Command1, 1680, 5520, 1815, 375);

    Command2 = new QPushButton("Cancel", this);
    Command2->setObjectName("Command2");
    Command2->setFont(dialogFont());
    Command2->setAutoDefault(false);
    platform::setGeometryTwips(Command2, 3720, 5520, 1815, 375);

    connect(Command1, &QPushButton::clicked, this, &faulttbl::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &faulttbl::Command2_Click);
}

bool faulttbl::showFor(FaultTableSource source, std::uint8_t mid, QWidget* parent) {
    faulttbl dialog(std::move(source), mid, parent);
    dialog.Form_Load();
    dialog.exec();
    return dialog.cleared();
}

void faulttbl::Form_Load() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    const FaultTableList list = BuildFaultTableList(mid_, source_);
    if (list.message)
        platform::MsgBox(QString::fromStdString(list.message->text),
                         QString::fromStdString(list.message->title), platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::None, platform::MsgBoxDefaultButton::Button1, this);
    Text1->setPlainText(fromControllerText(list.text));
}

void faulttbl::Command1_Click() {
    if (source_.clear)
        source_.clear(mid_);
    cleared_ = true;
    accept();
}

void faulttbl::Command2_Click() {
    reject();
}

} // namespace session
