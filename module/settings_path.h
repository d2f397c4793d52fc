#pragma once

#include "platform/text.h"

// The settings file's path: data directory + "/" + name, or "./" + name when
// there is no data directory. Nothing else is normalised.
inline WString settingsPath(const WString& dataDirectory, const WString& name) {
    return (dataDirectory.empty() ? WString(u".") : dataDirectory) + u"/" + name;
}
