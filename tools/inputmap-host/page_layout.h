// The views of a settings file as the handset page draws them: each view's
// buttons (handset key codes with the names of their keys), direction pads,
// two-way pads and mouse pad, and which view each handset view number shows.
// Read off a store the module's own loaders fill, so that the page sees the
// file as the module reads it.
#pragma once

#include <string>

// The layout as JSON text; empty with error set when the file cannot be read
// as XML. dataDirectory: where the module finds the file's plug-ins. The
// load starts the file's plug-ins: not while a module runs on them.
std::string readPageLayout(const std::string& settingsFile, const std::string& dataDirectory, std::string& error);
