// What the fuzz targets share: a check that ends the run with a message, so
// that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline void fuzzCheck(bool ok, const std::string& what, const std::vector<std::string>& details = {}) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    for (const std::string& d : details) std::fprintf(stderr, "  %s\n", d.c_str());
    std::abort();
}
