// Shorthands for expected trace lines.
#pragma once

#include <string>

#include "platform/text.h"

// Must equal the recorded line exactly, as in "keybd_event vk=0x41 scan=0x1e flags=0x0" for a
// key-down.
inline std::string kd(unsigned vk, unsigned scan, unsigned flags) {
    return "keybd_event vk=" + text::hex(vk) + " scan=" + text::hex(scan) + " flags=" + text::hex(flags);
}
inline std::string sleepLine(int ms) { return "Sleep ms=" + std::to_string(ms); }
