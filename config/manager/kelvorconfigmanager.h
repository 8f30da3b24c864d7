#pragma once

#define KCM_EXPORT extern "C" __attribute__((visibility("default")))

// Shows the Preferences sheet modally and writes the settings back on OK. Needs the
// program's QApplication. 1 after OK, 2 after Cancel, -1 when there is no application to
// show the sheet in.
KCM_EXPORT int StartKelvorConfigManager();
