// Connecting, identifying, resetting and closing, for both programs, through the built
// dalcore.so and the simulated truck.
#include "kernel_fixture.h"

#include "prefs_standin.h"

#include "session/configmgr.h"

#include "dynlib/dynlib.h"

#include <gtest/gtest.h>

#include <array>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace session;
using namespace kerneltest;

namespace {

// On the wire a session message is 172, 254, the controller, the id, 1 and the data byte. So
// linkOn128 below is the six bytes 172, 254, 128, 73, 1, 255 that the second connect of a QWL3
// session is compared with in raw form.
constexpr std::uint8_t linkId = 73;
constexpr std::uint8_t resetId = 92;

const SessionMessage linkOn128{128, linkId, 255};
const SessionMessage linkOn142{142, linkId, 255};
// Link-off has the id of link-on and differs in the data byte alone, 0 against 255. A comparison
// of ids would not tell the two apart, so the tests compare whole messages.
const SessionMessage linkOff128{128, linkId, 0};
const SessionMessage linkOff142{142, linkId, 0};
const SessionMessage reset142{142, resetId, 1};
const SessionMessage reset128{128, resetId, 1};
// Closing the port sends this one, after the resets for 142 and 128 that Reset_KDOR sends. Several
// tests take it as the last message to show that an opened link was closed in the regular way.
const SessionMessage reset171{171, resetId, 1};

using Lifecycle = KernelTruck;

// ---- Identification ----

TEST_F(Lifecycle, BothProgramsAcceptTheirSupportedStepsAndReadTheIdFresh) {
    struct Case {
        const Profile& profile;
        const char* id;
        int step;
        const char* engine;
    };
    // The step is the two digits after "7QZ3": 7QZ341B03 gives 41 and 7QZ316C gives 16. What
    // follows the digits may be missing, as in 7QZ345, or be several characters long.
    const Case cases[] = {
        {qwl3Profile(), "7QZ341B03", 41, ""},
        {qwl3Profile(), "7QZ352A", 52, ""},
        {tvx3Profile(), "7QZ316C", 16, "334A*X*386*100*2300"},
        {tvx3Profile(), "7QZ345", 45, "5134*X*5134*100*2300"}, // the natural-gas engine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        start(c.profile);
        setVecuId(c.id);
        setEecuId(c.engine);
        std::vector<std::string> progress;
        EXPECT_TRUE(connect_kdor([&](const std::string& t) { progress.push_back(t); }));
        const SessionState& s = sessionState();
        EXPECT_EQ(s.KDOR_Step_Number, c.step);
        EXPECT_EQ(s.ecu_version, "KDOR");
        EXPECT_EQ(s.VecuSoftwareId, c.id);
        EXPECT_TRUE(s.PortOpen);
        EXPECT_TRUE(s.LinkUp);
        // The callback gets the search text first and an empty text at the end, so a display that
        // shows the latest text is blank again once the connect has succeeded.
        EXPECT_EQ(progress, (std::vector<std::string>{"Searching for K-DOR hardware", ""}));
        EXPECT_EQ(dialogs->connectErrors, 0);
        // The streamed part is evaluated only when the expectation fails, and then the list has an
        // entry, so front() is never called on an empty list.
        EXPECT_TRUE(dialogs->shown.empty()) << dialogs->shown.front().text;
        EXPECT_FALSE(dialogs->hourglass);
        Close_Port();
    }
}

TEST_F(Lifecycle, Qwl3ConnectEndsWithLinkOnAndReportsTheIdAsVersion) {
    start(qwl3Profile());
    ASSERT_TRUE(connect_kdor());
    EXPECT_EQ(sessionState().VecuSoftwareVersion, "7QZ341B03");
    // The messages can reach the truck after connect_kdor has returned, so the test waits for both
    // before it compares the whole list.
    ASSERT_TRUE(waitForSessionMessages(2));
    EXPECT_EQ(sessionMessages(), (std::vector<SessionMessage>{linkOn128, linkOn142}));

    // With the port open: true at once, and nothing but the two link-on messages.
    truck().clearReceived();
    // The comparison below takes in all traffic since the clearing, not just session messages. A
    // repeated request for the software id would therefore fail it.
    EXPECT_TRUE(connect_kdor());
    ASSERT_TRUE(waitForSessionMessages(2));
    EXPECT_EQ(truck().received(),
              (std::vector<Bytes>{{172, 254, 128, 73, 1, 255}, {172, 254, 142, 73, 1, 255}}));
}

TEST_F(Lifecycle, Tvx3ConnectSendsNoLinkOnAndKeepsTheReplyWithItsEndMark) {
    start(tvx3Profile());
    setVecuId("7QZ349Z");
    ASSERT_TRUE(connect_kdor());
    EXPECT_TRUE(sessionMessages().empty());
    // TVX3 keeps the reply as it came, with the closing 0xff, in VecuSoftwareVersion and strips
    // that byte for VecuSoftwareId. Code that parses or shows the id has to take the second.
    EXPECT_EQ(sessionState().VecuSoftwareVersion, std::string("7QZ349Z\xff"));
    EXPECT_EQ(sessionState().VecuSoftwareId, "7QZ349Z");
    // The engine id is split at its asterisks, and "7QZ" goes before the first and the third
    // field. An id such as 334A*X*386*100*2300 gives 7QZ334A and 7QZ386.
    EXPECT_EQ(sessionState().EecuSoftwarePart, "7QZ334A") << "from the default engine id";
    EXPECT_EQ(sessionState().EecuPartField3, "7QZ386");
}

TEST_F(Lifecycle, ASecondTruckIsProgrammedWithItsOwnStep) {
    start(qwl3Profile());
    ASSERT_TRUE(connect_kdor());
    // Step 41 has to be in the state before the second truck comes, or the 16 expected below would
    // not show that an old step is replaced.
    ASSERT_EQ(sessionState().KDOR_Step_Number, 41);
    // The reset goes before the close because its messages need the open port.
    Reset_KDOR();
    Close_Port();

    setVecuId("7QZ316A");
    ASSERT_TRUE(connect_kdor());
    EXPECT_EQ(sessionState().KDOR_Step_Number, 16);
    EXPECT_EQ(sessionState().VecuSoftwareId, "7QZ316A");
}

TEST_F(Lifecycle, Qwl3EndsOnAnUnsupportedStepAfterResetAndClose) {
    start(qwl3Profile());
    // Step 45 is a supported one for TVX3 but not for QWL3, so the same digits connect in one
    // program and end the other.
    setVecuId("7QZ345A");
    EXPECT_FALSE(connect_kdor());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, "NOTICE");
    EXPECT_EQ(dialogs->shown[0].text,
              "Ombrell  v2.9.4 does not support the software version of this vehicle.\r\n"
              "Please contact customer service for the latest Kelvor service software.");
    // The id was read and recognised, so ecu_version is set even though the step is refused. The
    // -1 sets this case apart from a failed identification, which leaves the step at 0.
    EXPECT_EQ(sessionState().KDOR_Step_Number, -1);
    EXPECT_EQ(sessionState().ecu_version, "KDOR");
    EXPECT_EQ(dialogs->quitRequests, 1);
    EXPECT_FALSE(sessionState().PortOpen);
    // Link-off for both controllers, then the two resets, then the message of the close: the
    // program that ends here goes through the same sequence as a Reset_KDOR followed by a
    // Close_Port.
    EXPECT_EQ(sessionMessages(),
              (std::vector<SessionMessage>{linkOff128, linkOff142, reset142, reset128, reset171}))
        << "no link-on once the program ends";
    EXPECT_FALSE(adapter.connected());
    EXPECT_FALSE(connect_kdor()) << "nothing starts once the program is to end";
}

TEST_F(Lifecycle, Tvx3CarriesOnAsStep12AfterBothNotices) {
    start(tvx3Profile());
    setVecuId("7QZ343B");
    // Step 43 is not supported here either, but TVX3 reports success and replaces the step by 12.
    // A caller can't tell this from the return value, only from the step and the two notices.
    EXPECT_TRUE(connect_kdor());
    EXPECT_EQ(sessionState().KDOR_Step_Number, 12);
    EXPECT_EQ(sessionState().ecu_version, "KDOR");
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[0].text, "VECU software version is not known");
    EXPECT_EQ(dialogs->shown[0].title, "Open error");
    EXPECT_EQ(dialogs->shown[1].text, "Software version of this truck is not supported.  "
                                      "You will be limited to K-DOR III Step 12 features.");
    EXPECT_EQ(dialogs->shown[1].title, "NOTICE");
    EXPECT_EQ(dialogs->quitRequests, 0);
}

TEST_F(Lifecycle, GarbledShortAndSilentControllersGetTheConnectErrorDialog) {
    struct Case {
        const Profile& profile;
        const char* what;
        // The change is made by a function on the fixture because the cases are built before the
        // loop, while the truck it has to spoil is set up anew in each round.
        std::function<void(KernelTruck&)> spoil;
    };
    // An accepted id begins with "7QZ3" and goes on with two step digits. ABCDEFGH and 7QZ2412
    // miss the beginning, while 7QZ34 has it but stops after the first digit of the step.
    const Case cases[] = {
        {qwl3Profile(), "garbled", [](KernelTruck& t) { t.setVecuId("ABCDEFGH"); }},
        {qwl3Profile(), "silent",
         [](KernelTruck& t) { t.controller(142)->setMisbehaviour({.silent = true}); }},
        {tvx3Profile(), "garbled", [](KernelTruck& t) { t.setVecuId("7QZ2412"); }},
        {tvx3Profile(), "five bytes",
         [](KernelTruck& t) { t.controller(142)->setData(234, bytesOf("7QZ34")); }},
        {tvx3Profile(), "silent",
         [](KernelTruck& t) { t.controller(142)->setMisbehaviour({.silent = true}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        // Each start begins with fresh dialog counts and no pending quit, which is why every round
        // can expect exactly one connect error and one quit request.
        start(c.profile);
        c.spoil(*this);
        EXPECT_FALSE(connect_kdor()); // the dialog answers Quit
        EXPECT_EQ(dialogs->connectErrors, 1);
        EXPECT_EQ(dialogs->quitRequests, 1);
        EXPECT_FALSE(sessionState().PortOpen);
        EXPECT_FALSE(adapter.connected());
        EXPECT_NE(sessionState().ecu_version, "KDOR");
        EXPECT_EQ(sessionState().KDOR_Step_Number, 0);
        // A garbled id may stay in the state for the dialog's text, so the field is allowed to be
        // filled. What must not remain is something that looks like an accepted id.
        EXPECT_TRUE(sessionState().VecuSoftwareId.empty() ||
                    !sessionState().VecuSoftwareId.starts_with("7QZ3"));
        // The conversion to std::string makes this a comparison of the text; two char pointers
        // would be compared by address.
        const bool noId = std::string(c.what) != "garbled";
        // Profiles are told apart by address, which works because the case holds a reference and
        // not a copy. The status line is expected for the silent controller and the five-byte
        // reply, which both count as no data, but not for a garbled id.
        if (&c.profile == &tvx3Profile() && noId) {
            EXPECT_EQ(dialogs->statusLines,
                      (std::vector<std::string>{"No data reading version tag"}));
        }
        EXPECT_EQ(sessionMessages().back(), reset171) << "closed as a link that came up";
    }
}

TEST_F(Lifecycle, Qwl3IdentifiesOnTheEleventhTickAndReadsUpToThreeTimes) {
    start(qwl3Profile());
    controller(142)->setMisbehaviour({.silent = true});
    EXPECT_FALSE(connect_kdor());
    int requests = 0;
    // Both forms of the request for item 234 of controller 142 count, with 0 or 128 as the second
    // byte. The || yields at most one per message, so the sum is the number of requests.
    for (const Bytes& m : truck().received())
        requests += m == Bytes{172, 0, 234, 142} || m == Bytes{172, 128, 234, 142};
    EXPECT_EQ(requests, 3);
    // With no reply the kind of controller stays undefined, and the tick count is back at zero for
    // the next try.
    EXPECT_EQ(sessionState().ecu_version, "UNDEFINED");
    EXPECT_EQ(sessionState().ConnectTicks, 0);
}

// ---- The connect-error dialog ----

TEST_F(Lifecycle, RetryConnectsOnceTheControllerAnswers) {
    // Pointers are used because a braced list can't hold references.
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        start(*profile);
        // connects() is a running count, so the test takes it before the connect and looks at the
        // difference.
        const int connects = adapter.connects();
        controller(142)->setMisbehaviour({.silent = true});
        dialogs->choices = {ConnectErrorChoice::Retry};
        // The handler runs while the dialog is up, before its answer is acted on. The controller
        // is thus answering again by the time Retry opens the port; without this the second try
        // would fail like the first.
        dialogs->onConnectError = [this] { controller(142)->setMisbehaviour({}); };
        EXPECT_TRUE(connect_kdor());
        EXPECT_EQ(dialogs->connectErrors, 1);
        EXPECT_EQ(sessionState().KDOR_Step_Number, 41);
        EXPECT_EQ(adapter.connects() - connects, 2) << "closed before the dialog, opened again";
        EXPECT_EQ(prefsRuns(), 0);
        Close_Port();
    }
}

TEST_F(Lifecycle, ARefusedOpenGoesStraightToTheDialogAndPreferencesReconnect) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        storeAdapterSettings("2"); // the simulated adapter has no device 2
        // Removing the record of runs brings prefsRuns back to zero, as both rounds expect exactly
        // one run.
        std::filesystem::remove(home.root() / "prefs-runs");
        setenv("KDOR_PREFS_VALUES", "Device ID=1", 1);
        start(*profile);
        const int connects = adapter.connects();
        dialogs->choices = {ConnectErrorChoice::Preferences};
        EXPECT_TRUE(connect_kdor());
        EXPECT_EQ(dialogs->connectErrors, 1);
        EXPECT_EQ(prefsRuns(), 1);
        EXPECT_EQ(sessionState().settings.DeviceId, 1);
        EXPECT_EQ(sessionState().KDOR_Step_Number, 41);
        // A refused connection counts as well, so the failed try on device 2 and the good one on
        // device 1 make two.
        EXPECT_EQ(adapter.connects() - connects, 2) << "device 2 refused, then device 1";
        Close_Port();
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
    }
}

// The dialog's Preferences waits for the configuration program as for the truck: the windows'
// events go on being processed, a close is held and no exchange can start until it has ended.
TEST_F(Lifecycle, PreferencesWaitsForTheConfigurationProgramWithEvents) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        storeAdapterSettings("2"); // the simulated adapter has no device 2
        std::filesystem::remove(home.root() / "prefs-runs");
        setenv("KDOR_PREFS_VALUES", "Device ID=1", 1);
        start(*profile);
        testsupport::PrefsStandInHold hold(home.root() / "prefs-hold");
        dialogs->choices = {ConnectErrorChoice::Preferences};
        // The first try to connect also processes events. This flag keeps those rounds out of the
        // count until the dialog has been shown.
        bool answered = false;
        dialogs->onConnectError = [&] { answered = true; };
        int pumpsWhileOpen = 0;
        bool heldThroughout = true;
        dialogs->onPump = [&] {
            if (!answered || prefsRuns() != 0)
                return;
            ++pumpsWhileOpen;
            // Once false the flag stays false, so a single round in which a close was not held or
            // an exchange was allowed fails the test.
            heldThroughout = heldThroughout && InsideWait() && !ExchangeAllowed();
            // The program is let go on the third round and not before. Three processed rounds are
            // thereby certain to have taken place while it was open.
            if (pumpsWhileOpen == 3)
                hold.let();
        };
        EXPECT_TRUE(connect_kdor());
        // The handler refers to variables of this round of the loop, so it is removed before they
        // go out of scope.
        dialogs->onPump = nullptr;
        EXPECT_EQ(prefsRuns(), 1);
        EXPECT_GE(pumpsWhileOpen, 3) << "no events were processed while the program was open";
        EXPECT_TRUE(heldThroughout);
        EXPECT_EQ(sessionState().KDOR_Step_Number, 41) << "the new settings were read";
        Close_Port();
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
    }
}

TEST_F(Lifecycle, TheConnectErrorDialogSaysWhyTheAdapterWasNotLoaded) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        platform::Registry().setString(CommonStoreKey, "Vendor DLL", "NOTLISTED");
        setenv("KDOR_PREFS_VALUES", "Vendor DLL=SIMRP", 1);
        start(*profile);
        std::vector<std::string> details;
        // The text is copied while the dialog is up, because a successful open empties
        // ConnectErrorDetail, as the check after the connect shows.
        dialogs->onConnectError = [&] { details.push_back(sessionState().ConnectErrorDetail); };
        dialogs->choices = {ConnectErrorChoice::Preferences};
        EXPECT_TRUE(connect_kdor());
        EXPECT_EQ(details, (std::vector<std::string>{
                               "Adapter \"NOTLISTED\" is not listed in " +
                               (home.configDir() / "rp1210" / "RP121032.INI").string()}));
        EXPECT_EQ(sessionState().ConnectErrorDetail, "") << "the adapter opened after Preferences";
        Close_Port();
        unsetenv("KDOR_PREFS_VALUES");

        // A device the adapter does not offer: the adapter's refusal, naming the adapter and
        // the device, with its code.
        storeAdapterSettings("2");
        start(*profile);
        details.clear();
        // The start above brought fresh dialog settings, so the handler has to be put in again.
        dialogs->onConnectError = [&] { details.push_back(sessionState().ConnectErrorDetail); };
        EXPECT_FALSE(connect_kdor());
        EXPECT_EQ(details, (std::vector<std::string>{
                               "The adapter \"SIMRP\" (Simulated K-DOR III truck) refused the "
                               "connection to device 2 (error 134)"}));
        // The store outlives the round, and the second profile needs device 1 to open once its
        // adapter name has been corrected.
        storeAdapterSettings("1");
    }
}

// A serial line on which nothing answers: a pseudo-terminal that no one reads.
class SilentLine {
public:
    // Access must be granted and the terminal unlocked before the other end can be opened, so the
    // path is set only when all the steps have succeeded. O_NOCTTY keeps the terminal from
    // becoming the test's controlling one, and O_CLOEXEC keeps the descriptor out of programs the
    // test starts.
    SilentLine() : fd_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        std::array<char, 128> name{};
        if (fd_ >= 0 && ::grantpt(fd_) == 0 && ::unlockpt(fd_) == 0 &&
            ::ptsname_r(fd_, name.data(), name.size()) == 0)
            path_ = name.data();
    }
    // Closing this end hangs up the line, so the object has to live as long as a port may be open
    // on path().
    ~SilentLine() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would hold the same descriptor and close it a second time.
    SilentLine(const SilentLine&) = delete;
    SilentLine& operator=(const SilentLine&) = delete;
    // The tty to open; empty when no pseudo-terminal could be had.
    const std::string& path() const { return path_; }

private:
    // The end that is held open and never read; negative when no pseudo-terminal could be opened.
    int fd_;
    std::string path_;
};

// The values under this key map a COM name to the device that is opened for it. An empty value
// maps the name to no device, which gives a message of its own.
const std::string SerialPortsKey = "Software\\Kelvor Zoruda, Inc\\Serial Ports";

// The reason line of a first start that cannot connect: no adapter chosen, an adapter choice
// without a device name, a serial port that cannot be opened, with the system's reason, or
// outside COM1-COM4, or mapped to no device; or, the link open, no controller answered on it or
// one of another kind did.
TEST_F(Lifecycle, TheConnectErrorDialogSaysWhyNoAdapterIsOpen) {
    const std::filesystem::path tty = home.root() / "no-such-tty";
    // The datalink's reason, as it goes after "; ", and as a line of its own.
    const std::string noTtyReason =
        "cannot open COM1 (" + tty.string() + "): No such file or directory";
    // The reason begins in lower case because it can follow "; ". Standing alone it gets a
    // capital: "C" and the text from its second character, "annot open COM1 ...", make "Cannot
    // open COM1 ...".
    const std::string noTty = "C" + noTtyReason.substr(1);
    const std::string noDeviceName = "No \"RP1210A Device Name\" is chosen in Preferences";
    // Declared ahead of the cases, which refer to it, and kept to the end of the test so that the
    // line stays open through all rounds.
    const SilentLine silent;
    ASSERT_FALSE(silent.path().empty());
    const auto serialDriver = [](platform::Registry& r) {
        r.setDword(CommonStoreKey, "Use Hwlink", 1);
    };
    const std::string simAdapter = "adapter \"SIMRP\" (device 1)";
    // The 142 in this text is the error code of the failure set in the case below and has nothing
    // to do with controller 142. The device's name is included because device 1 is one the adapter
    // lists; the text for device 2 in the test before has the number alone.
    const std::string refusal = "The adapter \"SIMRP\" (Simulated K-DOR III truck) refused the "
                                "connection to device 1 \"Simulated truck\" (error 142)";
    struct Case {
        const char* what;
        // Applied over a working setup with the simulated adapter on device 1, so a case states
        // only what differs. Cases may change the store, the adapter or the controller.
        std::function<void(platform::Registry&)> store;
        std::string qwl3;
        std::string tvx3;
    };
    const Case cases[] = {
        // QWL3 tries its default, the serial driver on COM1; TVX3 an adapter of no name.
        {"nothing chosen", [](platform::Registry& r) { r.deleteKey(CommonStoreKey); },
         "No adapter is chosen in Preferences; " + noTtyReason,
         "No adapter is chosen in Preferences"},
        {"an adapter of no name",
         [](platform::Registry& r) { r.setString(CommonStoreKey, "Vendor DLL", ""); }, noDeviceName,
         noDeviceName},
        {"a serial port that does not open", serialDriver, noTty, noTty},
        {"a serial port outside COM1-COM4",
         [&](platform::Registry& r) {
             serialDriver(r);
             r.setDword(CommonStoreKey, "Port Number", 6);
         },
         "Cannot open port 6: the serial driver has COM1-COM4 only",
         "Cannot open port 6: the serial driver has COM1-COM4 only"},
        {"a serial port the settings map to no device",
         [&](platform::Registry& r) {
             serialDriver(r);
             r.setString(SerialPortsKey, "COM1", "");
         },
         "Cannot open COM1: the settings map it to no device",
         "Cannot open COM1: the settings map it to no device"},
        {"a serial port on which nothing answers",
         [&](platform::Registry& r) {
             serialDriver(r);
             r.setString(SerialPortsKey, "COM1", silent.path());
         },
         "No controller answered on COM1", "No controller answered on COM1"},
        {"an adapter that refuses the connection",
         [this](platform::Registry&) { adapter.failConnect(sim::errHardwareNotResponding); },
         refusal, refusal},
        {"an adapter on which nothing answers",
         [this](platform::Registry&) { controller(142)->setMisbehaviour({.silent = true}); },
         "No controller answered on " + simAdapter, "No controller answered on " + simAdapter},
        {"a controller of another kind", [this](platform::Registry&) { setVecuId("ABCDEFGH"); },
         "The controller on " + simAdapter +
             " sent software id \"ABCDEFGH\", not a K-DOR III vehicle controller's",
         "The controller on " + simAdapter +
             " sent software id \"ABCDEFGH\", not a K-DOR III vehicle controller's"},
    };
    for (const Case& c : cases) {
        for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
            SCOPED_TRACE(std::string(c.what) + ", " + profile->programName);
            adapter.reset();
            adapter.truck().setBroadcastInterval(0ms);
            // The order matters: first the settings that would connect, then COM1 mapped to a
            // missing tty, then the case's own change, which may overwrite either. All this is
            // done before start.
            storeAdapterSettings("1");
            platform::Registry store;
            store.createKey(SerialPortsKey);
            store.setString(SerialPortsKey, "COM1", tty.string());
            c.store(store);
            start(*profile);
            std::vector<std::string> details;
            dialogs->onConnectError = [&] { details.push_back(sessionState().ConnectErrorDetail); };
            EXPECT_FALSE(connect_kdor());
            // The expected list has one entry, so the check also proves that the dialog came up
            // just once before the default Quit.
            EXPECT_EQ(details,
                      std::vector<std::string>{profile == &qwl3Profile() ? c.qwl3 : c.tvx3});
        }
    }
}

// Nothing chosen, COM1 where nothing answers, and Preferences left without a choice: the
// configuration program prepared the fresh store with the serial driver on COM1, the tries go
// to COM1, and the dialog says so each time. QWL3 tries COM1 first by its own default; TVX3
// starts the configuration program before its first try.
TEST_F(Lifecycle, NothingChosenAndNothingAnsweringOnComOneSaysComOneWasTried) {
    const SilentLine silent;
    ASSERT_FALSE(silent.path().empty());
    const std::string noAnswer = "No controller answered on COM1";
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        platform::Registry store;
        store.deleteKey(CommonStoreKey);
        store.createKey(SerialPortsKey);
        store.setString(SerialPortsKey, "COM1", silent.path());
        std::filesystem::remove(home.root() / "prefs-runs");
        setenv(testsupport::PrefsFreshStoreVariable, "1", 1);
        start(*profile);
        std::vector<std::string> details;
        bool opened = true;
        // LinkUp is looked at inside the handler to tell an open line without an answer from a
        // port that failed to open. Both would end in this same dialog.
        dialogs->onConnectError = [&] {
            details.push_back(sessionState().ConnectErrorDetail);
            opened = opened && sessionState().LinkUp;
        };
        // The choices are used up in order: the first dialog starts the configuration program and
        // the second, after the next silent try, ends the connect.
        dialogs->choices = {ConnectErrorChoice::Preferences, ConnectErrorChoice::Quit};
        EXPECT_FALSE(connect_kdor());
        unsetenv(testsupport::PrefsFreshStoreVariable);
        EXPECT_TRUE(opened) << "COM1 opened each time";
        if (profile == &qwl3Profile()) {
            // QWL3's first try is made with an empty store, so its text names the missing choice
            // as well. By the second try the store holds the serial driver and COM1, and just the
            // missing answer is left to report.
            EXPECT_EQ(details, (std::vector<std::string>{
                                   "No adapter is chosen in Preferences; no controller answered "
                                   "on COM1",
                                   noAnswer}));
            EXPECT_EQ(prefsRuns(), 1);
        } else {
            EXPECT_EQ(details, (std::vector<std::string>{noAnswer, noAnswer}));
            EXPECT_EQ(prefsRuns(), 2) << "the first run's, then the dialog's";
        }
        // The key was deleted before the start, so the values found here were put there by the
        // configuration program.
        EXPECT_EQ(store.queryDword(CommonStoreKey, "Use Hwlink"), 1u);
        EXPECT_EQ(store.queryDword(CommonStoreKey, "Port Number"), 1u);
    }
}

TEST_F(Lifecycle, QuitClosesAndAsksTheProgramToEnd) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        storeAdapterSettings("2");
        start(*profile);
        EXPECT_FALSE(connect_kdor());
        EXPECT_EQ(dialogs->connectErrors, 1);
        EXPECT_EQ(dialogs->quitRequests, 1);
        EXPECT_TRUE(sessionState().QuitRequested);
        EXPECT_FALSE(sessionState().PortOpen);
        EXPECT_FALSE(adapter.connected());
    }
}

TEST_F(Lifecycle, Tvx3StartsTheConfigurationProgramWhenNothingIsConfigured) {
    platform::Registry store;
    // With both the port number and the device missing, TVX3 runs the configuration program before
    // it tries to connect. The connect then succeeds without the connect-error dialog, so no
    // choice is queued.
    store.deleteValue(CommonStoreKey, "Port Number");
    store.deleteValue(CommonStoreKey, "Device ID");
    setenv("KDOR_PREFS_VALUES", "Port Number:=1;Device ID=1", 1);
    start(tvx3Profile());
    EXPECT_TRUE(connect_kdor());
    EXPECT_EQ(prefsRuns(), 1);
    EXPECT_EQ(sessionState().KDOR_Step_Number, 41);
}

TEST_F(Lifecycle, AMissingDatalinkLibraryEndsTheProgram) {
    std::filesystem::remove(shared() / "dalcore.so");
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        start(*profile);
        EXPECT_FALSE(connect_kdor());
        ASSERT_EQ(dialogs->shown.size(), 1u);
        const std::string folder = shared().string();
        // QWL3 names the library's full path, TVX3 only the folder, without a slash at its end.
        EXPECT_EQ(dialogs->shown[0].text, profile == &qwl3Profile()
                                              ? "Cannot find " + folder + "/dalcore.so"
                                              : "Cannot find " + folder);
        EXPECT_EQ(dialogs->shown[0].title, profile->programName);
        EXPECT_EQ(dialogs->quitRequests, 1);
        // A missing library can't be cured by Retry or Preferences, so the connect-error dialog is
        // passed over and the program is asked to end.
        EXPECT_EQ(dialogs->connectErrors, 0);
    }
}

TEST_F(Lifecycle, Qwl3SerialPortZeroAsksForAPortWithoutOpening) {
    platform::Registry store;
    store.setDword(CommonStoreKey, "Use Hwlink", 1);
    // Port 0 is turned down before any open. The program isn't asked to end, unlike after a Quit,
    // so the user can go to Preferences.
    store.setDword(CommonStoreKey, "Port Number", 0);
    start(qwl3Profile());
    EXPECT_FALSE(connect_kdor());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Error opening Com Port 0 set a new Com Port in Preferences");
    EXPECT_EQ(dialogs->connectErrors, 0);
    EXPECT_EQ(dialogs->quitRequests, 0);
    EXPECT_FALSE(sessionState().PortOpen);
    Close_Port(); // nothing to close
    // The test for an empty list comes first, as back() needs at least one message.
    EXPECT_TRUE(sessionMessages().empty() || sessionMessages().back() != reset171);
}

// ---- The diagnostics program's opens for its Preferences ----

TEST_F(Lifecycle, PreferencesOpenTheAdapterAndShowWhatTheLibraryReports) {
    start(tvx3Profile());
    EXPECT_TRUE(OpenRP1210Port("SIMRP", 1, 0));
    EXPECT_TRUE(adapter.connected());
    CloseDatalinkPort();
    EXPECT_FALSE(adapter.connected());
    // CloseDatalinkPort closes the port and lets go of the library too, so the next open has to
    // load it again.
    EXPECT_EQ(sessionState().dalcore, nullptr);

    // Refused: Ignore gives up, Retry opens again, Abort ends the program.
    dialogs->answers = {MsgAnswer::Ignore};
    EXPECT_FALSE(OpenRP1210Port("SIMRP", 2, 0)) << "no device 2";
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "DALCORE: port already open or not powered up");
    EXPECT_EQ(dialogs->shown[0].title, "Initialize RP1210A");
    EXPECT_EQ(dialogs->shown[0].buttons, MsgButtons::AbortRetryIgnore);
    EXPECT_EQ(dialogs->quitRequests, 0);
    EXPECT_FALSE(adapter.connected());

    // No start lies between the three parts of this test, so the list of shown messages is emptied
    // by hand to count those of one part.
    dialogs->shown.clear();
    dialogs->answers = {MsgAnswer::Retry};
    adapter.failConnect(sim::errHardwareNotResponding);
    // The handler runs when the message box is shown and lifts the failure before Retry opens
    // again. If it stayed in force, the retry would be refused as well.
    dialogs->onMessage = [this](const std::string&) { adapter.failConnect(0); };
    EXPECT_TRUE(OpenRP1210Port("SIMRP", 1, 0)) << "opened at the retry";
    EXPECT_EQ(dialogs->shown.size(), 1u);
    CloseDatalinkPort();

    dialogs->shown.clear();
    // Left in place, the handler would lift the failure set in the next line as soon as the box
    // appeared.
    dialogs->onMessage = nullptr;
    adapter.failConnect(sim::errHardwareNotResponding);
    dialogs->answers = {MsgAnswer::Abort};
    EXPECT_FALSE(OpenRP1210Port("SIMRP", 1, 0));
    // This count has run since the start of the test. Ignore and Retry added nothing to it, so the
    // one request comes from Abort.
    EXPECT_EQ(dialogs->quitRequests, 1);
}

TEST_F(Lifecycle, PreferencesNameAMissingAdapterAndARefusedSerialPort) {
    start(tvx3Profile());
    EXPECT_FALSE(OpenRP1210Port("NOSUCH", 1, 0));
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"DALCORE: no RP1210A interface"});
    EXPECT_EQ(dialogs->quitRequests, 1);

    // The missing adapter has asked the program to end, and nothing opens after that, so the
    // serial part needs a new start.
    start(tvx3Profile());
    const std::string serialPorts = "Software\\Kelvor Zoruda, Inc\\Serial Ports";
    platform::Registry store;
    store.createKey(serialPorts);
    store.setString(serialPorts, "COM3", (home.root() / "no-such-tty").string());
    // The port to open is given as an argument and differs from the stored one, 3 against 1. A
    // failed try from Preferences must leave the working setting as it was.
    sessionState().settings.PortNumber = 1;
    EXPECT_FALSE(OpenSerialPort(3));
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"DALCORE: port already open"});
    EXPECT_EQ(dialogs->quitRequests, 0);
    EXPECT_EQ(sessionState().settings.PortNumber, 1) << "kept";
}

// ---- The natural-gas check ----

TEST_F(Lifecycle, Tvx3WarnsOfANaturalGasMismatchAndCancelEndsTheProgram) {
    struct Case {
        const char* vecu;
        const char* eecu;
        bool warns;
    };
    // Step 45 goes with 5134 in the third field of the engine id and step 49 with 386. The two
    // crossed pairs warn and the two matching ones don't; step 41 passes with 5134 because its
    // engine id isn't read.
    const Case cases[] = {
        {"7QZ345", "334A*X*386*100*2300", true},   {"7QZ349", "X334A*X*5134*100*2300", true},
        {"7QZ345", "334A*X*5134*100*2300", false}, {"7QZ349", "334A*X*386*100*2300", false},
        {"7QZ341", "334A*X*5134*100*2300", false}, // step 41 reads no engine id
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vecu) + " " + c.eecu);
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        start(tvx3Profile());
        setVecuId(c.vecu);
        setEecuId(c.eecu);
        // Queued in all cases but used only where the warning comes up. Cancel then makes
        // connect_kdor fail and closes the port.
        dialogs->answers = {MsgAnswer::Cancel};
        const bool connected = connect_kdor();
        EXPECT_EQ(connected, !c.warns);
        ASSERT_EQ(dialogs->shown.size(), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_EQ(dialogs->shown[0].text,
                      "Incompatible ECU combination for Natural Gas Engine");
            EXPECT_EQ(dialogs->shown[0].title, "Warning");
            EXPECT_EQ(dialogs->shown[0].buttons, MsgButtons::OkCancel);
            EXPECT_EQ(dialogs->quitRequests, 1);
            EXPECT_FALSE(sessionState().PortOpen);
            EXPECT_EQ(sessionState().dalcore, nullptr) << "released";
            EXPECT_FALSE(adapter.connected());
        }
        // Ends the connection of the cases without a warning. After a warning the port is closed
        // already and this does nothing.
        Close_Port();
    }
}

TEST_F(Lifecycle, Tvx3EngineIdWithoutSeparatorsLeavesBothFieldsEmpty) {
    start(tvx3Profile());
    setVecuId("7QZ349");
    setEecuId("NOSEPARATOR");
    ASSERT_TRUE(connect_kdor());
    // An id that can't be split gives two empty fields, not the whole text in the first, and
    // doesn't make the connect fail.
    EXPECT_EQ(sessionState().EecuSoftwarePart, "");
    EXPECT_EQ(sessionState().EecuPartField3, "");
}

// ---- Reset and close ----

TEST_F(Lifecycle, ResetAndCloseSendTheirMessagesInOrderBeforeThePortCloses) {
    struct Case {
        const Profile& profile;
        // The link-off messages match the link-on ones of the connect: QWL3 sent those and takes
        // them back, TVX3 sent none.
        std::vector<SessionMessage> reset;
    };
    const Case cases[] = {
        {qwl3Profile(), {linkOff128, linkOff142, reset142, reset128}},
        {tvx3Profile(), {reset142, reset128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.programName);
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        connected(c.profile);
        Reset_KDOR();
        // The messages leave on the datalink's own pace: on a loaded machine the last of
        // them can reach the truck after the reset's pause.
        EXPECT_TRUE(waitForSessionMessages(c.reset.size()));
        EXPECT_TRUE(waitForTruck([&] { return side(142)->resets() >= 1; }));
        EXPECT_EQ(sessionMessages(), c.reset);
        // Controller 142 counts one reset although two reset messages went out, as the other is
        // addressed to 128.
        EXPECT_EQ(side(142)->resets(), 1);
        truck().clearReceived();
        Close_Port();
        EXPECT_TRUE(waitForSessionMessages(1));
        EXPECT_EQ(sessionMessages(), std::vector<SessionMessage>{reset171});
        EXPECT_FALSE(adapter.connected());
        EXPECT_FALSE(sessionState().PortOpen);
        // QWL3 keeps the library loaded over a close, TVX3 drops it. Code that runs after a close
        // must therefore expect a null dalcore in TVX3.
        EXPECT_EQ(sessionState().dalcore != nullptr, &c.profile == &qwl3Profile())
            << "only the diagnostics program releases the library";

        // With the record empty, a second closing message would be the only entry and could not be
        // missed.
        truck().clearReceived();
        Close_Port();
        EXPECT_TRUE(truck().received().empty()) << "a second close does nothing";
    }
}

TEST_F(Lifecycle, NothingReachesAReleasedLibrary) {
    connected(tvx3Profile());
    Close_Port();
    // The calls below are meant to meet a null library, so the test stops here if it is still
    // loaded.
    ASSERT_EQ(sessionState().dalcore, nullptr);
    truck().clearReceived();
    std::vector<std::uint8_t> buffer(4);
    // The failure has a different form in each function: -1 from the reads, NoReply from SaveTable
    // and false from Get_From_Table.
    EXPECT_EQ(ReadRamMonitor(236, 1, buffer), -1);
    EXPECT_EQ(ReadVecuTable(11, 0, 4, buffer), -1);
    EXPECT_EQ(SaveTable(142, 11), NoReply);
    SendLinkOn(142);
    Reset_KDOR();
    EXPECT_FALSE(Get_From_Table(236, 0, 4));
    EXPECT_TRUE(truck().received().empty());
}

// ---- One exchange at a time ----

TEST_F(Lifecycle, AnExchangeAskedForWhileTheKernelWaitsIsRefused) {
    start(qwl3Profile());
    int nested = 0;
    // Starts as true so that the test also fails when the handler never runs.
    bool nestedResult = true;
    // The counter goes up before the inner call, so the handler acts on the first round alone and
    // can't call itself again if the inner connect were to process events.
    dialogs->onPump = [&] {
        if (nested++ == 0)
            nestedResult = connect_kdor();
    };
    EXPECT_TRUE(connect_kdor());
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(adapter.connects(), 1);
    int idRequests = 0;
    // The length is tested first, so the bytes at 2 and 3 are read only from messages that have
    // them.
    for (const Bytes& m : truck().received())
        idRequests += m.size() == 4 && m[2] == 234 && m[3] == 142;
    EXPECT_EQ(idRequests, 1) << "one identification";

    // A table read asked for while a read waits fails at once and sends nothing.
    truck().clearReceived();
    nested = 0;
    std::vector<std::uint8_t> inner(1);
    // Zero is not the expected result, so an inner read that never took place would be noticed.
    int innerResult = 0;
    dialogs->onPump = [&] {
        if (nested++ == 0)
            innerResult = ReadRamMonitor(238, 1, inner);
    };
    EXPECT_TRUE(Get_From_Table(236, 0, 4));
    EXPECT_EQ(innerResult, -1);
    // Get_From_Table reads the directory to find the table and then the table itself, which makes
    // two requests. A third would be the refused inner read.
    EXPECT_EQ(sent(142, 95).size(), 2u) << "the directory read and the table read only";
}

TEST_F(Lifecycle, AWaitEndsAtOnceWhenTheProgramIsToEnd) {
    connected(qwl3Profile());
    // Without a reply the read has to wait, which gives the handler below a round in which to ask
    // for the end.
    side(142)->setFault(sim::Request::tableRead, {.kind = sim::ReplyFault::Kind::silence});
    // The connect has processed events too; from here the count covers this one wait.
    dialogs->pumps = 0;
    dialogs->onPump = [] { RequestQuit(); }; // the program's window closes during the wait
    std::vector<std::uint8_t> buffer(1000);
    EXPECT_EQ(ReadVecuTable(11, 0, 64, buffer), -1);
    EXPECT_EQ(dialogs->pumps, 1) << "no further round once the program is to end";
    EXPECT_EQ(dialogs->quitRequests, 1);
    dialogs->onPump = nullptr;
    // No handler is set any more, so this -1 comes from the quit request that is still standing.
    EXPECT_EQ(ReadVecuTable(11, 0, 64, buffer), -1) << "and no new exchange";
    SendLinkOn(142); // a marker: what was queued before it reaches the truck first
    ASSERT_TRUE(waitForSessionMessages(1));
    // The one request belongs to the first read. The second read was refused before it sent
    // anything.
    EXPECT_EQ(sent(142, 95).size(), 1u);
}

TEST_F(Lifecycle, LoadFaultDictionaryTakesTheLibraryFromTheSharedFolder) {
    start(tvx3Profile());
    // The shared folder of the test doesn't hold the library yet. This failure isn't remembered:
    // once the link exists, the next call loads it.
    EXPECT_FALSE(LoadFaultDictionary());
    std::filesystem::create_symlink(build() / "shared" / "fdict32.so", shared() / "fdict32.so");
    EXPECT_TRUE(LoadFaultDictionary());
    ASSERT_NE(sessionState().faultDictionary, nullptr);
    EXPECT_NE(sessionState().faultDictionary->symbol("AccessDictionary"), nullptr);
}

TEST_F(Lifecycle, TheSharedFolderIsBesideTheProgramsFolderUnlessOverridden) {
    start(qwl3Profile());
    EXPECT_EQ(GetSharedFolder(), shared().string() + "/");
    // The override is what leads to the test's own folder. Without it the folder is found from the
    // running program: /a/bin/prog gives /a/shared/, two levels up and then down into shared.
    sessionState().SharedFolderOverride.clear();
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(GetSharedFolder(), exe.parent_path().parent_path().string() + "/shared/");
}

} // namespace
