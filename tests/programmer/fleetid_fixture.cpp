/*
 * Prepares the simulated truck and the stored units for a connection, then drives an open screen
 * by key or click and turns the messages the truck received into a list of table writes. Saving
 * and cancelling hold the screen in a QPointer, which becomes null when the screen is deleted, so
 * waiting on it does not touch a dead widget.
 */
#include "fleetid_fixture.h"

namespace fleetidtest {

void MainMenuScreen::setStep(int step) {
    setVecuId("7QZ3" + std::to_string(step) + "A01");
}

void MainMenuScreen::setUnits(const char* units) {
    platform::Registry store;
    store.setString(kerneltest::CommonStoreKey, "Units", units);
}

void MainMenuScreen::save(qwl3::ParameterScreenFrame* screen, MsgBoxResult confirm) {
    // The reply must be in place before F9 raises the confirmation.
    answer(confirm);
    QPointer<QWidget> watch(screen);
    QTest::keyClick(screen->cmdSaveExit(), Qt::Key_F9);
    if (confirm == MsgBoxResult::Yes) {
        ASSERT_TRUE(waitGone(watch));
    }
}

void MainMenuScreen::cancel(qwl3::ParameterScreenFrame* screen) {
    QPointer<QWidget> watch(screen);
    screen->cmdCancel()->click();
    ASSERT_TRUE(waitGone(watch));
}

std::vector<Write> MainMenuScreen::writes() {
    std::vector<Write> out;
    bool open = false;
    for (const Bytes& m : truck().received()) {
        if (m.size() < 5 || m[0] != 172 || m[1] != 254 || m[2] != 142)
            continue;
        if (m[3] == 94) {
            open = false;
            continue;
        }
        if (m[3] != 95 || m.size() < 11 || m[5] != 'w' || m.size() != 5u + m[4])
            continue;
        const int table = m[6];
        const int offset = m[7] | m[8] << 8;
        const int length = m[9] | m[10] << 8;
        // A piece extends the last write when it has the same table and starts where that write
        // ends: offset 0 length 20, then offset 20 length 10, become one write of 30. A message
        // with 94 in byte 3 ends the run, so adjacent writes with a save between them stay
        // separate.
        if (open && std::get<0>(out.back()) == table &&
            std::get<1>(out.back()) + std::get<2>(out.back()) == offset) {
            std::get<2>(out.back()) += length;
        } else {
            out.emplace_back(table, offset, length);
        }
        open = true;
    }
    return out;
}

} // namespace fleetidtest
