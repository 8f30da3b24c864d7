/*
 * Corrects input instead of refusing it: text that the filter changes is replaced by its filtered
 * form, accepted, and the cursor pulled back if it lies past the new end.
 */
#include "forms/textvalidator.h"

#include "codec/cp1252.h"

#include <algorithm>

namespace platform {

Cp1252TextValidator::Cp1252TextValidator(int maxChars, QObject* parent)
    : QValidator(parent), maxChars_(maxChars) {}

QValidator::State Cp1252TextValidator::validate(QString& input, int& pos) const {
    const QString kept = QString::fromStdString(
        printableCp1252Text(input.toStdString(), static_cast<std::size_t>(maxChars_)));
    if (kept != input) {
        input = kept;
        pos = std::min(pos, static_cast<int>(kept.size()));
    }
    return Acceptable;
}

} // namespace platform
