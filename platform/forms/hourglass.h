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

namespace detail {

// The normal pointer over a dialog the program waits on, while an hourglass is showing.
class ArrowPointer {
public:
    ArrowPointer();
    ~ArrowPointer();
    ArrowPointer(const ArrowPointer&) = delete;
    ArrowPointer& operator=(const ArrowPointer&) = delete;

private:
    bool pushed_;
};

} // namespace detail
} // namespace platform
