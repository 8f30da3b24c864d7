/*
 * Loads the datalink library, opens and closes the port, and brings up the link to the vehicle
 * controller in one of two ways that the program's profile selects. One way opens the port once
 * and leaves identification to later ticks; the other loops over open, identification and the
 * connect-error dialog until a controller is accepted or the program is to end. Results travel
 * through the shared session state: PortOpen and LinkUp for the link, ConnectErrorDetail for the
 * dialog, and a quit request for failures that end the program. The library must be loaded before
 * the port is opened, and the tool's own MIDs are registered after that.
 */
#include "session/int_dll.h"

#include "session/configmgr.h"
#include "session/dalcorelibrary.h"
#include "session/dalform.h"
#include "session/sessionstate.h"
#include "session/settings.h"
#include "session/utility.h"

#include "clock/clock.h"
#include "dynlib/dynlib.h"

#include <algorithm>

namespace session {

namespace {

constexpr const char* DatalinkFile = "dalcore.so";
constexpr const char* DictionaryFile = "fdict32.so";
constexpr const char* Protocol = "J1708";

std::string sharedFolderWithoutSlash() {
    // One final slash is dropped, so "/opt/kdor/" becomes "/opt/kdor", while the root folder "/"
    // stays as it is.
    std::string folder = GetSharedFolder();
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Zero counts as open here, unlike the serial open, which needs at least 1. Negative codes such as
// -9, and values from 128 on, are refusals.
bool isAdapterOpen(std::int16_t result) {
    return result >= 0 && result <= 127;
}

// The datalink port that opens the TCP gateway in place of a serial line.
constexpr std::int16_t GatewayPort = 5;

// How the open went, for the connect-error dialog's reason line.
enum class OpenOutcome { Refused, Opened, NoVehicleController };

// The link the settings choose, as the reason line names it.
std::string chosenLink(const SessionSettings& s) {
    if (s.ConnectionType != 1)
        return "adapter \"" + s.VendorDll + "\" (device " + std::to_string(s.DeviceId) + ")";
    if (s.PortNumber == GatewayPort)
        return "the TCP gateway";
    return "COM" + std::to_string(s.PortNumber);
}

// Why the open link gave no vehicle controller: none answered, or one sent an id that is no
// K-DOR III vehicle controller's.
std::string identificationFailure(const SessionState& s) {
    const std::string link = chosenLink(s.settings);
    // The text depends on the id left in the session state, which is why the connect loop asks for
    // this reason after ReadVecuSoftwareId.
    if (s.VecuSoftwareId.empty())
        return "no controller answered on " + link;
    return "the controller on " + link + " sent software id \"" + s.VecuSoftwareId +
           "\", not a K-DOR III vehicle controller's";
}

// A reason line begins with a capital letter, as the program's other messages do; the
// datalink's reasons are written to go inside a sentence.
std::string sentenceCase(std::string text) {
    // The test for a to z leaves a text that starts with a quote, a digit or a capital unchanged.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text;
}

// The connect-error dialog's reason line: no adapter chosen, then why the datalink could
// not open the one chosen, or what the open link gave.
std::string connectErrorDetail(OpenOutcome outcome) {
    const SessionState& state = sessionState();
    const SessionSettings& s = state.settings;
    const bool noDeviceName = s.ConnectionType != 1 && s.VendorDll.empty();
    std::string chosen;
    // A missing adapter choice is named ahead of a missing device name. With neither missing, this
    // half of the reason stays empty.
    if (!AdapterChoiceStored())
        chosen = "No adapter is chosen in Preferences";
    else if (noDeviceName)
        chosen = "No \"RP1210A Device Name\" is chosen in Preferences";
    std::string why;
    // A successful open adds no reason here, so with an adapter chosen the whole detail becomes
    // empty and replaces that of an earlier failure. With the device name missing, the library's
    // own error is left out, as the missing name already explains the refusal.
    if (outcome == OpenOutcome::NoVehicleController)
        why = identificationFailure(state);
    else if (outcome == OpenOutcome::Refused && !noDeviceName)
        why = dal::openError();
    // At most one half holds text at this point, so joining them gives that half, or nothing.
    if (chosen.empty() || why.empty())
        return sentenceCase(chosen + why);
    return chosen + "; " + why;
}

void registerOwnMids() {
    for (const std::uint8_t mid : sessionState().profile().ownMids)
        dal::initMID(mid);
}

// QWL3: settings, library, port, the tool's store and a 2 s wait; the identification follows
// on ticks (connect_kdor).
void openOnce(SessionState& s) {
    SetHourglass(true);
    s.PortOpen = false;
    GetProgConfig();
    SetGlobalVars();
    showMessageLine("Searching for K-DOR hardware");
    // Port 0 means that no COM port is set. Nothing is opened, and ConnectPending is cleared,
    // whereas a refused open below leaves that flag as it was.
    if (s.settings.ConnectionType == 1 && s.settings.PortNumber == 0) {
        SetHourglass(false);
        showMessage("Error opening Com Port " + std::to_string(s.settings.PortNumber) +
                    " set a new Com Port in Preferences");
        s.ConnectPending = false;
        return;
    }
    if (!OpenDatalink())
        return; // PortOpen stays clear: the connect-error dialog follows
    registerOwnMids();
    s.PortOpen = true;
    platform::sleepMs(1000);
    platform::sleepMs(1000);
    // LinkUp follows the wait, while PortOpen is set before it; Close_Port sends its reset request
    // when both are set. The flush comes last so that messages counted during the wait are dropped
    // too.
    s.LinkUp = true;
    dal::flushNewMessages();
}

// The kernel's hourglass while it lives, ended on every way out.
class KernelHourglass {
public:
    KernelHourglass() { SetHourglass(true); }
    ~KernelHourglass() { SetHourglass(false); }
    // A copy would switch the hourglass off when it was destroyed, while the first object still
    // needs it on.
    KernelHourglass(const KernelHourglass&) = delete;
    KernelHourglass& operator=(const KernelHourglass&) = delete;
};

// TVX3: opens and identifies until a vehicle controller answers, or the program is to end.
void connectLoop(SessionState& s) {
    const KernelHourglass hourglass;
    s.PortOpen = false;
    ReadSettings();
    if (s.settings.PortNumber == 0 && s.settings.DeviceId == -1) {
        // Nothing configured yet: the configuration program first.
        s.SharedFolder = sharedFolderWithoutSlash();
        RunConfigurationManager();
        // Read a second time, because the configuration program may just have stored new settings.
        ReadSettings();
    }
    while (!s.QuitRequested) {
        // Loading belongs inside the loop: closing the port after a failed round can release the
        // library. A failed load has already requested the quit, so returning is enough.
        if (!LoadDatalinkLibrary())
            return;
        s.settings.UseRP1210A = s.settings.ConnectionType != 1;
        SetGlobalVars();
        showMessageLine("Searching for K-DOR hardware");
        if (!OpenConfiguredPort()) {
            // OpenConfiguredPort has already closed the refused port; this call also releases the
            // library where the profile asks for it.
            CloseDatalinkPort();
            if (!ShowConnectError())
                return;
            continue;
        }
        registerOwnMids();
        s.PortOpen = true;
        s.LinkUp = true;
        dal::flushNewMessages();

        const std::int16_t step = ReadVecuSoftwareId();
        if (step == 255)
            showMessage("VECU software version is not known", "Open error");
        s.KDOR_Step_Number = step;
        // Step 0 means no vehicle controller was accepted. The reason is stored before the dialog
        // that shows it, and the link is closed after the dialog whichever button was chosen, so
        // that another round starts from a closed port.
        if (step == 0) {
            NoVehicleControllerFound();
            const bool again = ShowConnectError();
            Close_Port();
            if (!again)
                return;
            continue;
        }
        // An unsupported step is replaced, not refused. Because carriedOn is read after this, the
        // checks below see 12 and not the step the controller reported.
        if (!isSupportedStep(s.profile(), step)) {
            s.KDOR_Step_Number = 12;
            showMessage("Software version of this truck is not supported.  "
                        "You will be limited to K-DOR III Step 12 features.",
                        "NOTICE");
        }
        s.ecu_version = "KDOR";
        const int carriedOn = s.KDOR_Step_Number;
        // Steps 22, 30 and 41 skip the engine id even where the profile asks for it.
        if (s.profile().readsEngineIdAtConnect && carriedOn != 22 && carriedOn != 30 &&
            carriedOn != 41)
            ReadEecuSoftwareId();
        const bool naturalGasEngine = s.EecuPartField3 == "7QZ5134";
        const bool naturalGasStep = carriedOn == 45;
        // The warning appears when one side is for natural gas and the other is not: that engine
        // without step 45, or step 45 without that engine. OK carries on with the mismatch, and
        // Cancel ends the program.
        if (naturalGasEngine != naturalGasStep &&
            showMessage("Incompatible ECU combination for Natural Gas Engine", "Warning",
                        MsgButtons::OkCancel) == MsgAnswer::Cancel) {
            CloseDatalinkPort();
            s.PortOpen = false; // the library is gone: nothing may reach it
            RequestQuit();
            return;
        }
        showMessageLine("");
        return;
    }
}

} // namespace

bool LoadFaultDictionary() {
    SessionState& s = sessionState();
    // A failed load leaves the pointer null, so the next call tries again.
    if (!s.faultDictionary)
        s.faultDictionary = platform::DynamicLibrary::open(GetSharedFolder() + DictionaryFile);
    return s.faultDictionary != nullptr;
}

bool LoadDatalinkLibrary() {
    SessionState& s = sessionState();
    // The folder is refreshed even when the library is already loaded, so a changed shared folder
    // shows up in the state although the loaded library is kept.
    s.SharedFolder = sharedFolderWithoutSlash();
    if (s.dalcore)
        return true;
    const std::string file = GetSharedFolder() + DatalinkFile;
    s.dalcore = DalcoreLibrary::load(file);
    if (s.dalcore)
        return true;
    showMessage("Cannot find " + (s.profile().missingLibraryNamesFolder ? s.SharedFolder : file));
    RequestQuit();
    return false;
}

bool OpenDatalink() {
    return LoadDatalinkLibrary() && OpenConfiguredPort();
}

bool OpenConfiguredPort() {
    const SessionSettings& s = sessionState().settings;
    const bool adapter = s.ConnectionType != 1;
    const bool opened = adapter
                            ? isAdapterOpen(dal::openRP1210(s.VendorDll.c_str(), Protocol,
                                                            s.DeviceId, 0, s.Rp1210Echo ? 1 : 0))
                            : dal::openPort(s.PortNumber) > 0;
    // The reason is taken before the refused port is closed, so it describes the open and not the
    // close.
    sessionState().ConnectErrorDetail =
        connectErrorDetail(opened ? OpenOutcome::Opened : OpenOutcome::Refused);
    if (!opened)
        dal::closePort(adapter ? s.DeviceId : s.PortNumber);
    return opened;
}

void NoVehicleControllerFound() {
    sessionState().ConnectErrorDetail = connectErrorDetail(OpenOutcome::NoVehicleController);
}

// PortOpen and LinkUp are left to the callers. Where the profile unloads the library, the next
// open has to go through LoadDatalinkLibrary first.
void CloseDatalinkPort() {
    SessionState& s = sessionState();
    dal::closePort(s.settings.PortNumber);
    if (s.profile().unloadOnClose)
        s.dalcore.reset();
}

void Open_Port() {
    SessionState& s = sessionState();
    s.LinkUp = false;
    if (s.PortOpen)
        return;
    if (s.profile().connectLoop)
        connectLoop(s);
    else
        openOnce(s);
}

// The order matters: the reset request and the pumped events need the library, which
// CloseDatalinkPort may release.
void Close_Port() {
    SessionState& s = sessionState();
    if (!s.PortOpen)
        return;
    s.PortOpen = false; // a close asked for while this one waits does nothing
    // closePort sends what is still queued (this reset included) before the link closes.
    if (s.LinkUp)
        SendResetMessage(SecondToolMid);
    PumpEvents();
    CloseDatalinkPort();
}

bool OpenSerialPort(std::int16_t port) {
    if (!LoadDatalinkLibrary())
        return false;
    const std::int16_t result = dal::openPort(port);
    if (result >= 1) {
        // The number the library returned is stored, not the one asked for, so later opens and
        // closes use that port.
        sessionState().settings.PortNumber = result;
        return true;
    }
    // Codes -10, -8 and -7 end the program after their message, while -9 leaves it running. Other
    // refusals, 0 among them, just return false without a message.
    switch (result) {
    case -10:
        showMessage("DALCORE: memory allocation error");
        RequestQuit();
        break;
    case -8:
        showMessage("DALCORE: wrong OS");
        RequestQuit();
        break;
    case -7:
        showMessage("DALCORE: no RP1210A interface");
        RequestQuit();
        break;
    case -9:
        showMessage("DALCORE: port already open");
        break;
    default:
        break;
    }
    return false;
}

bool OpenRP1210Port(const std::string& vendorLibrary, std::int16_t deviceId, std::int16_t echo) {
    if (!LoadDatalinkLibrary())
        return false;
    // The loop repeats when the user answers Retry to code -9; the continue inside the inner
    // switch belongs to this loop. Abort ends the program, Ignore gives up on this open, and the
    // remaining refusals return at once.
    for (;;) {
        const std::int16_t result =
            dal::openRP1210(vendorLibrary.c_str(), Protocol, deviceId, 0, echo);
        if (isAdapterOpen(result))
            return true;
        switch (result) {
        case -9:
            switch (showMessage("DALCORE: port already open or not powered up",
                                "Initialize RP1210A", MsgButtons::AbortRetryIgnore)) {
            case MsgAnswer::Retry:
                continue;
            case MsgAnswer::Abort:
                RequestQuit();
                return false;
            default:
                return false;
            }
        case -10:
            showMessage("DALCORE: memory allocation error");
            RequestQuit();
            return false;
        case -8:
            showMessage("DALCORE: wrong OS");
            RequestQuit();
            return false;
        case -7:
            showMessage("DALCORE: no RP1210A interface");
            RequestQuit();
            return false;
        default:
            return false;
        }
    }
}

bool ReopenDatalink(ReopenReport report) {
    SessionState& s = sessionState();
    // Closing may release the library, which is harmless to the steps below because each of the
    // three opens loads it again first.
    CloseDatalinkPort();
    s.settings.UseRP1210A = s.settings.ConnectionType != 1;
    PumpEvents();
    bool open = false;
    // This path leaves its reason in ConnectErrorDetail for the caller, where the two others show
    // the open codes in message boxes. A library that cannot be loaded is still reported, and the
    // quit requested, on all three.
    if (report == ReopenReport::Silent)
        open = OpenDatalink();
    else if (s.settings.UseRP1210A)
        open = OpenRP1210Port(s.settings.VendorDll, s.settings.DeviceId,
                              s.settings.Rp1210Echo ? 1 : 0);
    else
        open = OpenSerialPort(s.settings.PortNumber);
    if (open)
        RegisterToolStores();
    // Both flags are cleared after a refused open, so a later Close_Port returns at once.
    s.PortOpen = open;
    s.LinkUp = open;
    return open;
}

void RegisterToolStores() {
    // Registering comes before the flush, so messages counted in between are cleared as well.
    registerOwnMids();
    dal::flushNewMessages();
}

} // namespace session
