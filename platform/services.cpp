#include "platform/platform.h"

#include <atomic>

namespace platform {

static std::atomic<const Services*> installed{nullptr};

Services& services() {
    const Services* s = installed.load(std::memory_order_acquire);
    return s ? const_cast<Services&>(*s) : defaultServices();
}

void setServices(const Services* replacement) { installed.store(replacement, std::memory_order_release); }

static thread_local Waiter* threadWaiter = nullptr;

Waiter* currentWaiter() { return threadWaiter; }
void setCurrentWaiter(Waiter* waiter) { threadWaiter = waiter; }

}  // namespace platform
