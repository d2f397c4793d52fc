// The system's monotonic clock in milliseconds, for backends that run on real
// time. A pause on a worker thread goes through that worker's waiter, so that
// stopping the worker ends it.
#pragma once

#include "platform/platform.h"

namespace platform {

class RealClock final : public Clock {
public:
    uint32_t tickCount() override;
    void sleep(uint32_t milliseconds) override;
    std::unique_ptr<Waiter> createWaiter() override;
};

}  // namespace platform
