/*
 * Pairs the words accepted in the motion settings with the numbers the code uses for them, an axis
 * with its own letter; each exported set is built from one array.
 */
#include "motion/motion_keywords.h"

#include "motion/acc_action.h"

namespace {
const C_Keyword kAxes[] = {{u"X", 'X'}, {u"Y", 'Y'}, {u"Z", 'Z'}};
const C_Keyword kModes[] = {{u"Normal", RANGE_TRIGGER_NORMAL}, {u"Symmetric", RANGE_TRIGGER_SYMMETRIC}};
const C_Keyword kActions[] = {{u"AxisRangeTrigger", ACC_ACTION_AXIS_RANGE_TRIGGER},
                              {u"SimpleShake", ACC_ACTION_SIMPLE_SHAKE}};
}  // namespace

const C_KeywordSet kAccAxes = keywordSet(kAxes);
const C_KeywordSet kRangeTriggerModes = keywordSet(kModes);
const C_KeywordSet kAccActionTypes = keywordSet(kActions);
