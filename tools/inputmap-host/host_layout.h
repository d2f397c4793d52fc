// The keyboard layout the module's output types through, for what --macro
// and --check say about characters: the X display's keyboard map for the
// x11 output, the layout INPUTMAP_XKB_LAYOUT names (else the XKB defaults)
// for uinput, the US-English one for the recording output. Linux build.
#pragma once

#include <cstdint>
#include <string>

#include "platform/recording/recording_platform.h"

// Reads the layout of the output named (empty: recording). False, with the
// reason, when it cannot be read; the US layout stays in force then.
bool chooseHostLayout(const std::string& output, std::string& error);

// The layout chosen, as the recording backend answers from it.
platform::RecordingPlatform::Layout hostLayout();
