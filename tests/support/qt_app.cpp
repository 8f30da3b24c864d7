// One QApplication for each window test program, made before its first test and gone after
// its last one. Linked into every test that kdor_test marks GUI.

#include "case_timer.h"

#include "forms/fonts.h"
#include "forms/owners.h"
#include "forms/placement.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Ends, after each case, the polling timers it left (case_timer.h), so that cases run in one
// process stay as independent as cases run one by one.
class CaseTimerEnd : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo&) override { testsupport::endCaseTimers(); }
};

// The font database loaded, and each face the forms name looked up in its two weights, as a
// program's start makes its first lookups before its first window shows (QWL3's main menu sizes
// its logo's name as it is made): the first window a case makes does not pay for them while the
// fixtures' watchdog watches (the database's loading alone takes hundreds of milliseconds on a
// loaded machine).
void firstFontLookups() {
    for (const platform::FaceSubstitute& substitute : platform::faceSubstitutes())
        for (const bool bold : {false, true}) {
            QFont font(QString::fromLatin1(substitute.face));
            font.setBold(bold);
            QFontMetrics(font).horizontalAdvance(QStringLiteral("K-DOR III"));
        }
}

class QtApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override {
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // The programs' fonts and their dialogs' placement and owners, as each program's start sets
        // them.
        platform::installFormFonts();
        platform::installDialogPlacement();
        platform::installDialogOwners();
        firstFontLookups();
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "kdor_gui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

[[maybe_unused]] testing::TestEventListener* const caseTimerEnd = [] {
    auto* listener = new CaseTimerEnd;
    testing::UnitTest::GetInstance()->listeners().Append(listener); // owned by the listeners
    return listener;
}();

} // namespace
