// The keywords of the motion sections.
#pragma once

#include "xml/keywords.h"

// Axis of an AxisRangeTrigger and axis of a RotateAxis: X, Y, Z (the letter).
extern const C_KeywordSet kAccAxes;
// mode of a KeyRangeTrigger: Normal, Symmetric.
enum C_RangeTriggerMode : int32_t { RANGE_TRIGGER_NORMAL = 0, RANGE_TRIGGER_SYMMETRIC = 1 };
extern const C_KeywordSet kRangeTriggerModes;
// type of an AccSetting's Action: AxisRangeTrigger, SimpleShake (the action's kind).
extern const C_KeywordSet kAccActionTypes;
