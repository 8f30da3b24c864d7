#pragma once

// The Int_Dll module: loading the two libraries from the shared folder, opening and closing
// the datalink port.

#include <cstdint>
#include <string>

namespace session {

// Loads fdict32.so from the shared folder for the rest of the run; its functions are then
// bound by name from sessionState().faultDictionary. False when it cannot be loaded.
[[nodiscard]] bool LoadFaultDictionary();

// Loads dalcore.so from the shared folder (once; a load the kernel holds is kept) and sets
// SharedFolder. When it cannot be loaded: "Cannot find " with the file (QWL3) or the folder
// (TVX3), the program is asked to end, and the result is false.
[[nodiscard]] bool LoadDatalinkLibrary();
// Loads the library and opens the configured port: false when the library is missing or
// the open was refused.
[[nodiscard]] bool OpenDatalink();
// Opens the port of the settings: an adapter (0-127 is success) unless the connection type is
// the serial driver (1 or more is success). A refused open is closed again; false.
[[nodiscard]] bool OpenConfiguredPort();
// The connect-error dialog's reason after an open that gave no vehicle controller: none
// answered on the chosen link, or the one that did sent an id of another kind.
void NoVehicleControllerFound();
// Closes the datalink port; the diagnostics program also releases the library.
void CloseDatalinkPort();

// Opens the link as the program's profile says. QWL3: settings, library, port, the tool's
// store, a 2 s wait; PortOpen tells whether it opened. TVX3: the connect loop, which returns
// with a vehicle controller accepted, or once the program has asked to end.
void Open_Port();
// Sends the reset request to MID 171 while the link is up, lets it go out, closes the port.
// Does nothing when the port is closed.
void Close_Port();

// The diagnostics program's opens for its Preferences: the library is loaded and the port
// opened; an open code the library reports is shown, and some end the program. True when
// the port opened.
[[nodiscard]] bool OpenSerialPort(std::int16_t port);
[[nodiscard]] bool OpenRP1210Port(const std::string& vendorLibrary, std::int16_t deviceId,
                                  std::int16_t echo);

// How a reopen reports a refused open: with the open's own messages (some of which end the
// program), or not at all, leaving it to the caller.
enum class ReopenReport { OpenCodes, Silent };
// Closes the link (sending nothing) and opens it again with the settings; once open, the
// tool's own stores are registered and the new-message count flushed, as at connect.
// PortOpen and LinkUp follow the outcome.
[[nodiscard]] bool ReopenDatalink(ReopenReport report);
// Registers the tool's own stores and flushes the new-message count.
void RegisterToolStores();

} // namespace session
