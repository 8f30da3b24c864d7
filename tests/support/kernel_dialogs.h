#pragma once
// The kernel's dialogs that wait for the technician, each opened as the kernel opens them (no
// parent named): for the cases on how the window system shows them.
#include "session/dalformpassword.h"
#include "session/faulttbl.h"
#include "session/msgboxdialogs.h"

#include <functional>

namespace testsupport {

struct KernelDialog {
    const char* name;
    std::function<void()> open; // shows the dialog modally; returns once it is answered
    bool startUp = false;       // shown at start-up, before the program shows a window
};

inline const KernelDialog kernelDialogs[] = {
    {"the Fault Table",
     [] {
         session::faulttbl dialog(session::FaultTableSource{}, 142);
         dialog.exec();
     }},
    {"Programming Access",
     [] {
         session::Dalform form;
         form.askPassword({"Programming Access", "Customer Data Password VECU:", "ABCD-1234",
                           "6/1/2024 8:30:10 AM", true});
     }},
    {"the connection notice", [] { session::MsgBoxDialogs().notice("Using serial connection"); },
     true},
    {"the connect-error dialog", [] { session::MsgBoxDialogs().connectError({}); }, true},
    {"a message",
     [] {
         session::MsgBoxDialogs().message("Failed", "Error", session::MsgButtons::Ok,
                                          session::MsgIcon::None);
     }},
};

} // namespace testsupport
