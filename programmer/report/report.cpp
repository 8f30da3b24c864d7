#include "report.h"

#include "drivesections.h"
#include "enginesection.h"
#include "fleetsections.h"
#include "generalsections.h"
#include "ptosections.h"
#include "reporttext.h"
#include "sections.h"
#include "selectiondialogs.h"
#include "shutdownsection.h"
#include "vehicledatasection.h"

#include "engineidentification.h"
#include "screens.h"

#include "session/dalform.h"
#include "session/int_dll.h"
#include "session/sessionstate.h"

#include "forms/hourglass.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <vector>

namespace qwl3::report {

namespace {

constexpr int IdentificationIntervalMs = 200;

QString latin(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string dropField(std::string_view text) {
    const std::size_t star = text.find('*');
    return std::string(star == std::string_view::npos ? text : text.substr(star + 1));
}

} // namespace

std::string engineSerialNumber(std::string_view componentId) {
    return dropField(dropField(componentId));
}

// The busy state of a driver, undone on every way out of it.
class BusyScope {
public:
    BusyScope(Report& screen, ReportOutputTarget& target) : screen_(screen), target_(target) {
        hourglass_.emplace();
        screen_.closeButton_->setEnabled(false);
        target_.Visible(false);
        screen_.printButton_->setEnabled(false);
        screen_.viewButton_->setEnabled(false);
        screen_.loadingLabel_->show();
        screen_.busy_ = true;
    }
    ~BusyScope() {
        hourglass_.reset();
        screen_.printButton_->setEnabled(true);
        screen_.viewButton_->setEnabled(true);
        screen_.closeButton_->setEnabled(true);
        try {
            target_.Visible(true);
        } catch (const std::exception&) {
            // No target shows a failure when it is shown again.
        }
        screen_.loadingLabel_->hide();
        screen_.busy_ = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Report& screen_;
    ReportOutputTarget& target_;
    std::optional<platform::Hourglass> hourglass_;
};

Report::Report(QWidget* mainWindow, QWidget* hub) : QWidget(mainWindow), hub_(hub) {
    mainWindow_ = mainWindow;
    setObjectName("Report");
    setWindowTitle(QStringLiteral("View Current Parameters"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    platform::setGeometryTwips(this, 0, 0, 9525, 6735);

    auto* frame = new QLabel(this);
    frame->setObjectName("Frame1");
    frame->setFrameShape(QFrame::Box);
    platform::setGeometryTwips(frame, 240, 120, 9015, 5415);

    reportText_ = new QPlainTextEdit(frame);
    reportText_->setObjectName("ReportText");
    reportText_->setReadOnly(true);
    reportText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    reportText_->setFont(QFont(QStringLiteral("Courier New"), 8));
    platform::setGeometryTwips(reportText_, 120, 240, 8775, 5055);

    loadingLabel_ = new QLabel(QStringLiteral("Loading Data"), frame);
    loadingLabel_->setObjectName("LoadingLabel");
    loadingLabel_->setAlignment(Qt::AlignCenter);
    loadingLabel_->setFrameShape(QFrame::Box);
    loadingLabel_->setFont(QFont(QStringLiteral("MS Sans Serif"), 18));
    platform::setGeometryTwips(loadingLabel_, 2520, 2160, 3615, 615);
    loadingLabel_->hide();

    std::vector<QWidget*> boxes;
    for (const auto& [name, left, width] :
         {std::tuple{"Label1", 360, 5895}, std::tuple{"Label24", 6360, 2895}}) {
        QLabel* box = boxLabel(this, name, left, 5640, width, 495);
        box->lower();
        boxes.push_back(box);
    }
    const QFont buttonFont(QStringLiteral("Arial"), 8);
    const auto makeButton = [&](const char* name, const QString& caption, int left, int width,
                                int height) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setFont(buttonFont);
        b->setAutoDefault(false);
        platform::setGeometryTwips(b, left, 5760, width, height);
        return b;
    };
    viewButton_ = makeButton("Command2", QStringLiteral("Select Report to View"), 480, 2775, 255);
    printButton_ = makeButton("Command1", QStringLiteral("Print/Save Report(s)"), 3360, 2775, 255);
    closeButton_ = makeButton("CmdCancel", QStringLiteral("Close"), 7680, 1452, 252);
    viewButton_->setDefault(true);

    hintLine_ = new QLabel(this);
    hintLine_->setObjectName("SSPanel1");
    hintLine_->setFont(QFont(QStringLiteral("Arial"), 8));
    platform::setGeometryTwips(hintLine_, 360, 6240, 8895, 375);

    const HintLine line = [this](const QString& text) { hint(text); };
    addHint(closeButton_, QStringLiteral("Return to the Main Menu"), line);
    addHint(printButton_, QStringLiteral("Select the desired report(s) to print"), line);
    addHint(viewButton_, QStringLiteral("Select the desired report to view"), line);
    clearHintOver(this, line);
    for (QWidget* box : boxes)
        clearHintOver(box, line);

    connect(viewButton_, &QPushButton::clicked, this, &Report::Command2_Click);
    connect(printButton_, &QPushButton::clicked, this, &Report::Command1_Click);
    connect(closeButton_, &QPushButton::clicked, this, &Report::CmdCancel_Click);
    hubKeys(
        this, closeButton_, [this] { CmdCancel_Click(); }, viewButton_);
}

Report::~Report() {
    restoreTripInfo();
}

SelRep* Report::selRep() {
    if (!selRep_)
        selRep_ = std::make_unique<SelRep>(this, [this](const QString& t) { hint(t); });
    return selRep_.get();
}

SelPrn* Report::selPrn() {
    if (!selPrn_)
        selPrn_ = std::make_unique<SelPrn>(this, [this](const QString& t) { hint(t); });
    return selPrn_.get();
}

void Report::hint(const QString& text) {
    hintLine_->setText(text);
}

void Report::setButtonsEnabled(bool enabled) {
    viewButton_->setEnabled(enabled);
    printButton_->setEnabled(enabled);
    closeButton_->setEnabled(enabled);
}

void Report::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!activationDue_)
        return;
    activationDue_ = false;
    QTimer::singleShot(0, this, &Report::activate);
}

void Report::closeEvent(QCloseEvent* event) {
    leave();
    event->accept();
}

void Report::activate() {
    tripInfoWasOn_ = false;
    setButtonsEnabled(false);
    hint(QString());
    QFont hintFont = hintLine_->font();
    hintFont.setPointSize(10);
    hintLine_->setFont(hintFont);

    session::SessionState& s = session::sessionState();
    if (s.InstalledComponents.OtherMakeEngine) {
        if (!session::connect_kdor()) {
            setButtonsEnabled(true);
            leave();
            return;
        }
    } else {
        identification_ = new EngineIdentification(
            this, {.intervalMs = IdentificationIntervalMs,
                   .fleetByte = EngineIdentification::FleetByte::WhenSetAtStep16,
                   .connectMessage = false});
        const QPointer<Report> alive(this);
        const EngineIdResult result = identification_->run();
        if (!alive || left_)
            return;
        tripInfoWasOn_ = identification_->fleetDataChanged();
        if (result.outcome == EngineIdOutcome::NoConnection ||
            result.outcome == EngineIdOutcome::Aborted) {
            setButtonsEnabled(true);
            leave();
            return;
        }
        eecuSerialNumber_ = engineSerialNumber(result.componentId);
        if (result.softwareId)
            eecuPartField3_ = result.softwareId->datafilePart;
        // Without an engine identified in this visit no earlier type is used.
        if (result.outcome != EngineIdOutcome::Identified)
            s.EecuSoftwareType = 0;
    }
    setButtonsEnabled(true);
    ready_ = true;
    Command2_Click();
}

void Report::restoreTripInfo() {
    if (identification_ && session::sessionState().PortOpen)
        static_cast<void>(identification_->restoreFleetData());
}

void Report::leave() {
    if (left_)
        return;
    left_ = true;
    if (identification_)
        identification_->abort();
    restoreTripInfo();
    session::Reset_KDOR();
    session::Close_Port();
    if (hub_)
        hub_->show();
    hide();
    deleteLater();
}

void Report::CmdCancel_Click() {
    if (!closeButton_->isEnabled())
        return;
    leave();
}

void Report::Command2_Click() {
    const int number = selRep()->choose();
    if (number == 0 || left_)
        return;
    unread_.clear();
    ReportTextType target(reportText_);
    try {
        runDriver(number, target);
    } catch (const std::exception& e) {
        platform::MsgBox(QStringLiteral("The report could not be shown: ") + latin(e.what()));
    }
    reportUnreadValues();
}

void Report::Command1_Click() {
    // After a print error the dialog comes back, its boxes unticked by its activation.
    for (;;) {
        const PrintChoice choice = selPrn()->choose();
        if (choice.action == PrintAction::None || choice.sections.empty() || left_)
            return;
        if (printRun(choice.action, choice.sections) != RunEnd::PrintFailed || left_)
            return;
    }
}

Report::RunEnd Report::printRun(PrintAction action, const std::vector<int>& sections) {
    unread_.clear();
    if (action == PrintAction::Print) {
        try {
            const std::unique_ptr<ReportPrintType> target = ReportPrintType::create(this);
            if (!target)
                return RunEnd::Cancelled;
            for (int number : sections)
                runDriver(number, *target);
            target->close();
        } catch (const std::exception&) {
            platform::MsgBox(QStringLiteral("An error occurred while attempting to print.  Make "
                                            "sure printer is online and ready, then try again."));
            return RunEnd::PrintFailed;
        }
    } else {
        try {
            const std::unique_ptr<ReportFileType> target = ReportFileType::create(this);
            if (!target)
                return RunEnd::Cancelled;
            for (int number : sections)
                runDriver(number, *target);
            target->close();
        } catch (const std::exception& e) {
            platform::MsgBox(latin(e.what()), QString(), platform::MsgBoxButtons::OK,
                             platform::MsgBoxIcon::Exclamation);
            return RunEnd::SaveFailed;
        }
    }
    reportUnreadValues();
    return RunEnd::Done;
}

void Report::reportUnreadValues() {
    if (unread_.sections().empty())
        return;
    QString names;
    for (const std::string& name : unread_.sections()) {
        if (!names.isEmpty())
            names += QStringLiteral(", ");
        names += latin(name);
    }
    platform::MsgBox(QStringLiteral("Some values could not be read from the truck and show as "
                                    "N/A in: ") +
                         names + QStringLiteral("."),
                     QString(), platform::MsgBoxButtons::OK, platform::MsgBoxIcon::Exclamation);
}

void Report::runDriver(int number, ReportOutputTarget& ReportContent) {
    const SectionInfo& info = section(number);
    ReportContent.Cls();
    const BusyScope busy(*this, ReportContent);
    ReportContent.FontBold(true);
    ReportContent.FontSize("10");
    ReportContent.OutputTab(info.titleColumn);
    ReportContent.Output(info.title);
    ReportContent.OutputLF();
    ReportContent.Output(TitleRule);
    ReportContent.OutputLF();
    ReportContent.OutputLF();
    ReportContent.FontBold(false);
    ReportContent.FontSize("8");
    std::string name(info.title);
    if (!name.empty() && name.back() == ':')
        name.pop_back();
    unread_.startSection(name);
    switch (number) {
    case VehicleDataSection:
        ViewVehicleData(ReportContent);
        break;
    case ShutdownSection: {
        EngineReads engine(unread_);
        DisplayCDShutdown(ReportContent, unread_, engine);
        break;
    }
    case CabFanSection:
        DisplayCabFan(ReportContent, unread_);
        break;
    case EngineSection:
        ViewEngineData(ReportContent);
        break;
    case FleetDataSection:
        ViewFleetData(ReportContent);
        break;
    case DriverIncentiveSection:
        ViewDriverIncentData(ReportContent);
        break;
    default:
        viewDriveSection(number, ReportContent, unread_);
        break;
    }
    ReportContent.EndDoc();
}

void viewDriveSection(int number, ReportOutputTarget& ReportContent, UnreadValues& unread) {
    SectionSource source = SectionSource::live(unread);
    switch (number) {
    case GeneralVocationSection:
        DisplayCDGen(ReportContent, source);
        ReportContent.OutputLF();
        DisplayCDVocation(ReportContent, source);
        break;
    case CruiseSection:
        DisplayCDCruise(ReportContent, source);
        break;
    case ThrottleSection:
        DisplayCDThrottle(ReportContent, source);
        break;
    case PtoSection:
        DisplayPTO12(ReportContent, source);
        ReportContent.EndDoc();
        DisplayPTO34(ReportContent, source);
        break;
    default:
        break;
    }
}

void Report::ViewEngineData(ReportOutputTarget& ReportContent) {
    const session::SessionState& s = session::sessionState();
    const EngineIdentity identity{eecuPartField3_, eecuSerialNumber_, s.EecuSoftwarePart,
                                  s.EecuSoftwareType};
    EngineReads engine(unread_);
    if (s.EecuSoftwareType >= 100) {
        DisplayEdc7EngineHistory(ReportContent, engine);
        ReportContent.OutputLF();
        EDC7_DisplayEngineData(ReportContent, engine, identity);
    } else {
        DisplayEngineHistory(ReportContent, engine);
        ReportContent.OutputLF();
        DisplayEngineData(ReportContent, engine, identity);
    }
}

void Report::ViewVehicleData(ReportOutputTarget& ReportContent) {
    DisplaySerialNumbers(ReportContent);
    DisplayProgrammingHistory(ReportContent, unread_);
    DisplayVehicleData(ReportContent, unread_);
}

void Report::ViewFleetData(ReportOutputTarget& ReportContent) {
    DisplayFleetTheft(ReportContent, unread_);
    ReportContent.OutputLF();
    DisplayFleetTrip(ReportContent, unread_, tripInfoWasOn_);
    ReportContent.OutputLF();
    DisplayFleetTrigger(ReportContent, unread_);
}

void Report::ViewDriverIncentData(ReportOutputTarget& ReportContent) {
    DisplayDriverIncentive(ReportContent, unread_);
}

} // namespace qwl3::report
