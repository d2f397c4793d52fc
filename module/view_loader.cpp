// The ViewList section and the per-View loaders.
#include "config/cfg.h"
#include "config/xml_wrapper.h"
#include "module/cfg_view.h"

// Loads each View completely before storing it and stops at the first failure with -1; views
// stored until then stay in views_. A missing ViewList is no error and adds no views.
int32_t C_Cfg::loadViewList(const CXmlNodeWrapper& root) {
    static const char* const kMethod = "C_Cfg::loadViewList";
    CXmlNodeWrapper list = root.child(u"ViewList");
    if (list.isNull()) return 0;

    struct ViewLoader {
        int32_t (C_Cfg::*load)(const CXmlNodeWrapper&, C_CfgView&);
        const char* failure;
    };
    // The loaders run in this order on one view; the text of a failing one is reported on top of
    // what it reported itself.
    static const ViewLoader kLoaders[] = {
        {&C_Cfg::loadViewKeySetting, "loadViewKeySetting failed."},
        {&C_Cfg::loadViewDirPad, "loadViewDirPad failed."},
        {&C_Cfg::loadViewTwoWayPad, "loadViewTwoWayPad failed."},
        {&C_Cfg::loadViewMousePad, "loadViewMousePad failed."},
        {&C_Cfg::loadViewAcc, "loadViewAcc failed."},
        {&C_Cfg::loadViewFuzzy, "loadViewFuzzy failed."},
    };

    CXmlNodeListWrapper views = list.children(u"View");
    for (int32_t i = 0; i < views.count(); ++i) {
        CXmlNodeWrapper element = views.item(i);
        auto view = std::make_unique<C_CfgView>();
        view->name = element.attribute(u"name");
        if (view->name.empty()) return -1;  // reported by the level above
        for (const ViewLoader& loader : kLoaders) {
            if ((this->*loader.load)(element, *view) != 0) {
                reportError(kMethod, loader.failure);
                return -1;
            }
        }
        // The first view of a name stays in force.
        WString name = view->name;
        // The name is copied because this call also takes over the view that owns it. With two
        // views named Main, the second is still loaded in full, so its errors count, and is then
        // discarded.
        views_.emplace(std::move(name), std::move(view));
    }
    return 0;
}

// Fills a local map and hands it to the view only once every Key is accepted. Without a KeySetting
// element keySetting stays null, which dispatchKeyMap treats like a map that lacks the button.
int32_t C_Cfg::loadViewKeySetting(const CXmlNodeWrapper& viewElement, C_CfgView& view) {
    static const char* const kMethod = "C_Cfg::loadViewKeySetting";
    CXmlNodeWrapper setting = viewElement.child(u"KeySetting");
    if (setting.isNull()) return 0;
    auto map = std::make_unique<C_KeySettingMap>();
    CXmlNodeListWrapper keys = setting.children(u"Key");
    for (int32_t i = 0; i < keys.count(); ++i) {
        CXmlNodeWrapper element = keys.item(i);
        WString name = element.text();
        if (name.empty()) {
            reportError(kMethod, "Invalid 'Key' name");
            return -1;
        }
        WString index = element.attribute(u"index");
        if (index.empty()) {
            reportError(kMethod, "No 'index'");
            return -1;
        }
        // Keys must already be loaded at this point. Rejecting an unknown name keeps null out of
        // the map, whose entries dispatchKeyMap and resetView dereference without a test.
        C_CfgKey* key = findKey(name);
        if (!key) {
            reportError(kMethod, "Not-Found 'Key'");
            return -1;
        }
        // dispatchKeyMap looks up 16-bit codes, so an index outside 0 to 65535, such as 70000, is
        // stored but never matched.
        map->emplace(text::wtoi(index), key);  // the first entry of a code stays
    }
    view.keySetting = std::move(map);
    return 0;
}

int32_t C_Cfg::loadViewAcc(const CXmlNodeWrapper& viewElement, C_CfgView&) {
    // A single Acc child fails the view and with it the whole ViewList.
    CXmlNodeListWrapper accs = viewElement.children(u"Acc");
    // No accelerometer settings are loaded yet, so any name resolves to nothing.
    if (accs.count() > 0) {
        reportError("C_Cfg::loadViewAcc", "Not-Found 'Acc'");
        return -1;
    }
    return 0;
}

// Pads, the mouse pad and recognition bindings are not supported yet: their
// elements are read by nothing and the loaders succeed.
int32_t C_Cfg::loadViewDirPad(const CXmlNodeWrapper&, C_CfgView&) { return 0; }
int32_t C_Cfg::loadViewTwoWayPad(const CXmlNodeWrapper&, C_CfgView&) { return 0; }
int32_t C_Cfg::loadViewMousePad(const CXmlNodeWrapper&, C_CfgView&) { return 0; }
int32_t C_Cfg::loadViewFuzzy(const CXmlNodeWrapper&, C_CfgView&) { return 0; }
