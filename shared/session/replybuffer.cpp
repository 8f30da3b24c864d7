#include "session/replybuffer.h"

#include <algorithm>

namespace session {

ReplyBuffer::ReplyBuffer(ReplyBufferMode mode) : mode_(mode) {
    clear();
}

void ReplyBuffer::clear() {
    if (mode_ == ReplyBufferMode::Fixed)
        data_.assign(FixedSize, Blank);
    else
        data_.clear();
}

void ReplyBuffer::assign(std::string_view bytes) {
    if (mode_ == ReplyBufferMode::Variable) {
        data_.assign(bytes);
        return;
    }
    clear();
    const std::size_t n = std::min(bytes.size(), FixedSize);
    data_.replace(0, n, bytes.substr(0, n));
}

std::optional<std::uint8_t> ReplyBuffer::take() {
    if (data_.empty())
        return std::nullopt;
    const auto byte = static_cast<std::uint8_t>(data_.front());
    data_.erase(0, 1);
    if (mode_ == ReplyBufferMode::Fixed)
        data_.push_back(Blank);
    return byte;
}

} // namespace session
