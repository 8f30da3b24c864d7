// QWL3's password access against the simulated truck with the program's own windows: the
// stored fault table shown before the password, cleared, then the password dialog. Every round
// of the kernel's waits on the way (the history reads, the pauses around the password dialog,
// the replies, the history record) shows the busy pointer, with every window painted, and both
// dialogs the normal pointer, whether the caller's busy pointer is the kernel's hourglass (a
// menu) or one of its own held across the access (a screen's opening).
#include "access_fixture.h"

#include "session/dalformpassword.h"
#include "session/faulttbl.h"
#include "session/msgboxdialogs.h"
#include "session/passwordaccess.h"
#include "session/proghistory.h"

#include "forms/delaywithevents.h"
#include "forms/hourglass.h"
#include "wait_rounds.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>

using namespace accesstest;
using namespace session;

namespace {

// The program's dialogs (QWL3's are these two), each round of a wait checked before its events.
class ProgramDialogs : public MsgBoxDialogs, public DalformAccessDialogs {
public:
    void pumpEvents() override {
        rounds.round();
        MsgBoxDialogs::pumpEvents();
    }

    testsupport::WaitRounds rounds;
};

// The busy pointer the caller shows across the access.
enum class CallerPointer { KernelHourglass, OwnHourglass };

} // namespace

class AccessWaits : public AccessTruck, public ::testing::WithParamInterface<CallerPointer> {};

TEST_P(AccessWaits, TheFaultTableBeforeThePasswordAndEveryWaitAfterIt) {
    connectedWithAccess(qwl3Profile());
    auto program = std::make_shared<ProgramDialogs>();
    sessionState().setDialogs(program);

    // The technician clears the fault table and types the customer data password.
    std::vector<std::string> shown;
    QTimer technician;
    QObject::connect(&technician, &QTimer::timeout, [&shown] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* table = qobject_cast<faulttbl*>(modal)) {
            shown.emplace_back("faulttbl");
            table->Command1->click();
        } else if (auto* form = qobject_cast<Dalform*>(modal)) {
            shown.emplace_back("Dalform");
            form->Password_Entry->setText("SIMCUST");
            form->Ok_Password->click();
        }
    });
    technician.start(20);

    // The menu that asked, greyed while the access runs.
    QWidget menu;
    menu.setWindowTitle("Main Menu");
    auto* button = new QPushButton("Customer Data/Vehicle ECU", &menu);
    menu.resize(400, 300);
    platform::ShowPainted(&menu);
    button->setEnabled(false);
    std::optional<platform::Hourglass> own;
    if (GetParam() == CallerPointer::OwnHourglass)
        own.emplace();
    else
        SetHourglass(true);
    PreGrabHistories();
    EXPECT_TRUE(KDOR_Password_Access(VecuMid, CustomerData))
        << side(VecuMid)->accesses().size() << " accesses on the truck";
    SetHourglass(false);
    own.reset();

    EXPECT_EQ(shown, (std::vector<std::string>{"faulttbl", "Dalform"}));
    EXPECT_FALSE(sessionState().LoggedFaults) << "cleared";
    EXPECT_GT(program->rounds.rounds(), 0);
    EXPECT_TRUE(program->rounds.failures().empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    sessionState().setDialogs(script);
}

INSTANTIATE_TEST_SUITE_P(Callers, AccessWaits,
                         ::testing::Values(CallerPointer::KernelHourglass,
                                           CallerPointer::OwnHourglass),
                         [](const ::testing::TestParamInfo<CallerPointer>& info) {
                             return info.param == CallerPointer::KernelHourglass ? "KernelHourglass"
                                                                                 : "OwnHourglass";
                         });
