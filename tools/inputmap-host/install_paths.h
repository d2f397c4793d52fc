// Where the host tool finds the module library and the handset page: beside
// the program in a build folder, or in the places an install puts them,
// counted from the program's own folder so that an installed tree can move.
#pragma once

#include <string>

// The module library the tool loads when --module is not given.
std::string defaultModulePath(const std::string& programFolder);

// The folder of the handset page's files that --serve serves.
std::string handsetPageFolder(const std::string& programFolder);
