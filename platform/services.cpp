/*
 * Keeps one process-wide services pointer, published with release order, and one waiter pointer
 * per thread, null until that thread sets it.
 */
#include "platform/platform.h"

#include <atomic>

namespace platform {

std::atomic<const Services*> detail::installedServices{nullptr};

void setServices(const Services* replacement) { detail::installedServices.store(replacement, std::memory_order_release); }

static thread_local Waiter* threadWaiter = nullptr;

Waiter* currentWaiter() { return threadWaiter; }
void setCurrentWaiter(Waiter* waiter) { threadWaiter = waiter; }

}  // namespace platform
