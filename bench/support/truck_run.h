#pragma once

// A test fixture driven by a bench instead of by GoogleTest: set up, the truck given its data,
// and reached through the simulated adapter or at the bus's speed (paced_truck.h); ended in
// the reverse order.

#include "paced_truck.h"

#include <functional>
#include <memory>

namespace benchsupport {

template <class Fixture> class TruckRun : public Fixture {
public:
    void TestBody() override {}

protected:
    // The fixture set up, the truck given its data by loadTruck, then the paced line when the
    // bench runs on it (before the program connects).
    void setUpRun(Line line, const std::function<void()>& loadTruck = {}) {
        this->SetUp();
        if (loadTruck)
            loadTruck();
        if (line == Line::Paced)
            paced_ = std::make_unique<PacedTruck>();
    }

    // The fixture torn down, then the paced line closed.
    void tearDownRun() {
        this->TearDown();
        paced_.reset();
    }

private:
    std::unique_ptr<PacedTruck> paced_;
};

} // namespace benchsupport
