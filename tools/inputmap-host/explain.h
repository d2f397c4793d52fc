// inputmap-host --explain: each trace line of the module followed by what it
// does (key names, flags) and where it came from (the phrases the module
// keeps while a host explains: view, button or pad and direction, key,
// text and character, trigger worker or range trigger), the module's notes
// (view switches, pauses, dropped input) as lines of their own, each host
// call before it is made, and Mod_Init's answer with its meaning.
#pragma once

#include <cstdint>
#include <string>

#include "session.h"

// The name a virtual key goes by: A, ENTER, LSHT, SHIFT, ';'; hex when none.
std::string virtualKeyName(uint32_t vk);

// What a trace line of the recording backend does, in words; empty when
// there is nothing to add.
std::string describeTraceLine(const std::string& line);

// What Mod_Init's answer means.
std::string initResultMeaning(int32_t result);

// A session line as it was written, for the line before its call.
std::string describeStep(const SessionStep& step);

// How the module's explained lines reach standard output.
struct ExplainOutput {
    bool timePrefix = false;  // the module's lines begin with the virtual milliseconds
};

// The writer handed to the module: prints a trace line with its
// explanation, or a note.
void explainModuleLine(const char* line, const char* context, int kind);
void setExplainOutput(const ExplainOutput& output);
