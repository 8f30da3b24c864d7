#pragma once

#include <QString>

#include <span>
#include <string_view>

namespace platform {

// A face the forms name, and the installed family with the same metrics that stands for it.
struct FaceSubstitute {
    const char* face;
    const char* family;
};

// Every face the forms name: MS Sans Serif and Arial by Liberation Sans, Times New Roman by
// Liberation Serif, Courier New by Liberation Mono, Symbol by Liberation Serif (its captions
// given as what they stand for: symbolFaceText).
std::span<const FaceSubstitute> faceSubstitutes();

// What a caption in the Symbol face stands for: each code mapped to its character ("\xD2",
// the face's registered sign, is "\u00AE").
QString symbolFaceText(std::string_view codes);

// The forms' default font: MS Sans Serif 8.25 pt.
inline constexpr const char* DefaultFace = "MS Sans Serif";
inline constexpr double DefaultPoints = 8.25;

// Maps the faces to their families and makes the default font the application's. Call once,
// after the QApplication is made, before the first window.
void installFormFonts();

} // namespace platform
