// One QApplication for each window test program, made before its first test and gone after
// its last one. Linked into every test that kdor_test marks GUI.

#include "case_timer.h"

#include "forms/fonts.h"
#include "forms/owners.h"
#include "forms/placement.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Ends, after each case, the polling timers it left (case_timer.h), so that cases run in one
// process stay as independent as cases run one by one.
class CaseTimerEnd : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo&) override { testsupport::endCaseTimers(); }
};

class QtApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override {
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // The programs' fonts and their dialogs' placement and owners, as each program's start sets
        // them.
        platform::installFormFonts();
        platform::installDialogPlacement();
        platform::installDialogOwners();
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
