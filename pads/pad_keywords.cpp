/*
 * Pairs the Type and SignalType texts of the pad elements with the codes the loader compares and
 * the pads store; a new shape or signal type needs its text here.
 */
#include "pads/pad_keywords.h"

#include "pads/pad_dir_ctrl.h"

namespace {
const C_Keyword kSignalTypes[] = {{u"Digital", PAD_SIGNAL_DIGITAL}, {u"Analog", PAD_SIGNAL_ANALOG}};
const C_Keyword kDirShapes[] = {
    {u"Circle", DIR_PAD_CIRCLE}, {u"FourWayCircle", DIR_PAD_FOUR_WAY_CIRCLE}, {u"Square", DIR_PAD_SQUARE}};
const C_Keyword kTwoWayShapes[] = {{u"Vertical", TWO_WAY_PAD_VERTICAL}, {u"Horizontal", TWO_WAY_PAD_HORIZONTAL}};
}  // namespace

const C_KeywordSet kPadSignalTypes = keywordSet(kSignalTypes);
const C_KeywordSet kDirPadShapes = keywordSet(kDirShapes);
const C_KeywordSet kTwoWayPadShapes = keywordSet(kTwoWayShapes);
