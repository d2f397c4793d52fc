// inputmap-host --check: reads a settings file as the module will and names
// every problem it finds, each with its line, not only the first: XML errors,
// unknown elements and attributes, values outside their keyword sets, names
// that resolve to nothing, views no key reaches, keys nothing uses,
// overlapping pads, numbers that are not numbers, macro texts that will not
// do what they seem to.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CheckFinding {
    int line = 0;       // 0 when the finding is about the whole file
    int column = 0;     // XML errors only
    std::string where;  // the element, as <Key name="jump">; empty for XML errors
    std::string message;
    // What follows from the whole file (a key nothing uses, a view nothing
    // reaches) rather than from one element: listed after the causes.
    bool consequence = false;
    // A refusal of the module's load: the loader's method; empty when the
    // module prints no line of its own for it.
    std::string method = {};
};

struct CheckReport {
    bool available = true;  // false: this build has no reader with line numbers
    bool loads = false;     // the module's own load of the file succeeds
    std::vector<CheckFinding> findings;
    // Where the module's load stops, with the loader's message; the XML
    // error or the file's own problem when it does not get that far.
    std::optional<CheckFinding> refusal;
};

// dataDirectory: where the module will look for sound files.
CheckReport checkSettingsFile(const std::string& path, const std::string& dataDirectory);

// One line per finding, FILE:LINE: <Element>: message.
std::string formatFinding(const std::string& file, const CheckFinding& finding);
