/*
 * Checks the key filters at two levels. Tables call the filter functions directly with a key code
 * and the text already in the box; the other tests type into line edits that have a filter
 * installed. A BeepCounter stands by in both, since a refused key is noticed by its beep as well
 * as by its missing character.
 */
#include "forms/keyfilters.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// One key press: a character code, where 8 is Backspace and 13 is Return, the text already in the
// box, and whether the key may pass.
struct KeyCase {
    int key;
    const char* focusedText;
    bool passes;
};

// Runs one filter over a table: a passing key keeps its code and does not beep; a refused
// key becomes 0 and beeps once.
template <typename Filter> void checkTable(Filter filter, std::initializer_list<KeyCase> cases) {
    for (const KeyCase& c : cases) {
        BeepCounter beeps;
        // A copy, because the filter takes the code by reference and sets it to 0 when it refuses
        // the key.
        int code = c.key;
        const bool result = filter(code, QString::fromLatin1(c.focusedText));
        SCOPED_TRACE(testing::Message() << "key " << c.key << " text \"" << c.focusedText << "\"");
        EXPECT_EQ(result, c.passes);
        EXPECT_EQ(code, c.passes ? c.key : 0);
        EXPECT_EQ(beeps.count(), c.passes ? 0 : 1);
    }
}

} // namespace

TEST(KeyFilters, DigitFilterPassesDigitsAndBackspaceOnly) {
    // The digit filter does not look at the text, so the lambda drops that argument to fit the
    // table's call.
    checkTable([](int& code, const QString&) { return DigitKeyFilter(code); },
               {
                   {'0', "", true},
                   {'5', "12", true},
                   {'9', "", true},
                   {8, "12", true},
                   {'.', "", false},
                   {'-', "", false},
                   {'/', "", false}, // just below '0'
                   {':', "", false}, // just above '9'
                   {'a', "", false},
                   {'Z', "", false},
                   {' ', "", false},
                   {13, "", false},
                   {0, "", false},
               });
}

TEST(KeyFilters, DecimalFilterPassesOnePoint) {
    checkTable(DecimalKeyFilter, {
                                     {'0', "1.5", true},
                                     {'7', "", true},
                                     {8, "1.5", true},
                                     {'.', "", true},
                                     {'.', "12", true},
                                     {'.', "1.", false},
                                     {'.', "0.25", false},
                                     {'.', ".", false},
                                     {',', "12", false},
                                     {'e', "12", false},
                                     {'-', "", false},
                                 });
}

TEST(KeyFilters, LineEditTakesOnlyWhatTheFilterPasses) {
    BeepCounter beeps;
    QLineEdit decimal;
    installDecimalKeyFilter(&decimal);
    // Refused are the a, the second point and the x: three beeps, and 12.34 remains.
    QTest::keyClicks(&decimal, "1a2.3.4x");
    EXPECT_EQ(decimal.text(), "12.34");
    EXPECT_EQ(beeps.count(), 3);

    QLineEdit digits;
    installDigitKeyFilter(&digits);
    QTest::keyClicks(&digits, "4.5-6");
    EXPECT_EQ(digits.text(), "456");
    // The counter runs on from the first box: three beeps, plus one each for the point and the
    // minus.
    EXPECT_EQ(beeps.count(), 5);
}

// A comma typed into a box that takes a point is the point, with the point's rules: a second
// one is refused. A box that takes no point refuses it.
TEST(KeyFilters, ACommaTypedIsThePointWhereAPointIsTaken) {
    BeepCounter beeps;
    QLineEdit decimal;
    installDecimalKeyFilter(&decimal);
    QTest::keyClicks(&decimal, "30,2,5");
    // The first comma arrives as a point, the second is refused with a beep, and the 5 still
    // follows.
    EXPECT_EQ(decimal.text(), "30.25");
    EXPECT_EQ(beeps.count(), 1);

    QLineEdit digits;
    installDigitKeyFilter(&digits);
    QTest::keyClicks(&digits, "3,5");
    EXPECT_EQ(digits.text(), "35");
    EXPECT_EQ(beeps.count(), 2);

    QLineEdit text;
    // No filter here, just the comma turned into a point.
    takeCommaAsPoint(&text);
    QTest::keyClicks(&text, "1,5");
    EXPECT_EQ(text.text(), "1.5");
}

TEST(KeyFilters, EditingAndNavigationKeysPassTheLineEdit) {
    BeepCounter beeps;
    QLineEdit box;
    installDigitKeyFilter(&box);
    QTest::keyClicks(&box, "1234");
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClick(&box, Qt::Key_Delete);
    QTest::keyClick(&box, Qt::Key_End);
    QTest::keyClick(&box, Qt::Key_Left);
    QTest::keyClick(&box, '9');
    // Step by step: 1234, Backspace leaves 123, Home and Delete leave 23, End and Left put the
    // cursor before the 3, and the 9 goes in there.
    EXPECT_EQ(box.text(), "293");
    QTest::keyClick(&box, Qt::Key_Tab);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Escape);
    QTest::keyClick(&box, Qt::Key_F9);
    // Keys that type no character must reach the box without a beep, even under the digit filter.
    EXPECT_EQ(beeps.count(), 0);
}

TEST(KeyFilters, DecimalLineEditRefusesASecondPointAfterEditing) {
    BeepCounter beeps;
    QLineEdit box;
    box.setText("3.5");
    installDecimalKeyFilter(&box);
    box.end(false);
    QTest::keyClick(&box, '.');
    EXPECT_EQ(box.text(), "3.5");
    EXPECT_EQ(beeps.count(), 1);
    // With the point gone from the text a new one is taken, here between the 3 and the 5. The
    // filter goes by the present text, not by the keys typed before.
    box.setText("35");
    box.end(false);
    QTest::keyClick(&box, Qt::Key_Left);
    QTest::keyClick(&box, '.');
    EXPECT_EQ(box.text(), "3.5");
    EXPECT_EQ(beeps.count(), 1);
}
