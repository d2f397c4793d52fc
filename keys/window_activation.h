// Brings a window to the front by its title, for the APPACTIVATE command.
#pragma once

#include "platform/text.h"

// Exact title first, then the first top-level window whose title contains
// the text (case-sensitive). True when a window was found and activated.
bool activateWindow(const WString& title);
