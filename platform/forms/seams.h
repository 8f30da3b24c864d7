#pragma once

#include <QString>

// The layer's only process-wide state: the program's name for untitled message boxes and
// the test seams that are active at the moment. Everything here runs on the GUI thread.

namespace platform {

class MsgBoxScript;
class DialogScript;
class BeepCounter;

namespace detail {

struct FormsState {
    QString programTitle;
    MsgBoxScript* msgBoxScript = nullptr;
    DialogScript* dialogScript = nullptr;
    BeepCounter* beepCounter = nullptr;
};

FormsState& formsState();

} // namespace detail
} // namespace platform
