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

} // namespace platform
