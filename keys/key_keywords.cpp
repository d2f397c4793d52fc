/*
 * Ties the configuration's words for trigger modes and mouse directions to their numbers, as
 * keyword sets for lookup by text.
 */
#include "keys/key_keywords.h"

#include "keys/trigger_worker.h"

namespace {
const C_Keyword kModes[] = {
    {u"Normal", TRIGGER_MODE_NORMAL}, {u"Click", TRIGGER_MODE_CLICK}, {u"Once", TRIGGER_MODE_ONCE}};
const C_Keyword kDirections[] = {{u"Down", 0}, {u"Up", 1}, {u"Right", 2}, {u"Left", 3}};
}  // namespace

const C_KeywordSet kTriggerModes = keywordSet(kModes);
const C_KeywordSet kMouseDirections = keywordSet(kDirections);
