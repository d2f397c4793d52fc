// The views of a settings file as the handset page draws them: each view's
// buttons (handset key codes with the names of their keys), direction pads,
// two-way pads and mouse pad, and which view each handset view number shows.
// Read with the module's own XML access and number reading, so the page sees
// the file as the module reads it.
#pragma once

#include <string>

// The layout as JSON text; empty with error set when the file cannot be read.
std::string readPageLayout(const std::string& settingsFile, std::string& error);
