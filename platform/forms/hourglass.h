#pragma once

namespace platform {

// Shows the wait pointer over every window of the program while it lives. Hourglasses nest:
// the pointer comes back when the last one goes.
class Hourglass {
public:
    Hourglass();
    ~Hourglass();
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// The normal pointer over a dialog that waits for the technician while it lives, in place of
// the hourglass showing (nothing changes when none shows).
class ArrowPointer {
public:
    ArrowPointer();
    ~ArrowPointer();
    ArrowPointer(const ArrowPointer&) = delete;
    ArrowPointer& operator=(const ArrowPointer&) = delete;

private:
    bool pushed_;
};

} // namespace platform
