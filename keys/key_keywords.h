// The keywords of the key sections: trigger modes and mouse-step directions.
// (The key types are the loader's type table, standardKeyTypes().)
#pragma once

#include "xml/keywords.h"

// Mode of a KeyTriggerSetting: Normal, Click, Once (C_TriggerMode values).
extern const C_KeywordSet kTriggerModes;
// Dir of a JUXMouse key: Down, Up, Right, Left (the stepper's flag index).
extern const C_KeywordSet kMouseDirections;
