#pragma once

namespace platform {

// The mouse pointer over every window of the program has one owner, which sets it from the
// pointers the program asks for, in the order they were asked: the newest wins, an arrow only
// in place of a wait pointer (else the pointer is the windows' own). Each of these asks for one
// while it lives.

// The wait pointer (a screen's hourglass, a wait for the truck). Hourglasses nest: the pointer
// comes back when the last one goes.
class Hourglass {
public:
    Hourglass();
    ~Hourglass();
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// The normal pointer over a dialog that waits for the technician while it lives, in place of
// a wait pointer asked for before it (one asked for after it, as the dialog's own wait, shows
// until it ends); with none asked for, the windows' own pointer.
class ArrowPointer {
public:
    ArrowPointer();
    ~ArrowPointer();
    ArrowPointer(const ArrowPointer&) = delete;
    ArrowPointer& operator=(const ArrowPointer&) = delete;
};

} // namespace platform
