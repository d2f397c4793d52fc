// Reading the DirPad and TwoWayPad elements of a View, and the parts they
// share: the KeySetting of a pad and the Origin text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "xml/load_context.h"
#include "pads/cfg_pad.h"

class CXmlNodeWrapper;

// What a DirPad and a TwoWayPad element may hold.
extern const C_ElementSchema kDirPadElement;
extern const C_ElementSchema kTwoWayPadElement;

// "x,y": pieces split at commas, empty ones skipped, each read as a leading
// integer; pieces after the second are ignored. 0, or -1 with fewer than two
// pieces (x and y then unchanged).
int32_t parseOrigin(const WString& text, int32_t& x, int32_t& y);
// An Origin element read as parseOrigin reads its text; a check hears of a
// text without two pieces and of pieces that are not numbers. 0, or -1
// (refused for method) without two pieces.
int32_t loadOrigin(const CXmlNodeWrapper& origin, const C_LoadContext& context, const char* method, int32_t& x,
                   int32_t& y);

// The optional DirU, DirD, DirL and DirR children of a pad's KeySetting, each
// the name of a key; 0, or -1 at the first name that is not a key (reported).
int32_t loadPadKeySetting(const CXmlNodeWrapper& keySetting, const C_LoadContext& context, C_PadKeys& keys);

// Every DirPad (TwoWayPad) child of a View element, appended in document
// order; 0, or -1 at the first error (reported; a load that checks reads
// the pads after it too).
int32_t loadDirPads(const CXmlNodeWrapper& viewElement, const C_LoadContext& context,
                    std::vector<std::unique_ptr<C_CfgDirPad>>& dirPads);
int32_t loadTwoWayPads(const CXmlNodeWrapper& viewElement, const C_LoadContext& context,
                       std::vector<std::unique_ptr<C_CfgTwoWayPad>>& twoWayPads);
