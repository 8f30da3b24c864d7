#pragma once

#include <QValidator>

namespace platform {

// A text box for controller text: it takes printable Windows-1252 characters only, at most
// `maxChars`, however they come (typed or pasted). A text the program sets is not checked.
class Cp1252TextValidator : public QValidator {
public:
    Cp1252TextValidator(int maxChars, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    int maxChars_;
};

} // namespace platform
