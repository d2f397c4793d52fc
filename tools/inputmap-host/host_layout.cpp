/*
 * Keeps the layout chosen for the output and lends it out as plain function pointers.
 */
#include "host_layout.h"

#include <memory>

#include "platform/xkb/xkb_layout.h"

namespace {

std::unique_ptr<platform::XkbLayout> chosen;

// Both functions use chosen without a test, so their pointers must not be called once
// chooseHostLayout has left it empty.
uint16_t chosenKeyScan(char16_t c) { return chosen->vkKeyScan(c); }
uint32_t chosenScanCode(uint32_t vk) { return chosen->scanCodeOf(vk); }

}  // namespace

bool chooseHostLayout(const std::string& output, std::string& error) {
    chosen.reset();
    if (output == "x11")
        chosen = platform::XkbLayout::ofDisplay(&error);
    else if (output == "uinput")
        chosen = platform::XkbLayout::configured(&error);
    else
        return true;
    return chosen != nullptr;
}

platform::RecordingPlatform::Layout hostLayout() {
    if (!chosen) return {};
    return {&chosenKeyScan, &chosenScanCode};
}
