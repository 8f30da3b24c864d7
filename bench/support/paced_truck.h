#pragma once

// The bench's truck at the bus's speed: the hosted adapter's truck also put on a
// pseudo-terminal (paced as a 9600 bit/s J1708 line), and the settings store pointed at it, so
// that the program opens the truck through the serial datalink interface on COM1 instead of
// through the simulated adapter. Made after the fixture's settings and before the program
// connects.

#include "pty_host.h"
#include "sim_adapter.h"

#include "registry/registry.h"
#include "serialdrv/serialdrv.h"

#include <memory>
#include <string>

namespace benchsupport {

// How a bench reaches the truck.
enum class Line { Adapter, Paced };

inline const char* lineName(Line line) {
    return line == Line::Paced ? "paced" : "adapter";
}

class PacedTruck {
public:
    PacedTruck() : host_(sim::hostedAdapter().sharedTruck()) {
        platform::Registry store;
        store.createKey(platform::kSerialPortsKey);
        store.setString(platform::kSerialPortsKey, "COM1", host_.slavePath());
        const std::string common = "Software\\Kelvor Zoruda, Inc\\Common";
        store.createKey(common);
        store.setDword(common, "Use Hwlink", 1);
        store.setDword(common, "Port Number", 1);
    }

private:
    sim::PtyHost host_;
};

} // namespace benchsupport
