// The present HID device interfaces, through SetupAPI.
#include <windows.h>
#include <setupapi.h>

#include <vector>

#include "platform/win32/win32_services.h"

namespace platform {
namespace {

// {4D1E55B2-F16F-11CF-88CB-001111000030}: the HID device interface class.
const GUID kHidInterfaceClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

class SetupApiHidDevices final : public HidDevices {
public:
    // Appends to paths without clearing it. False means only that the device set could not be
    // opened; an interface whose details cannot be read is skipped, so true may come with nothing
    // added.
    bool listPaths(std::vector<WString>& paths) override {
        HDEVINFO set =
            SetupDiGetClassDevsW(&kHidInterfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE) return false;
        SP_DEVINFO_DATA device;
        device.cbSize = sizeof device;
        // The device enumeration only ends the loop: with null for the device, the interface call
        // below takes index as a position in the whole set.
        for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
            SP_DEVICE_INTERFACE_DATA iface;
            iface.cbSize = sizeof iface;
            if (!SetupDiEnumDeviceInterfaces(set, nullptr, &kHidInterfaceClass, index, &iface)) continue;
            DWORD size = 0;
            // Called without a buffer, this fails by design but leaves in size the bytes needed
            // for the structure and its path.
            SetupDiGetDeviceInterfaceDetailW(set, &iface, nullptr, 0, &size, nullptr);
            if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
            std::vector<unsigned char> buffer(size);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
            // cbSize is the size of the fixed structure, not of the buffer; SetupAPI refuses other
            // values.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, size, nullptr, nullptr)) continue;
            paths.push_back(reinterpret_cast<const char16_t*>(detail->DevicePath));
        }
        SetupDiDestroyDeviceInfoList(set);
        return true;
    }
};

}  // namespace

HidDevices& win32HidDevices() {
    static SetupApiHidDevices devices;
    return devices;
}

}  // namespace platform
