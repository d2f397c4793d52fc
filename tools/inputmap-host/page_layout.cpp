#include "page_layout.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "keys/cfg_key.h"
#include "module_store.h"
#include "motion/acc_setting.h"
#include "pads/pad_keywords.h"
#include "platform/text.h"
#include "views/cfg_view.h"
#include "xml/xml_wrapper.h"

using nlohmann::json;

namespace {

std::string utf8(const WString& s) { return text::toUtf8(s); }

// The word of the set that stands for value, as the file spells it.
std::string wordFor(const C_KeywordSet& set, int32_t value) {
    for (const C_Keyword& keyword : set)
        if (keyword.value == value) return utf8(keyword.text);
    return std::string();
}

// The names of a pad's keys by direction; directions without a key left out.
json padKeys(const C_PadKeys& pad) {
    using Slot = C_CfgKey* C_PadKeys::*;
    static const std::pair<Slot, const char*> kDirections[] = {
        {&C_PadKeys::dirU, "up"}, {&C_PadKeys::dirD, "down"}, {&C_PadKeys::dirL, "left"}, {&C_PadKeys::dirR, "right"}};
    json keys = json::object();
    for (const auto& d : kDirections)
        if (const C_CfgKey* key = pad.*d.first) keys[d.second] = utf8(key->name);
    return keys;
}

// A direction pad as the page draws it; null for one of a shape the module
// does not know, which does nothing.
json dirPad(const C_CfgDirPad& entry, size_t place) {
    const C_PadDirCtrl* ctrl = entry.ctrl.get();
    json pad;
    if (const auto* round = dynamic_cast<const C_PadDirCtrlRound*>(ctrl)) {
        const bool eightWay = dynamic_cast<const C_PadDirCtrlCircle*>(ctrl) != nullptr;
        pad["shape"] = wordFor(kDirPadShapes, eightWay ? DIR_PAD_CIRCLE : DIR_PAD_FOUR_WAY_CIRCLE);
        pad["x"] = round->originX;
        pad["y"] = round->originY;
        pad["inRadius"] = round->inRadius;
        pad["outRadius"] = round->outRadius;
    } else if (const auto* square = dynamic_cast<const C_PadDirCtrlSquare*>(ctrl)) {
        pad["shape"] = wordFor(kDirPadShapes, DIR_PAD_SQUARE);
        pad["x"] = square->originX;
        pad["y"] = square->originY;
        pad["widths"] = {square->columnWidth(0), square->columnWidth(1), square->columnWidth(2)};
        pad["heights"] = {square->rowHeight(0), square->rowHeight(1), square->rowHeight(2)};
    } else {
        return nullptr;
    }
    pad["signal"] = wordFor(kPadSignalTypes, ctrl->signalType);
    pad["keys"] = padKeys(entry);
    pad["element"] = place;  // how the editor names the pad it changes
    return pad;
}

json twoWayPad(const C_CfgTwoWayPad& entry, size_t place) {
    const C_PadTwoWayCtrl& ctrl = *entry.ctrl;
    const bool vertical = dynamic_cast<const C_PadTwoWayCtrlVertical*>(&ctrl) != nullptr;
    return {{"axis", wordFor(kTwoWayPadShapes, vertical ? TWO_WAY_PAD_VERTICAL : TWO_WAY_PAD_HORIZONTAL)},
            {"x", ctrl.originX},
            {"y", ctrl.originY},
            {"width", ctrl.width},
            {"height", ctrl.height},
            {"midOffset", ctrl.midOffset},
            {"midLength", ctrl.midLength},
            {"signal", wordFor(kPadSignalTypes, ctrl.signalType)},
            {"keys", padKeys(entry)},
            {"element", place}};
}

json mousePad(const C_CfgMousePad* pad) {
    if (!pad) return nullptr;
    return {{"x", pad->originX},
            {"y", pad->originY},
            {"width", pad->width},
            {"height", pad->height},
            {"rotate", pad->rotate}};
}

json view(const C_CfgView& v) {
    // Buttons in code order, as the key map holds them (the first entry of a
    // code counts); codes no handset key can send are left out.
    json buttons = json::array();
    if (v.keySetting)
        for (const C_KeySettingMap::Entry& entry : *v.keySetting)
            if (entry.first >= 0 && entry.first <= 65535)
                buttons.push_back({{"code", entry.first},
                                   {"key", utf8(entry.second->name)},
                                   {"switch", entry.second->switchView != nullptr}});
    json dirPads = json::array(), twoWayPads = json::array();
    // A view that loaded holds each of its pads in file order: a pad's place
    // among those of its kind, which the editor names, is its index.
    for (size_t i = 0; i < v.dirPads.size(); ++i) {
        json drawn = dirPad(*v.dirPads[i], i);
        if (!drawn.is_null()) dirPads.push_back(std::move(drawn));
    }
    for (size_t i = 0; i < v.twoWayPads.size(); ++i) twoWayPads.push_back(twoWayPad(*v.twoWayPads[i], i));
    // The accelerometer settings the view binds: the page shows the tilt then.
    json acc = json::array();
    for (const C_CfgAccSetting* setting : v.accSettings) acc.push_back(utf8(setting->name));
    return {{"name", utf8(v.name)},
            {"buttons", buttons},
            {"dirPads", dirPads},
            {"twoWayPads", twoWayPads},
            {"mousePad", mousePad(v.mousePad.get())},
            {"acc", acc}};
}

json layoutOf(const C_Cfg& store) {
    // The handset view numbers that switch keys name, each to the view it
    // shows (the first key of a number counts), and the page's texts for keys.
    json viewNumbers = json::object();
    json labels = json::object();
    json keys = json::array();  // in file order, for the editor's choice of a button's key
    store.keys().forEach([&](const C_CfgKey& key) {
        const std::string name = utf8(key.name);
        keys.push_back(name);
        if (key.label) labels[name] = utf8(*key.label);
        if (!key.switchView || key.switchView->viewIndex == -1) return;
        const std::string number = std::to_string(key.switchView->viewIndex);
        if (!viewNumbers.contains(number)) viewNumbers[number] = utf8(key.switchView->viewName);
    });

    std::vector<const C_CfgView*> inFileOrder;
    for (const auto& v : store.views()) inFileOrder.push_back(v.second.get());
    std::sort(inFileOrder.begin(), inFileOrder.end(),
              [](const C_CfgView* a, const C_CfgView* b) { return a->place < b->place; });
    json views = json::array();
    for (const C_CfgView* v : inFileOrder) views.push_back(view(*v));

    return {{"type", "layout"},
            {"startView", utf8(store.startViewName())},
            {"viewNumbers", viewNumbers},
            {"labels", labels},
            {"keys", keys},
            {"views", views}};
}

}  // namespace

std::string readPageLayout(const std::string& settingsFile, const std::string& dataDirectory, std::string& error) {
    ModuleStore module(dataDirectory);
    const WString path = text::fromUtf8(settingsFile);
    // A file the module refuses shows what loaded before the refusal; the
    // server shows the page only of a file the module runs on.
    if (module.store().load(path) != 0 && !CXmlDocumentWrapper().load(path)) {
        error = "cannot read '" + settingsFile + "' as XML";
        return std::string();
    }
    return layoutOf(module.store()).dump(-1, ' ', false, json::error_handler_t::replace);
}
