#pragma once

#include "session/dalformpassword.h"
#include "session/msgboxdialogs.h"

namespace qwl3 {

// The kernel's dialogs as QWL3 shows them: message boxes, the connect-error dialog, the
// notice, Dalform's password dialog and the stored fault table.
class Qwl3Dialogs : public session::MsgBoxDialogs, public session::DalformAccessDialogs {};

} // namespace qwl3
