// What a gateway sends to the server: the byte stream, cut into blocks as the receive loop
// takes them, through the frame parser; every kept frame is stored and parsed as a received
// record, and traced. The first input byte sets the block size. The server's own data frames
// are built from the same bytes taken as a transmit frame.
#include "gateway_frame.h"
#include "j1587_parser.h"
#include "tracelog.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using namespace dalcore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t block = std::size_t{data[0]} % 64 + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    GatewayFrameParser parser;
    MidStoreTable stores;
    std::size_t kept = 0;
    std::size_t junk = 0;
    for (std::size_t at = 0; at < stream.size(); at += block) {
        const auto piece = stream.subspan(at, std::min(block, stream.size() - at));
        for (const std::uint8_t b : piece) {
            const auto frame = parser.feed(b);
            if (!frame)
                continue;
            if (frame->length == 0 || frame->length > gateway::maxPayload ||
                (frame->type != gateway::typeData && frame->type != gateway::typeTimerReply))
                __builtin_trap();
            kept += std::size_t{frame->length} + 6;
            if (frame->type != gateway::typeData)
                continue;
            KMessage record{};
            std::copy_n(frame->payload.begin(), frame->length, record.bytes);
            record.length = frame->length;
            storeReceivedMessage(stores, record);
            const auto traced = tracelog::traceable(frame->bytes());
            if (traced.size() > frame->length)
                __builtin_trap();
        }
        junk += parser.takeJunk();
        if (kept + junk > stream.size())
            __builtin_trap();
    }

    if (const auto frame = gatewayDataFrame(stream)) {
        if (stream.size() > gateway::maxTransmitFrame || frame->size() != stream.size() + 4)
            __builtin_trap();
    }
    return 0;
}
