// The engine identification sequence against the simulated truck, run by a small host
// widget standing for the screen that owns it: the engine families, an unsupported part
// number, a silent engine controller with Retry and Cancel, the fleet data byte it changes
// and restores, and the window staying responsive while the timer drives the sequence.
#include "shell_fixture.h"

#include "engineidentification.h"

#include "clock/clock.h"
#include "session/dalcorelibrary.h"
#include "session/dalform.h"
#include "session/int_dll.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace shelltest;
using qwl3::EngineIdentification;
using qwl3::EngineIdOutcome;
using qwl3::EngineIdResult;

constexpr std::uint8_t FleetDataTable = 14; // the default truck's table of directory entry 244
constexpr std::size_t TripDisplayByte = 40;
// The sequence's tick in the tests: 100 ms of real time at the tests' clock, so that the stored
// answers are in by its third tick on a busy machine too.
constexpr int FastTicks = 500;
const char* const ExtractFailed = "Failed to extract a valid Kelvor Engine Software ID";

// Fixture with a connected shell and a host widget as parent of the sequences. Destroying the host
// destroys its sequences too, which some tests use as a way out of the screen.
class EngineIdentificationTest : public ShellTruck {
protected:
    void SetUp() override {
        ShellTruck::SetUp();
        connectedShell();
        host = std::make_unique<QWidget>();
        host->show();
        // Gives the engine controller a component id to answer with; the software id, which
        // decides the outcome, is set by each test.
        controller(128)->setData(243, kerneltest::bytesOf("KLV*E7*6H0012345*"));
    }

    void TearDown() override {
        // The host goes first because a sequence being destroyed may still write the fleet data
        // byte back, and needs the simulated truck for that.
        host.reset();
        ShellTruck::TearDown();
    }

    // The host owns the returned object, so tests need not delete it, and the pointer dangles once
    // the host is reset.
    EngineIdentification* sequence(EngineIdentification::Settings settings = fast()) {
        return new EngineIdentification(host.get(), settings);
    }

    static EngineIdentification::Settings fast() {
        EngineIdentification::Settings s;
        s.intervalMs = FastTicks;
        return s;
    }

    // J1587 requests from the tool to the engine controller for this PID.
    int requests(std::uint8_t pid) {
        int n = 0;
        // The second byte marks a request for a parameter of one particular device and the fourth
        // names that device. Shorter messages are skipped before they are indexed.
        for (const Bytes& m : truck().received())
            if (m.size() >= 4 && m[0] == 172 && m[1] == 128 && m[2] == pid && m[3] == 128)
                ++n;
        return n;
    }

    void setFleetByte(std::uint8_t value) {
        // The other bytes are 7 rather than 0, so a write that touches a neighbour of the display
        // byte shows up in a comparison.
        Bytes image(64, 7);
        image[TripDisplayByte] = value;
        side(142)->addTable(FleetDataTable, image, 244);
    }
    // Without a table the result is empty, so a test must call setFleetByte before it indexes the
    // image or draws anything from two equal images.
    Bytes fleetRam() { return side(142)->ramImage(FleetDataTable).value_or(Bytes{}); }
    Bytes fleetEeprom() { return side(142)->eepromImage(FleetDataTable).value_or(Bytes{}); }

    std::unique_ptr<QWidget> host;
};

struct FamilyCase {
    const char* softwareId;
    // The text before the first "*" with "7QZ" put in front: "317*" gives "7QZ317".
    const char* part;
    std::int16_t type;
};

class EngineFamilies : public EngineIdentificationTest,
                       public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(EngineFamilies, IdentifiesTheEngineFromItsSoftwareId) {
    const FamilyCase& c = GetParam();
    setEecuId(c.softwareId);
    EngineIdentification* id = sequence();
    const EngineIdResult r = id->run();

    ASSERT_EQ(r.outcome, EngineIdOutcome::Identified);
    ASSERT_TRUE(r.identity);
    EXPECT_EQ(r.identity->fields.part, c.part);
    EXPECT_EQ(r.identity->type, c.type);
    // The result is also published in the session state, and both places must agree.
    EXPECT_EQ(session::sessionState().EecuSoftwarePart, c.part);
    EXPECT_EQ(session::sessionState().EecuSoftwareType, c.type);
    EXPECT_FALSE(id->running());
    EXPECT_FALSE(id->pid_timer()->isActive());
    // The sequence ends on its third tick, by which time the answers must have arrived.
    EXPECT_EQ(id->tickCounter(), 3);
    EXPECT_EQ(requests(234), 1);
    EXPECT_EQ(requests(243), 1);
    // PID 247 is requested when the settings ask for engine hours, which the fast settings do not.
    EXPECT_EQ(requests(247), 0);
    EXPECT_TRUE(msgBoxes->shown().empty());
    EXPECT_TRUE(script->shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineFamilies,
    ::testing::Values(
        FamilyCase{"38P2*A*386*100*2300", "7QZ38P2", 4}, FamilyCase{"317*", "7QZ317", 5},
        FamilyCase{"326A*X", "7QZ326A", 7}, FamilyCase{"375A*X*386*100*2300", "7QZ375A", 10},
        FamilyCase{"334A*X*386*100*2300", "7QZ334A", 100}, FamilyCase{"368*1*2*3*4", "7QZ368", 103},
        FamilyCase{"386t2*X*386", "7QZ386t2", 104},
        // 60 characters: only the first 50 are read.
        FamilyCase{"378A*123456789012345678901234567890123456789012345678901234", "7QZ378A", 104}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) {
        // The index keeps the names unique, as GoogleTest requires: type 104 occurs twice and
        // gives Type104_6 and Type104_7.
        return "Type" + std::to_string(info.param.type) + "_" + std::to_string(info.index);
    });

TEST_F(EngineIdentificationTest, OnlyTheFirstFiftyCharactersOfAnIdAreRead) {
    // A component id of 60 characters does not disturb the run.
    controller(128)->setData(243, kerneltest::bytesOf(std::string(60, 'C')));
    // The first "*" of the software id lies beyond the 50th character.
    setEecuId(std::string(52, '3') + "*X*386*100*2300");
    // With 52 characters before the "*", the first 50 hold no separator, so no id can be extracted
    // and the question appears. Its answer is queued beforehand because run() does not return
    // while it waits.
    msgBoxes->answer(platform::MsgBoxResult::Cancel);
    const EngineIdResult r = sequence()->run();
    EXPECT_EQ(r.outcome, EngineIdOutcome::Cancelled);
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text, ExtractFailed);

    // This id is 61 characters long, but its "*" is the fifth, so cutting it at 50 does no harm.
    setEecuId(std::string("334A*") + std::string(55, 'x'));
    EXPECT_EQ(sequence()->run().outcome, EngineIdOutcome::Identified);
}

// Fields are separated by "*". The first and third become part numbers with "7QZ" in front, the
// second is skipped, and the fourth and fifth become numbers.
TEST(EngineSoftwareIdFields, SplitsTheFieldsOfAnId) {
    using qwl3::EngineSoftwareIdFields;
    using qwl3::SplitEngineSoftwareId;
    EXPECT_EQ(SplitEngineSoftwareId("334A*X*386*100*2300"),
              (EngineSoftwareIdFields{"7QZ334A", "7QZ386", 100, 2300}));
    // A fraction is rounded, 99.6 to 100, and a sixth field is ignored.
    EXPECT_EQ(SplitEngineSoftwareId("334A*X*386*99.6*12*34"),
              (EngineSoftwareIdFields{"7QZ334A", "7QZ386", 100, 12}));
    // A fourth field that is present but not numeric gives 0, whereas a missing one gives no
    // value.
    EXPECT_EQ(SplitEngineSoftwareId("334A*X*386*abc"),
              (EngineSoftwareIdFields{"7QZ334A", "7QZ386", 0, std::nullopt}));
    EXPECT_EQ(SplitEngineSoftwareId("334A*X*386"),
              (EngineSoftwareIdFields{"7QZ334A", "7QZ386", std::nullopt, std::nullopt}));
    // A missing third field gives an empty part without the prefix, so it can be told from a
    // present one.
    EXPECT_EQ(SplitEngineSoftwareId("334A*X"), (EngineSoftwareIdFields{"7QZ334A", "", {}, {}}));
    // One separator is enough for a result, even with nothing before it; without a separator there
    // is none.
    EXPECT_EQ(SplitEngineSoftwareId("*"), (EngineSoftwareIdFields{"7QZ", "", {}, {}}));
    EXPECT_FALSE(SplitEngineSoftwareId(""));
    EXPECT_FALSE(SplitEngineSoftwareId("334A"));
}

TEST_F(EngineIdentificationTest, AnUnsupportedPartNumberGivesNoEngine) {
    setEecuId("999*X*386*100*2300");
    const EngineIdResult r = sequence()->run();
    EXPECT_EQ(r.outcome, EngineIdOutcome::Unsupported);
    EXPECT_FALSE(r.identity);
    // The split id is still returned, so a caller can see what the engine reported although no
    // family matches.
    ASSERT_TRUE(r.softwareId);
    EXPECT_EQ(r.softwareId->datafilePart, "7QZ386");
    // The part is recorded even for an unsupported engine; type 0 is what marks it as
    // unidentified.
    EXPECT_EQ(session::sessionState().EecuSoftwarePart, "7QZ999");
    EXPECT_EQ(session::sessionState().EecuSoftwareType, 0);
    EXPECT_EQ(script->texts(),
              std::vector<std::string>{"Software version of this engine ECU is not supported."});
    EXPECT_TRUE(msgBoxes->shown().empty());
}

TEST_F(EngineIdentificationTest, ASilentEngineIsAskedAgainOnRetryAndCancelLeavesNoType) {
    // An earlier identification in this run of the program.
    setEecuId("334A*X*386*100*2300");
    ASSERT_EQ(sequence()->run().outcome, EngineIdOutcome::Identified);
    ASSERT_EQ(session::sessionState().EecuSoftwareType, 100);

    controller(128)->setMisbehaviour({.silent = true});
    // Drops the messages of the first run so that the request counts below belong to the second.
    truck().clearReceived();
    msgBoxes->answer(platform::MsgBoxResult::Retry).answer(platform::MsgBoxResult::Cancel);
    EngineIdentification* id = sequence();
    const EngineIdResult r = id->run();

    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    for (const auto& box : msgBoxes->shown()) {
        EXPECT_EQ(box.text, ExtractFailed);
        EXPECT_EQ(box.title, platform::msgBoxProgramTitle());
        EXPECT_EQ(box.buttons, platform::MsgBoxButtons::RetryCancel);
        EXPECT_EQ(box.icon, platform::MsgBoxIcon::None);
    }
    EXPECT_EQ(requests(234), 1) << "Retry reads the store again without a new request";
    EXPECT_EQ(requests(243), 1);
    // The answer stored by the first run must not be used again, or this silent engine would be
    // identified as type 100.
    EXPECT_EQ(r.outcome, EngineIdOutcome::Cancelled);
    EXPECT_FALSE(r.identity);
    EXPECT_FALSE(r.softwareId);
    EXPECT_EQ(session::sessionState().EecuSoftwareType, 0) << "no type of an earlier run";
    EXPECT_EQ(session::sessionState().EecuSoftwarePart, "");
    EXPECT_FALSE(id->pid_timer()->isActive());
}

TEST_F(EngineIdentificationTest, AFailedConnectSaysSoAndSendsNothing) {
    setEecuId("334A*X*386*100*2300");
    ASSERT_EQ(sequence()->run().outcome, EngineIdOutcome::Identified);
    // With the port closed the next run has to connect first. The silent controller 142 makes that
    // fail, and Quit ends the attempt.
    session::Close_Port();
    controller(142)->setMisbehaviour({.silent = true});
    shell->choices = {session::ConnectErrorChoice::Quit};
    truck().clearReceived();
    EngineIdentification* id = sequence();
    const EngineIdResult r = id->run();
    EXPECT_EQ(r.outcome, EngineIdOutcome::NoConnection);
    EXPECT_FALSE(r.identity);
    // The type of the earlier run is cleared even though no request was sent.
    EXPECT_EQ(session::sessionState().EecuSoftwareType, 0);
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text, "Cannot connect to K-DOR.");
    EXPECT_EQ(msgBoxes->shown()[0].title, "Error");
    EXPECT_EQ(requests(234), 0);
    EXPECT_FALSE(id->pid_timer()->isActive());
}

TEST_F(EngineIdentificationTest, RetryIdentifiesAnEngineThatAnswersLater) {
    controller(128)->setMisbehaviour({.silent = true});
    EngineIdentification* id = sequence();
    // The engine controller's software id arrives late, while the question is open.
    msgBoxes->answer(platform::MsgBoxResult::Retry);
    bool sent = false;
    QObject::connect(id->pid_timer(), &QTimer::timeout, id, [this, &sent] {
        // Acts once, on the first tick seen after exactly one question has been shown, so the
        // first read has already failed by then.
        if (sent || msgBoxes->shown().size() != 1)
            return;
        sent = true;
        const std::string text = "386*X*386*100*2300";
        // The message is the sender 128, the PID 234, a length byte and the text, here 18
        // characters.
        Bytes late{128, 234, static_cast<std::uint8_t>(text.size())};
        late.insert(late.end(), text.begin(), text.end());
        truck().sendToTool(late);
        // In the store before the sequence reads it again (the link's own threads take it).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Holds up the timer's thread on purpose until the id is stored. If the deadline passes,
        // the loop ends and the outcome check below fails instead of the test hanging.
        while (session::dal::getSoftwareIDLen(128) <= 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    const EngineIdResult r = id->run();
    EXPECT_EQ(r.outcome, EngineIdOutcome::Identified);
    EXPECT_EQ(session::sessionState().EecuSoftwareType, 104);
    EXPECT_EQ(msgBoxes->shown().size(), 1u);
    // The late answer is picked up by reading the store again, not by a second request.
    EXPECT_EQ(requests(234), 1);
}

TEST_F(EngineIdentificationTest, ReadEEcuSwVersionReturnsTheTypeAndClosesThePortWithoutOne) {
    EngineIdentification::Settings settings = fast();
    settings.requestEngineHours = true;
    setEecuId("368A*X*386*100*2300");
    EngineIdentification* id = sequence(settings);
    EXPECT_EQ(qwl3::ReadEEcuSwVersion(*id), 103);
    // Checked before the second call, since the count runs on over both.
    EXPECT_EQ(requests(247), 1);
    EXPECT_TRUE(session::sessionState().PortOpen);

    setEecuId("999*");
    // An unsupported part gives 0, and the port is closed because there is no engine type to go on
    // with.
    EXPECT_EQ(qwl3::ReadEEcuSwVersion(*id), 0);
    EXPECT_FALSE(session::sessionState().PortOpen);
}

TEST_F(EngineIdentificationTest, TheFleetDataByteIsClearedInRamAndRestoredOnLeaving) {
    setFleetByte(1);
    const Bytes before = fleetRam();
    setEecuId("334A*X*386*100*2300");
    EngineIdentification* id = sequence();
    ASSERT_EQ(id->run().outcome, EngineIdOutcome::Identified);
    Bytes cleared = before;
    // Just this byte may differ; the others keep the value 7.
    cleared[TripDisplayByte] = 0;
    EXPECT_EQ(fleetRam(), cleared);
    EXPECT_EQ(fleetEeprom(), before) << "RAM only";
    EXPECT_TRUE(id->fleetDataChanged());

    // A second run before leaving keeps the byte of the first.
    ASSERT_EQ(id->run().outcome, EngineIdOutcome::Identified);
    EXPECT_EQ(fleetRam(), cleared);

    EXPECT_TRUE(id->restoreFleetData());
    // The second run found 0 in RAM. Had it taken that as the original value, the restore would
    // write 0 instead of 1.
    EXPECT_EQ(fleetRam(), before);
    EXPECT_EQ(fleetEeprom(), before);
    EXPECT_FALSE(id->fleetDataChanged());
    truck().clearReceived();
    EXPECT_TRUE(id->restoreFleetData()) << "nothing more to restore";
    EXPECT_TRUE(sent(142, 95).empty()) << "no table exchange";
}

TEST_F(EngineIdentificationTest, ClosingTheScreenRestoresTheFleetDataByteOnEveryWayOut) {
    setFleetByte(1);
    const Bytes before = fleetRam();

    // Left after Cancel, without the screen calling the restore itself.
    controller(128)->setMisbehaviour({.silent = true});
    msgBoxes->answer(platform::MsgBoxResult::Cancel);
    EngineIdentification* id = sequence();
    ASSERT_EQ(id->run().outcome, EngineIdOutcome::Cancelled);
    // The end of a run does not restore the byte by itself; it stays 0 until the sequence is told
    // to restore it or is destroyed.
    EXPECT_EQ(fleetRam()[TripDisplayByte], 0);
    delete id;
    EXPECT_EQ(fleetRam(), before);

    // Left during the wait: the run ends without a type.
    controller(128)->setMisbehaviour({});
    setEecuId("334A*X*386*100*2300");
    EngineIdentification::Settings slow;
    // Long enough that no tick comes before the abort.
    slow.intervalMs = 60000;
    id = sequence(slow);
    std::optional<EngineIdResult> result;
    QObject::connect(id, &EngineIdentification::finished, host.get(),
                     [&](const EngineIdResult& r) { result = r; });
    ASSERT_TRUE(id->start());
    // The byte is cleared by start() itself, before the first tick.
    EXPECT_EQ(fleetRam()[TripDisplayByte], 0);
    id->abort();
    // The signal has arrived by the time abort() returns, with no event loop in between.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, EngineIdOutcome::Aborted);
    EXPECT_EQ(session::sessionState().EecuSoftwareType, 0);
    host.reset(); // the screen goes, and its sequence with it
    EXPECT_EQ(fleetRam(), before);

    // The screen deleted while it waits in run().
    host = std::make_unique<QWidget>();
    id = sequence(slow);
    // Fires once run() is processing events, so the host and the sequence are deleted while run()
    // is still on the stack. It must then return without touching its own object, and `id` must
    // not be used afterwards.
    QTimer::singleShot(0, [this] { host.reset(); });
    EXPECT_EQ(id->run().outcome, EngineIdOutcome::Aborted);
    EXPECT_FALSE(host);
    EXPECT_EQ(fleetRam(), before);
}

TEST_F(EngineIdentificationTest, AZeroFleetDataByteNeedsNoRestore) {
    setFleetByte(0);
    const Bytes before = fleetRam();
    setEecuId("334A*X");
    EngineIdentification* id = sequence();
    ASSERT_EQ(id->run().outcome, EngineIdOutcome::Identified);
    // A byte that is already 0 is not recorded as changed, so leaving the screen has nothing to
    // write back.
    EXPECT_FALSE(id->fleetDataChanged());
    EXPECT_EQ(fleetRam(), before);
}

TEST_F(EngineIdentificationTest, TheReportsFormChangesTheByteOnlyWhenItIsSet) {
    EngineIdentification::Settings settings = fast();
    settings.fleetByte = EngineIdentification::FleetByte::WhenSetAtStep16;
    setEecuId("334A*X");
    // With this setting a 1 is cleared and later restored, while a 2 is left alone through the
    // whole run.
    for (const std::uint8_t value : {std::uint8_t{2}, std::uint8_t{1}}) {
        setFleetByte(value);
        EngineIdentification* id = sequence(settings);
        ASSERT_EQ(id->run().outcome, EngineIdOutcome::Identified);
        EXPECT_EQ(fleetRam()[TripDisplayByte], value == 1 ? 0 : value) << int(value);
        EXPECT_EQ(id->fleetDataChanged(), value == 1);
        // Called for both values: where nothing was changed it must leave the 2 as it is.
        id->restoreFleetData();
        EXPECT_EQ(fleetRam()[TripDisplayByte], value);
    }
}

TEST_F(EngineIdentificationTest, TheTimerDrivesTheSequenceWhileTheWindowRuns) {
    const testsupport::TestClock realTime(
        testsupport::RealTime); // the timer's intervals as the program sets them
    // The sequence here is a temporary and is destroyed at the end of the statement, taking its
    // timer with it; the next check relies on that.
    EXPECT_EQ(EngineIdentification(host.get()).pid_timer()->interval(), 2000);
    EXPECT_EQ(host->findChild<QTimer*>("pid_timer"), nullptr);

    setEecuId("375*X*386*100*2300");
    EngineIdentification* id = sequence();
    // The timer can be found by name from the host because the sequence is its child and findChild
    // searches the whole tree.
    EXPECT_EQ(host->findChild<QTimer*>("pid_timer"), id->pid_timer());
    std::optional<EngineIdResult> result;
    QObject::connect(id, &EngineIdentification::finished, host.get(),
                     [&](const EngineIdResult& r) { result = r; });
    ASSERT_TRUE(id->start()) << "returns at once";
    EXPECT_TRUE(id->running());
    EXPECT_TRUE(id->pid_timer()->isActive());
    EXPECT_EQ(id->pid_timer()->interval(), platform::realMs(FastTicks));
    EXPECT_EQ(id->tickCounter(), 0);
    // The refused second start must leave the current run going, which the result awaited below
    // confirms.
    EXPECT_FALSE(id->start()) << "one run at a time";

    // Events of the window are delivered while the sequence waits for its ticks.
    bool otherEvent = false;
    // A zero timer fires only when the event loop turns, so the flag proves that the wait does not
    // block the window.
    QTimer::singleShot(0, host.get(), [&] { otherEvent = true; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(otherEvent);
    EXPECT_EQ(result->outcome, EngineIdOutcome::Identified);
    EXPECT_EQ(result->identity->type, 10);

    // run() waits the same way: a window event posted before it is delivered during it.
    otherEvent = false;
    QTimer::singleShot(0, host.get(), [&] { otherEvent = true; });
    // The same object can be run again once its earlier run has finished.
    EXPECT_EQ(id->run().outcome, EngineIdOutcome::Identified);
    EXPECT_TRUE(otherEvent);
}

} // namespace
