#include "page_layout.h"

#include <cstdint>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "xml/xml_wrapper.h"
#include "platform/text.h"

using nlohmann::json;

namespace {

std::string utf8(const WString& s) { return text::toUtf8(s); }

// The text of a child element, and whether it is there.
bool childText(const CXmlNodeWrapper& element, const char16_t* name, WString& value) {
    CXmlNodeWrapper child = element.child(name);
    if (child.isNull()) return false;
    value = child.text();
    return true;
}

bool childInt(const CXmlNodeWrapper& element, const char16_t* name, int32_t& value) {
    WString t;
    if (!childText(element, name, t)) return false;
    value = text::wtoi(t);
    return true;
}

// "x,y": pieces split at commas, empty pieces skipped, the first two read as
// leading integers; fewer than two pieces is no origin.
bool readOrigin(const CXmlNodeWrapper& element, int32_t& x, int32_t& y) {
    WString t;
    if (!childText(element, u"Origin", t)) return false;
    int32_t values[2];
    int found = 0;
    size_t start = 0;
    while (found < 2 && start <= t.size()) {
        size_t comma = t.find(u',', start);
        if (comma == WString::npos) comma = t.size();
        if (comma > start) values[found++] = text::wtoi(t.substr(start, comma - start));
        start = comma + 1;
    }
    if (found < 2) return false;
    x = values[0];
    y = values[1];
    return true;
}

// The key names of a pad's KeySetting, by direction; absent ones left out.
json padKeys(const CXmlNodeWrapper& pad) {
    json keys = json::object();
    CXmlNodeWrapper setting = pad.child(u"KeySetting");
    const std::pair<const char16_t*, const char*> kDirs[] = {
        {u"DirU", "up"}, {u"DirD", "down"}, {u"DirL", "left"}, {u"DirR", "right"}};
    for (const auto& d : kDirs) {
        WString name;
        if (childText(setting, d.first, name) && !name.empty()) keys[d.second] = utf8(name);
    }
    return keys;
}

std::string signalOf(const CXmlNodeWrapper& pad) {
    WString s;
    childText(pad, u"SignalType", s);
    return utf8(s);
}

// A DirPad the page can draw, or null (a Type the module does not know, or
// a value missing that the module's load would refuse).
json dirPad(const CXmlNodeWrapper& element) {
    WString type;
    if (!childText(element, u"Type", type)) return nullptr;
    json pad;
    int32_t x, y;
    if (!readOrigin(element, x, y)) return nullptr;
    pad["x"] = x;
    pad["y"] = y;
    if (type == u"Circle" || type == u"FourWayCircle") {
        int32_t in, out;
        if (!childInt(element, u"InRadius", in) || !childInt(element, u"OutRadius", out)) return nullptr;
        pad["shape"] = utf8(type);
        pad["inRadius"] = in;
        pad["outRadius"] = out;
    } else if (type == u"Square") {
        json widths = json::array(), heights = json::array();
        const char16_t* const kWidths[] = {u"Width1", u"Width2", u"Width3"};
        const char16_t* const kHeights[] = {u"Height1", u"Height2", u"Height3"};
        for (int i = 0; i < 3; ++i) {
            int32_t w, h;
            if (!childInt(element, kWidths[i], w) || !childInt(element, kHeights[i], h)) return nullptr;
            widths.push_back(w);
            heights.push_back(h);
        }
        pad["shape"] = "Square";
        pad["widths"] = widths;
        pad["heights"] = heights;
    } else {
        return nullptr;
    }
    pad["signal"] = signalOf(element);
    pad["keys"] = padKeys(element);
    return pad;
}

json twoWayPad(const CXmlNodeWrapper& element) {
    WString type;
    if (!childText(element, u"Type", type) || (type != u"Vertical" && type != u"Horizontal")) return nullptr;
    json pad;
    int32_t x, y, width, height, midOffset, midLength;
    if (!readOrigin(element, x, y) || !childInt(element, u"Width", width) || !childInt(element, u"Height", height) ||
        !childInt(element, u"MidOffset", midOffset) || !childInt(element, u"MidLength", midLength))
        return nullptr;
    pad["axis"] = utf8(type);
    pad["x"] = x;
    pad["y"] = y;
    pad["width"] = width;
    pad["height"] = height;
    pad["midOffset"] = midOffset;
    pad["midLength"] = midLength;
    pad["signal"] = signalOf(element);
    pad["keys"] = padKeys(element);
    return pad;
}

json mousePad(const CXmlNodeWrapper& view) {
    CXmlNodeWrapper element = view.child(u"MousePad");
    if (element.isNull()) return nullptr;
    int32_t x = 0, y = 0, width = 10000, height = 10000, rotate = 0;
    if (!element.child(u"Origin").isNull() && !readOrigin(element, x, y)) return nullptr;
    childInt(element, u"Width", width);
    childInt(element, u"Height", height);
    childInt(element, u"Rotate", rotate);
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"rotate", rotate != 0}};
}

}  // namespace

std::string readPageLayout(const std::string& settingsFile, std::string& error) {
    CXmlDocumentWrapper doc;
    if (!doc.load(text::fromUtf8(settingsFile))) {
        error = "cannot read '" + settingsFile + "' as XML";
        return std::string();
    }
    CXmlNodeWrapper root = doc.root();

    // Key names that switch views, and the handset view numbers they name:
    // the first key of a name counts, as in the key list.
    std::set<WString> keyNames, switchKeys;
    json viewNumbers = json::object();
    json labels = json::object();  // key name to the text the page shows for it
    json keyNamesInOrder = json::array();  // for the editor's choice of a button's key
    CXmlNodeListWrapper keys = root.child(u"KeyList").children(u"Key");
    for (int32_t i = 0; i < keys.count(); ++i) {
        CXmlNodeWrapper key = keys.item(i);
        WString name = key.attribute(u"name"), type, view;
        if (name.empty() || !keyNames.insert(name).second) continue;
        keyNamesInOrder.push_back(utf8(name));
        WString label;
        if (childText(key, u"Label", label) && !label.empty()) labels[utf8(name)] = utf8(label);
        if (!childText(key, u"Type", type) || type != u"SwitchView") continue;
        switchKeys.insert(name);
        int32_t index = -1;
        childInt(key, u"ViewIndex", index);
        if (index != -1 && childText(key, u"View", view) && !viewNumbers.contains(std::to_string(index)))
            viewNumbers[std::to_string(index)] = utf8(view);
    }

    json views = json::array();
    std::set<WString> viewNames;
    CXmlNodeListWrapper list = root.child(u"ViewList").children(u"View");
    for (int32_t i = 0; i < list.count(); ++i) {
        CXmlNodeWrapper element = list.item(i);
        WString name = element.attribute(u"name");
        if (name.empty() || !viewNames.insert(name).second) continue;  // the first view of a name counts

        // Buttons in code order; the first entry of a code counts, and codes
        // no handset key can send are left out.
        std::map<int32_t, WString> buttons;
        CXmlNodeListWrapper entries = element.child(u"KeySetting").children(u"Key");
        for (int32_t k = 0; k < entries.count(); ++k) {
            CXmlNodeWrapper entry = entries.item(k);
            WString keyName = entry.text(), index = entry.attribute(u"index");
            if (keyName.empty() || index.empty()) continue;
            int32_t code = text::wtoi(index);
            if (code >= 0 && code <= 65535) buttons.emplace(code, keyName);
        }
        json jsonButtons = json::array();
        for (const auto& b : buttons)
            jsonButtons.push_back({{"code", b.first}, {"key", utf8(b.second)}, {"switch", switchKeys.count(b.second) > 0}});

        json dirPads = json::array(), twoWayPads = json::array();
        CXmlNodeListWrapper dirs = element.children(u"DirPad");
        // Each pad with its place among the view's pads of its kind, which
        // the page's editor names when it changes one.
        for (int32_t k = 0; k < dirs.count(); ++k) {
            json pad = dirPad(dirs.item(k));
            if (!pad.is_null()) dirPads.push_back(pad), dirPads.back()["element"] = k;
        }
        CXmlNodeListWrapper twoWays = element.children(u"TwoWayPad");
        for (int32_t k = 0; k < twoWays.count(); ++k) {
            json pad = twoWayPad(twoWays.item(k));
            if (!pad.is_null()) twoWayPads.push_back(pad), twoWayPads.back()["element"] = k;
        }
        // The accelerometer settings the view binds: the page shows the tilt then.
        json acc = json::array();
        CXmlNodeListWrapper accs = element.children(u"Acc");
        for (int32_t k = 0; k < accs.count(); ++k) {
            const WString accName = accs.item(k).text();
            if (!accName.empty()) acc.push_back(utf8(accName));
        }
        views.push_back({{"name", utf8(name)},
                         {"buttons", jsonButtons},
                         {"dirPads", dirPads},
                         {"twoWayPads", twoWayPads},
                         {"mousePad", mousePad(element)},
                         {"acc", acc}});
    }

    WString start;
    childText(root, u"StartView", start);
    json layout = {{"type", "layout"},
                   {"startView", utf8(start)},
                   {"viewNumbers", viewNumbers},
                   {"labels", labels},
                   {"keys", keyNamesInOrder},
                   {"views", views}};
    return layout.dump(-1, ' ', false, json::error_handler_t::replace);
}
