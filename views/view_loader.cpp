#include "views/view_loader.h"

#include <algorithm>
#include <map>
#include <string>

#include "xml/load_check.h"
#include "xml/xml_wrapper.h"
#include "views/cfg_view.h"
#include "motion/fuzzy_loader.h"
#include "pads/pad_loader.h"

namespace {

// The view's Fuzzy element, read by the plug-ins' own loader.
int32_t loadViewFuzzyBinding(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view) {
    return loadViewFuzzy(viewElement, context, view.fuzzy);
}

}  // namespace

const C_ElementSchema kViewKeyElement{{u"index"}, {}};
const C_ElementSchema kViewKeySettingElement{{}, {{u"Key", &kViewKeyElement, true}}};
const C_ElementSchema kViewElement{{u"name"},
                                   {{u"KeySetting", &kViewKeySettingElement},
                                    {u"DirPad", &kDirPadElement, true},
                                    {u"TwoWayPad", &kTwoWayPadElement, true},
                                    {u"MousePad", &kMousePadElement},
                                    {u"Acc", nullptr, true},
                                    {u"Fuzzy", &kViewFuzzyElement}}};
const C_ElementSchema kViewListElement{{}, {{u"View", &kViewElement, true}}};

C_KeySettingMap::C_KeySettingMap(std::vector<Entry> entries) : entries_(std::move(entries)) {
    const auto byCode = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    // Files usually list their codes in ascending order; only other orders need sorting.
    if (!std::is_sorted(entries_.begin(), entries_.end(), byCode))
        std::stable_sort(entries_.begin(), entries_.end(), byCode);
    // Of the entries of one code, now side by side in file order, the first stays.
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const Entry& a, const Entry& b) { return a.first == b.first; }),
                   entries_.end());
    // Sorted by code, so the codes below the limit come first, at most one entry each.
    for (size_t i = 0; i < entries_.size() && entries_[i].first < kDirectCodes; ++i)
        if (entries_[i].first >= 0) byCode_[entries_[i].first] = static_cast<uint32_t>(i + 1);
}

C_KeySettingMap::iterator C_KeySettingMap::find(int32_t code) const {
    if (code >= 0 && code < kDirectCodes)
        return byCode_[code] ? entries_.begin() + (byCode_[code] - 1) : entries_.end();
    auto it = std::lower_bound(entries_.begin(), entries_.end(), code,
                               [](const Entry& e, int32_t c) { return e.first < c; });
    return it != entries_.end() && it->first == code ? it : entries_.end();
}

int32_t loadViewList(const CXmlNodeWrapper& root, const C_LoadContext& context, C_NameMap<C_CfgView>& views) {
    static const char* const kMethod = "C_Cfg::loadViewList";
    CXmlNodeWrapper list = root.child(u"ViewList");
    if (list.isNull()) return 0;

    struct ViewLoader {
        int32_t (*load)(const CXmlNodeWrapper&, const C_LoadContext&, C_CfgView&);
        const char* failure;
    };
    static const ViewLoader kLoaders[] = {
        {&loadViewKeySetting, "loadViewKeySetting failed."},
        {&loadViewDirPad, "loadViewDirPad failed."},
        {&loadViewTwoWayPad, "loadViewTwoWayPad failed."},
        {&loadViewMousePad, "loadViewMousePad failed."},
        {&loadViewAcc, "loadViewAcc failed."},
        {&loadViewFuzzyBinding, "loadViewFuzzy failed."},
    };

    CXmlNodeListWrapper elements = list.children(u"View");
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        CXmlNodeWrapper element = elements.item(i);
        auto view = std::make_unique<C_CfgView>();
        view->name = readName(context, element, u"name", "name");
        int32_t result = 0;
        if (view->name.empty()) {
            reportMissingAttribute(context, element, u"name", kFileFails);
            result = context.failUnsaid(element, "No 'name'");  // the level above prints the line
        }
        // A check reads what a view without a name holds too.
        if (result == 0 || context.checkReport()) {
            for (const ViewLoader& loader : kLoaders) {
                if (loader.load(element, context, *view) != 0) {
                    context.passUp(kMethod, loader.failure);
                    result = -1;
                    if (!context.checkReport()) break;
                }
            }
        }
        // The first view of a name stays in force.
        if (!context.keep(element, result, std::move(view), views, failed)) return -1;
    }
    return failed ? -1 : 0;
}

namespace {

// What a check says of a key's button code: one no button sends, or one an
// earlier key of the view has (firstLines: the line of each code's first).
void checkButtonCode(C_LoadReport& report, const CXmlNodeWrapper& element, int32_t code,
                     std::map<int32_t, int>& firstLines) {
    if (code < 0 || code > 0xFFFF)
        report.problem(element, "index " + std::to_string(code) + " lies beyond 0..65535: no handset button sends it");
    const auto first = firstLines.emplace(code, element.line());
    if (!first.second)
        report.problem(element, "a second <Key> for button " + std::to_string(code) + " (line " +
                                    std::to_string(first.first->second) + " has the first): the first one stays in force");
}

}  // namespace

int32_t loadViewKeySetting(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view) {
    static const char* const kMethod = "C_Cfg::loadViewKeySetting";
    CXmlNodeWrapper setting = viewElement.child(u"KeySetting");
    if (setting.isNull()) return 0;
    CXmlNodeListWrapper keys = setting.children(u"Key");
    std::vector<C_KeySettingMap::Entry> entries;
    entries.reserve(static_cast<size_t>(keys.count()));
    WString name, index;  // their storage serves every entry
    // A check reads every key of the setting; the module's own load stops at the first it refuses.
    C_LoadReport* report = context.checkReport();
    std::map<int32_t, int> firstLines;  // for a check only
    int32_t result = 0;
    for (int32_t i = 0; i < keys.count(); ++i) {
        CXmlNodeWrapper element = keys.item(i);
        element.textInto(name);
        if (name.empty()) {
            reportProblem(context, element, "<Key> names no key: Invalid 'Key' name" + std::string(kFileFails));
            result = context.fail(element, kMethod, "Invalid 'Key' name");
            if (!report) return result;
            continue;
        }
        element.attributeInto(u"index", index);
        if (index.empty()) {
            reportProblem(context, element,
                          "<Key> needs an index attribute, the handset's button code" + std::string(kFileFails));
            result = context.fail(element, kMethod, "No 'index'");
            if (!report) return result;
            continue;
        }
        const int32_t code = text::wtoi(index);
        if (report) {
            report->number(element, index, "index", true);
            checkButtonCode(*report, element, code, firstLines);
            readName(context, element, {}, "key name");  // for the blanks around it
        }
        C_CfgKey* key = context.findKey(name);
        if (!key) {
            if (report) report->unresolved(element, "<Key>", name, u"Key", "key", kFileFails);
            result = context.fail(element, kMethod, "Not-Found 'Key'");
            if (!report) return result;
            continue;
        }
        entries.emplace_back(code, key);  // of the entries of a code, the first stays
    }
    view.keySetting = std::make_unique<C_KeySettingMap>(std::move(entries));
    return result;
}

int32_t loadViewDirPad(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view) {
    return loadDirPads(viewElement, context, view.dirPads);
}

int32_t loadViewTwoWayPad(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view) {
    return loadTwoWayPads(viewElement, context, view.twoWayPads);
}

int32_t loadViewAcc(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view) {
    CXmlNodeListWrapper accs = viewElement.children(u"Acc");
    C_ReadOn reads(context);
    for (int32_t i = 0; i < accs.count(); ++i) {
        const CXmlNodeWrapper acc = accs.item(i);
        const WString name = readName(context, acc, {}, "AccSetting name");
        C_CfgAccSetting* setting = context.findAccSetting(name);
        if (!setting) {
            if (C_LoadReport* report = context.checkReport())
                report->unresolved(acc, "<Acc>", name, u"AccSetting", "AccSetting", kFileFails);
            if (!reads.next(context.fail(acc, "C_Cfg::loadViewAcc", "Not-Found 'Acc'") == 0)) return -1;
            continue;
        }
        view.accSettings.push_back(setting);  // a setting named twice runs twice
    }
    return reads.result();
}
