#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace session {

// Takes away the window's maximise button and its sizing; it can still be minimised, moved
// and closed.
void LockWindowSize(QWidget* window);

// "You are about to save changes made in <title>.  Are you sure you wish to continue?" with
// Yes and No, titled "Confirm Save Settings"; true for Yes.
bool ConfirmSaveSettings(const QString& title);

// Places and sizes the form in pixels.
void PlaceFormPixels(QWidget* form, std::int16_t left, std::int16_t top, std::int16_t width,
                     std::int16_t height);

} // namespace session
