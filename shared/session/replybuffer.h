#pragma once

#include "session/profile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace session {

// The bytes of the last controller table read, one character per byte, consumed from the
// front by the Take readers.
//
// Fixed (QWL3): always exactly 1000 characters. A read blanks it and writes its bytes to the
// front; taking a character moves the rest up and appends a blank, so past the data every
// byte reads as 32. A read longer than 1000 bytes keeps its first 1000.
// Variable (TVX3): exactly the bytes of the last read; taking shortens it; it runs empty.
class ReplyBuffer {
public:
    static constexpr std::size_t FixedSize = 1000;
    static constexpr char Blank = ' ';

    explicit ReplyBuffer(ReplyBufferMode mode = ReplyBufferMode::Fixed);

    ReplyBufferMode mode() const { return mode_; }

    // Blanks the buffer (Fixed) or empties it (Variable).
    void clear();
    // The bytes of a read.
    void assign(std::string_view bytes);
    // The front byte, removed; nothing when a Variable buffer is empty.
    std::optional<std::uint8_t> take();

    // The current contents, for callers that read characters by position.
    const std::string& text() const { return data_; }
    std::size_t size() const { return data_.size(); }

private:
    ReplyBufferMode mode_;
    std::string data_;
};

} // namespace session
