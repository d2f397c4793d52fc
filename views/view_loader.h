// The ViewList section and the per-View loaders.
#pragma once

#include <cstdint>

#include "xml/load_context.h"

class CXmlNodeWrapper;
class C_CfgView;

// What a ViewList and a MousePad element may hold.
extern const C_ElementSchema kViewListElement;
extern const C_ElementSchema kMousePadElement;

// Reads the root's ViewList into views; 0, or -1 at the first view that fails.
int32_t loadViewList(const CXmlNodeWrapper& root, const C_LoadContext& context, C_NameMap<C_CfgView>& views);

// The per-View loaders, in the order they run.
int32_t loadViewKeySetting(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view);
int32_t loadViewDirPad(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view);
int32_t loadViewTwoWayPad(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view);
int32_t loadViewMousePad(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view);
int32_t loadViewAcc(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view);
