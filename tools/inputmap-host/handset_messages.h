// What the handset page sends: one host call per WebSocket text message, in
// the words of a session line ("key 2 down", "touch 1 120 88 0 1 3.25",
// "acc 0.01 -0.7 0.71", "event 3 2"), so that a recorded session replays the
// same calls.
#pragma once

#include <cstddef>
#include <string>

#include "session.h"

// Messages longer than this are refused unread.
constexpr size_t kMaxHandsetMessage = 4096;

// One message to one call: every field within the width of the record it
// fills, touch times and samples finite, at most 255 touch points (the count
// is 8 bits), no waits or windows. False with why set otherwise.
bool parseHandsetMessage(const std::string& message, SessionStep& step, std::string& why);

// The session line of a call; touches always with tap count and time.
std::string sessionLine(const SessionStep& step);
