// The keywords of the pad elements.
#pragma once

#include "xml/keywords.h"

// SignalType of a DirPad or TwoWayPad: Digital, Analog.
extern const C_KeywordSet kPadSignalTypes;
// Type of a DirPad: Circle, FourWayCircle, Square. Any other Type makes a pad
// that does nothing, without a message.
enum C_DirPadShape : int32_t { DIR_PAD_CIRCLE = 0, DIR_PAD_FOUR_WAY_CIRCLE = 1, DIR_PAD_SQUARE = 2 };
extern const C_KeywordSet kDirPadShapes;
// Type of a TwoWayPad: Vertical, Horizontal.
enum C_TwoWayPadShape : int32_t { TWO_WAY_PAD_VERTICAL = 0, TWO_WAY_PAD_HORIZONTAL = 1 };
extern const C_KeywordSet kTwoWayPadShapes;
