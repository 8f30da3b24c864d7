// What the serial driver's read control and an adapter's read hand to the library: the first
// input byte picks the decoder (and the adapter's echo and time-stamp options), the next two
// give the adapter's result, the rest is the read buffer. Every record that comes out is
// stored and parsed as the receive thread does.
#include "adapter_transport.h"
#include "j1587_parser.h"
#include "serial_transport.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

using namespace dalcore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::uint8_t choice = data[0];
    const auto result = static_cast<short>(data[1] | data[2] << 8);
    const std::span<const std::uint8_t> buffer(data + 3, size - 3);

    std::optional<KMessage> record;
    if ((choice & 1) == 0) {
        record = decodeSerialFrame(buffer);
    } else {
        AdapterOptions options;
        options.echo = (choice & 2) != 0;
        options.halveTimes = (choice & 4) != 0;
        record = decodeAdapterMessage(buffer, result, options);
    }
    if (record) {
        if (record->length > sizeof record->bytes)
            __builtin_trap();
        MidStoreTable stores;
        storeReceivedMessage(stores, *record);
    }
    return 0;
}
