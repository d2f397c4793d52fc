// The uinput backend's keyboard layout from the XKB keymap named for it.
#include <cstdio>
#include <string>

#include "platform/uinput/key_layout.h"
#include "platform/xkb/xkb_layout.h"

namespace platform {
namespace {

// Letters, digits and the OEM keys: where they are is the layout's to say.
bool placedByLayout(uint8_t vk) { return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || vk >= 0xBA; }

class XkbKeyLayout final : public KeyLayout {
public:
    explicit XkbKeyLayout(std::unique_ptr<XkbLayout> layout) : layout_(std::move(layout)) {}
    unsigned keyCode(uint8_t vk) const override {
        const XkbLayout::Keycode code = layout_->keycodeOf(vk);
        if (code >= XkbLayout::kEvdevOffset) return code - XkbLayout::kEvdevOffset;
        return placedByLayout(vk) ? 0 : usKeyCodeOfVirtualKey(vk);
    }
    uint16_t keyScan(char16_t c) const override { return layout_->vkKeyScan(c); }
    uint32_t scanCode(uint32_t vk) const override { return layout_->scanCodeOf(vk); }

private:
    std::unique_ptr<XkbLayout> layout_;
};

}  // namespace

std::unique_ptr<KeyLayout> configuredKeyLayout() {
    std::string error;
    std::unique_ptr<XkbLayout> layout = XkbLayout::configured(&error);
    if (layout) return std::make_unique<XkbKeyLayout>(std::move(layout));
    std::fprintf(stderr, "inputmap: the keyboard layout of the uinput output: %s; it types for the US layout\n",
                 error.c_str());
    return usKeyLayout();
}

}  // namespace platform
