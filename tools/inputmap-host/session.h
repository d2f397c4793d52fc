// Session files for the host tool: one call of the host per line.
#pragma once

#include <string>
#include <vector>

#include "module/mod_host.h"

struct SessionTouch {
    int32_t id = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint8_t phase = 0;
    uint8_t tapCount = 0;
    bool hasTime = false;
    double time = 0.0;  // seconds
};

struct SessionStep {
    enum Kind { Key, Touch, Acc, Event, Wait, Window } kind = Key;
    int line = 0;
    uint32_t code = 0;     // key: code; event: type
    bool pressed = false;  // key
    int32_t argument = 0;  // event
    double acc[3] = {0, 0, 0};
    uint32_t waitMs = 0;
    std::vector<SessionTouch> touches;
    std::string title;  // window: opens a top-level window with this title
};

// Parses a whole session. On a bad line answers false with error naming it.
bool parseSession(const std::string& text, std::vector<SessionStep>& steps, std::string& error);
