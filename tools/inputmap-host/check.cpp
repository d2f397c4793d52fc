#include "check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "macro_check.h"
#include "nearest.h"
#include "platform/text.h"

std::string formatFinding(const std::string& file, const CheckFinding& f) {
    std::string out = file;
    if (f.line > 0) out += ":" + std::to_string(f.line);
    if (f.column > 0) out += ":" + std::to_string(f.column);
    out += ": ";
    if (!f.where.empty()) out += f.where + ": ";
    return out + f.message;
}

#if defined(_WIN32)

// The Windows build reads XML through the system's DOM only, which tells no
// element's line: the check is the Linux build's.
CheckReport checkSettingsFile(const std::string&, const std::string&) {
    CheckReport report;
    report.available = false;
    return report;
}

#else

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include "keys/cfg_key.h"
#include "module_store.h"
#include "platform/platform.h"
#include "platform/posix/libxml2_parser.h"
#include "platform/xml_dom.h"
#include "store/cfg.h"
#include "views/cfg_view.h"
#include "xml/xml_wrapper.h"

namespace {

std::string trim(const std::string& s) {
    const size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    return s.substr(begin, s.find_last_not_of(" \t\r\n") + 1 - begin);
}

WString wide(const std::string& s) { return text::fromUtf8(s); }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// ---------------------------------------------------------------------------
// The document, read with libxml2 for the line and column of an XML error.

void collectError(void* context, xmlErrorPtr error) {
    if (!error || error->level == XML_ERR_WARNING) return;
    auto* findings = static_cast<std::vector<CheckFinding>*>(context);
    if (!findings->empty()) return;  // the errors after the first follow from it
    CheckFinding f;
    f.line = error->line;
    f.column = error->int2;
    f.message = trim(error->message ? error->message : "not well-formed");
    f.message = "XML: " + f.message + " (the module refuses the file: XML format error.)";
    findings->push_back(f);
}

void ignoreMessage(void*, const char*, ...) {}

// The limit of the module's XML reader that the file breaks, when that is
// why it does not load: libxml2's message for it names what was cut short,
// not what the file asks for.
std::string brokenReaderLimit(const std::string& path) {
    std::unique_ptr<platform::XmlDocument> doc = platform::xml().createDocument();
    if (!doc || doc->load(wide(path))) return std::string();
    return doc->brokenLimit();
}

// ---------------------------------------------------------------------------

// A finding about the element called elementName, labelled where; the
// element named in front is not named again at the start of the message.
CheckFinding finding(int line, std::string where, const std::string& elementName, std::string message) {
    CheckFinding f;
    f.line = line;
    f.where = std::move(where);
    f.message = std::move(message);
    const std::string self = "<" + elementName + ">";
    const bool owner = f.where == self || f.where.rfind("<" + elementName + " ", 0) == 0;
    if (owner && f.message.rfind(self, 0) == 0) {
        f.message = f.message.substr(self.size());
        if (f.message.rfind(": ", 0) == 0) f.message = f.message.substr(2);
        if (!f.message.empty() && f.message[0] == ' ') f.message = f.message.substr(1);
    }
    return f;
}

std::vector<std::string> wrap(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back("<" + n + ">");
    return out;
}

std::vector<std::string> utf8Names(const std::vector<std::u16string_view>& names) {
    std::vector<std::string> out;
    for (std::u16string_view n : names) out.push_back(text::toUtf8(WString(n)));
    return out;
}

// What the module's own load says of the file, as findings: the walk
// against the loaders' declarations, and each element a loader refuses.
class LoadFindings final : public C_LoadReport {
public:
    std::vector<CheckFinding> structure;
    std::vector<CheckFinding> refusals;  // in the order the load met them

    void unknownAttribute(const CXmlNodeWrapper& element, const WString& attribute,
                          const C_ElementSchema& schema) override {
        const std::string name = text::toUtf8(attribute);
        std::string message = "<" + nameOf(element) + "> has no attribute " + quoted(name) + ": it is passed over";
        const std::string suggestion = nearestName(name, utf8Names(schema.attributes));
        if (!suggestion.empty()) message += " (did you mean " + quoted(suggestion) + "?)";
        structure.push_back(finding(element.line(), label(element), nameOf(element), message));
    }

    void unknownChild(const CXmlNodeWrapper& parent, const CXmlNodeWrapper& child,
                      const C_ElementSchema& schema) override {
        const std::string name = nameOf(child);
        const std::vector<std::string> names = utf8Names(schema.childNames);
        std::string message =
            "<" + name + "> is not read inside <" + nameOf(parent) + ">: it and what it holds are passed over";
        const std::string suggestion = nearestName(name, names);
        if (!suggestion.empty())
            message += " (did you mean <" + suggestion + ">?)";
        else if (!names.empty())
            message += "; <" + nameOf(parent) + "> holds " + listOfNames(wrap(names));
        structure.push_back(finding(child.line(), label(child), name, message));
    }

    void secondChild(const CXmlNodeWrapper& parent, const CXmlNodeWrapper& child) override {
        const std::string name = nameOf(child);
        structure.push_back(finding(child.line(), label(child), name,
                                    "a second <" + name + "> in <" + nameOf(parent) + ">: only the first one is read"));
    }

    void refused(const CXmlNodeWrapper& element, const char* method, const std::string& message) override {
        CheckFinding f = finding(element.line(), label(element), nameOf(element), message);
        f.method = method ? method : "";
        refusals.push_back(f);
    }

    // What the loaders find wrong with the values they read, worded here.
    std::vector<CheckFinding> values;  // in the order the load met them

    void problem(const CXmlNodeWrapper& element, const std::string& message) override {
        values.push_back(finding(element.line(), label(element), nameOf(element), message));
    }

    void number(const CXmlNodeWrapper& element, const WString& textValue, const std::string& subject,
                bool whole) override {
        int32_t integerValue = 0;
        double realValue = 0;
        const std::string problemText =
            whole ? integerProblem(textValue, integerValue) : realProblem(textValue, realValue);
        if (!problemText.empty()) problem(element, subject + ": " + problemText);
    }

    void notAWord(const CXmlNodeWrapper& element, const std::string& subject, const WString& value,
                  const std::vector<WString>& allowed, const std::string& what,
                  const std::string& consequence) override {
        std::vector<std::string> words;
        for (const WString& w : allowed) words.push_back(text::toUtf8(w));
        const std::string shown = text::toUtf8(value);
        std::string message = subject + " " + quoted(shown) + " is not " + what + "; one of " + listOfNames(words);
        const std::string suggestion = nearestName(shown, words);
        if (!suggestion.empty()) message += " (did you mean " + suggestion + "?)";
        problem(element, message + consequence);
    }

    void unresolved(const CXmlNodeWrapper& element, const std::string& subject, const WString& name,
                    std::u16string_view recordElement, const std::string& what,
                    const std::string& consequence) override {
        problem(element, unresolvedMessage(subject, name, recordElement, what) + consequence);
    }

    void macroText(const CXmlNodeWrapper& element, const WString& textValue, const std::string& subject) override {
        for (const std::string& warning : checkMacroText(textValue, hostKeyScan())) problem(element, subject + ": " + warning);
    }

    void unmatched(const CXmlNodeWrapper& element, const std::string& message, const WString& name,
                   const std::vector<WString>& names, const std::string& before, const std::string& after) override {
        std::vector<std::string> candidates;
        for (const WString& n : names) candidates.push_back(text::toUtf8(n));
        const std::string suggestion = nearestName(text::toUtf8(name), candidates, true);
        problem(element, suggestion.empty() ? message : message + " (did you mean " + before + suggestion + after + "?)");
    }

    void unresolvedLater(const CXmlNodeWrapper& element, const std::string& subject, const WString& name,
                         std::u16string_view recordElement, const std::string& what,
                         const std::string& consequence) override {
        // Kept in its place among the values until the views have loaded.
        later_.push_back({values.size(), nameOf(element), subject, name, WString(recordElement), what, consequence});
        values.push_back(finding(element.line(), label(element), nameOf(element), ""));
    }

    // Once the store has loaded: the views named before they loaded that
    // none is, said where the load met the name; the others dropped.
    void lookUpViews(const C_Cfg& store) {
        std::vector<bool> found(values.size(), false);
        for (const LaterName& n : later_) {
            found[n.index] = store.findView(n.name) != nullptr;
            if (found[n.index]) continue;
            CheckFinding& f = values[n.index];
            f = finding(f.line, f.where, n.element,
                        unresolvedMessage(n.subject, n.name, n.recordElement, n.what) + n.consequence);
        }
        std::vector<CheckFinding> kept;
        for (size_t i = 0; i < values.size(); ++i)
            if (!found[i]) kept.push_back(std::move(values[i]));
        values = std::move(kept);
        later_.clear();
    }

    std::string groupedNumber(int64_t value) const override { return ::groupedNumber(value); }

    void missingFile(const CXmlNodeWrapper& element, const std::string& what, const WString& path,
                     const WString& dataDirectory, const std::string& consequence) override {
        const std::string directory = dataDirectory.empty() ? "." : text::toUtf8(dataDirectory);
        problem(element, "no " + what + " " + quoted(text::toUtf8(path)) + " (the data directory is " +
                             quoted(directory) + ", --data-dir names another)" + consequence);
    }

    void loaded(const CXmlNodeWrapper& element, const void* record) override {
        places_[record] = {element.line(), label(element), nameOf(element)};
        const WString name = element.attribute(u"name");
        if (!name.empty()) namesByElement_[nameOf(element)].insert(text::toUtf8(name));
    }
    void used(const void* record) override { used_.insert(record); }
    void duplicate(const CXmlNodeWrapper& element, const void* first) override {
        const std::string name = nameOf(element);
        // A key and a view by their own word, the rest by their element's.
        const std::string kind = name == "Key" ? "key" : name == "View" ? "view" : name;
        auto it = places_.find(first);
        structure.push_back(finding(element.line(), label(element), name,
                                    "a second " + kind + " named " + quoted(text::toUtf8(element.attribute(u"name"))) +
                                        " (line " + std::to_string(it == places_.end() ? 0 : it->second.line) +
                                        " has the first): the first one stays in force"));
    }

    // Where a record came from: its element's line, label and name.
    struct Place {
        int line;
        std::string where, name;
    };
    // Null for a record no element was loaded into.
    const Place* placeOf(const void* record) const {
        auto it = places_.find(record);
        return it == places_.end() ? nullptr : &it->second;
    }

    bool isUsed(const void* record) const { return used_.count(record) > 0; }
    // A finding about a record, at the element it came from.
    CheckFinding about(const void* record, const std::string& message) const {
        auto it = places_.find(record);
        if (it == places_.end()) return finding(0, "", "", message);
        return finding(it->second.line, it->second.where, it->second.name, message);
    }

private:
    std::map<const void*, Place> places_;
    std::set<const void*> used_;
    std::map<std::string, std::set<std::string>> namesByElement_;  // the names loaded, by element name
    // A name of a view, read before the views loaded, and its place in values.
    struct LaterName {
        size_t index;
        std::string element, subject;
        WString name, recordElement;
        std::string what, consequence;
    };
    std::vector<LaterName> later_;

    // subject names name, which no record loaded from recordElement elements
    // has; with the likely one, or the few there are.
    std::string unresolvedMessage(const std::string& subject, const WString& name, std::u16string_view recordElement,
                                  const std::string& what) const {
        const std::string shown = text::toUtf8(name);
        std::vector<std::string> known;
        auto it = namesByElement_.find(text::toUtf8(WString(recordElement)));
        if (it != namesByElement_.end()) known.assign(it->second.begin(), it->second.end());
        std::string message = subject + (shown.empty() ? " names no " + what : " " + quoted(shown) + " names no " + what);
        const std::string suggestion = nearestName(shown, known);
        if (!suggestion.empty())
            message += " (did you mean " + quoted(suggestion) + "?)";
        else if (!known.empty() && known.size() <= 8)
            message += "; the " + what + "s are " + listOfNames(known, true);
        return message;
    }

    static std::string nameOf(const CXmlNodeWrapper& n) { return text::toUtf8(n.name()); }

    // <Key name="jump">: the element itself when it carries a name of its
    // own, else the nearest enclosing one that does.
    static std::string label(const CXmlNodeWrapper& n) {
        static const char16_t* const kIds[] = {u"name", u"index", u"result", u"key", u"type", u"axis", u"setting"};
        for (CXmlNodeWrapper e = n; !e.isNull() && !e.parent().isNull(); e = e.parent()) {
            const std::vector<WString> present = e.attributeNames();
            for (const char16_t* id : kIds) {
                if (std::find(present.begin(), present.end(), id) == present.end()) continue;
                return "<" + nameOf(e) + " " + text::toUtf8(id) + "=" + quoted(text::toUtf8(e.attribute(id))) + ">";
            }
        }
        return "<" + nameOf(n) + ">";
    }
};

// What needs the whole file, read off the loaded store: the views no key
// reaches, the records nothing uses, and switches the handset page does not
// follow.
class WholeFile {
public:
    WholeFile(const C_Cfg& store, const LoadFindings& load, std::vector<CheckFinding>& findings)
        : store_(store), load_(load), findings_(findings) {}

    void run() {
        std::vector<CheckFinding> found;
        switchesThePageDoesNotFollow(found);
        overlappingPads(found);
        unreachableViews(found);
        unused(found);
        // By line, then by name: several records may share a line.
        std::stable_sort(found.begin(), found.end(), [](const CheckFinding& a, const CheckFinding& b) {
            return a.line != b.line ? a.line < b.line : a.where < b.where;
        });
        findings_.insert(findings_.end(), found.begin(), found.end());
    }

private:
    void switchesThePageDoesNotFollow(std::vector<CheckFinding>& found) const {
        // The handset page draws a view's pads and buttons and changes them on setHandsetView only.
        bool draws = false;
        for (const auto& v : store_.views()) {
            const C_CfgView& view = *v.second;
            draws = draws || (view.keySetting && view.keySetting->size() > 0) || !view.dirPads.empty() ||
                    !view.twoWayPads.empty() || view.mousePad;
        }
        if (!draws) return;
        store_.keys().forEach([&](const C_CfgKey& key) {
            if (key.switchView && key.switchView->viewIndex == -1)
                found.push_back(load_.about(&key,
                                            "a SwitchView key without <ViewIndex> leaves the handset page on the old "
                                            "view: the page follows setHandsetView only, which only a <ViewIndex> "
                                            "sends"));
        });
    }

    // Pads of a view that share some of the handset's screen: a finger there
    // works both.
    void overlappingPads(std::vector<CheckFinding>& found) const {
        struct Placed {
            C_PadArea area;
            const void* record;
        };
        for (const auto& v : store_.views()) {
            const C_CfgView& view = *v.second;
            std::vector<Placed> pads;
            for (const auto& pad : view.dirPads)
                if (pad->ctrl) pads.push_back({pad->ctrl->area(), pad.get()});
            for (const auto& pad : view.twoWayPads) pads.push_back({pad->ctrl->area(), pad.get()});
            if (view.mousePad) pads.push_back({view.mousePad->area(), view.mousePad.get()});
            for (size_t i = 0; i < pads.size(); ++i)
                for (size_t j = 0; j < i; ++j) {
                    if (!pads[i].area.overlaps(pads[j].area)) continue;
                    const LoadFindings::Place* self = load_.placeOf(pads[i].record);
                    const LoadFindings::Place* other = load_.placeOf(pads[j].record);
                    if (!self || !other) continue;
                    found.push_back(load_.about(
                        pads[i].record, "<" + self->name + "> overlaps the <" + other->name + "> of line " +
                                            std::to_string(other->line) +
                                            (pads[i].record == view.mousePad.get()
                                                 ? ": a finger there presses the pad's keys and moves the pointer too"
                                                 : ": a finger on both presses the keys of both")));
                }
        }
    }

    // Views that neither StartView nor a switch key of a view that can be
    // reached leads to.
    void unreachableViews(std::vector<CheckFinding>& found) const {
        std::set<const C_CfgView*> reached;
        std::vector<const C_CfgView*> todo;
        if (const C_CfgView* start = store_.findView(store_.startViewName())) todo.push_back(start);
        while (!todo.empty()) {
            const C_CfgView* v = todo.back();
            todo.pop_back();
            if (!reached.insert(v).second || !v->keySetting) continue;
            for (const auto& entry : *v->keySetting)
                if (entry.second && entry.second->switchView)
                    if (const C_CfgView* target = store_.findView(entry.second->switchView->viewName))
                        todo.push_back(target);
        }
        for (const auto& v : store_.views())
            if (!reached.count(v.second.get()))
                consequence(found, v.second.get(),
                            "no key can reach this view: neither <StartView> nor a SwitchView key of a view that can "
                            "be reached names it");
    }

    void unused(std::vector<CheckFinding>& found) const {
        store_.keys().forEach([&](const C_CfgKey& key) {
            if (!load_.isUsed(&key)) consequence(found, &key, "no view, pad, range trigger, shake or plug-in result uses this key");
        });
        for (const auto& r : store_.rangeTriggers())
            if (!load_.isUsed(r.second.get()))
                consequence(found, r.second.get(),
                            "no AccSetting's AxisRangeTrigger feeds this range trigger: it never presses a key");
        for (const auto& a : store_.accSettings())
            if (!load_.isUsed(a.second.get()))
                consequence(found, a.second.get(), "no view binds this AccSetting with <Acc>: its action never runs");
    }

    void consequence(std::vector<CheckFinding>& found, const void* record, const std::string& message) const {
        found.push_back(load_.about(record, message));
        found.back().consequence = true;
    }

    const C_Cfg& store_;
    const LoadFindings& load_;
    std::vector<CheckFinding>& findings_;
};

// The module's own load of the file, and what the loaded store tells of the
// whole file: true when it loads.
bool loadAsTheModuleDoes(const std::string& path, const std::string& dataDirectory, LoadFindings& report,
                         std::vector<CheckFinding>& wholeFile) {
    ModuleStore module(dataDirectory);
    const bool loads = module.store().check(text::fromUtf8(path), report) == 0;
    report.lookUpViews(module.store());
    WholeFile(module.store(), report, wholeFile).run();
    return loads;
}

}  // namespace

CheckReport checkSettingsFile(const std::string& path, const std::string& dataDirectory) {
    CheckReport report;
    auto refused = [&report](const std::string& message) {
        report.findings.push_back({0, 0, "", message});
        report.refusal = report.findings.back();
        return report;
    };
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return refused("no such file: the module refuses it with XML format error.");
    if (!S_ISREG(st.st_mode)) return refused("not a regular file: the module refuses it with XML format error.");
    if (::access(path.c_str(), R_OK) != 0)
        return refused("the file cannot be read: the module refuses it with XML format error.");
    xmlInitParser();
    platform::XmlParserPtr parser = platform::newSettingsParser();
    if (!parser) return report;
    xmlGenericErrorFunc oldGeneric = xmlGenericError;
    void* oldGenericContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, ignoreMessage);
    xmlSetStructuredErrorFunc(&report.findings, collectError);
    platform::XmlDocPtr doc(xmlCtxtReadFile(parser.get(), path.c_str(), nullptr, platform::kSettingsParseOptions));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(oldGenericContext, oldGeneric);
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        const std::string limit = brokenReaderLimit(path);
        if (!limit.empty()) {
            if (report.findings.empty()) report.findings.push_back({0, 0, "", ""});
            report.findings.front().message =
                "XML: " + limit + ", more than the XML reader takes (the module refuses the file: XML format error.)";
        }
        if (report.findings.empty()) return refused("the file holds no XML element: the module refuses it");
        report.refusal = report.findings.front();
        return report;
    }
    report.findings.clear();  // warnings of a file that loads

    LoadFindings load;
    std::vector<CheckFinding> wholeFile;
    report.loads = loadAsTheModuleDoes(path, dataDirectory, load, wholeFile);
    // What the walk against the loaders' declarations finds comes first of
    // the findings of a line, then what the loaders found in the values, in
    // the order they read them.
    report.findings = load.structure;
    report.findings.insert(report.findings.end(), load.values.begin(), load.values.end());
    report.findings.insert(report.findings.end(), wholeFile.begin(), wholeFile.end());
    // A refusal the checks above have no word for, on a line of its own.
    for (const CheckFinding& r : load.refusals) {
        const bool named = std::any_of(report.findings.begin(), report.findings.end(),
                                       [&](const CheckFinding& f) { return f.line == r.line; });
        if (named) continue;
        CheckFinding f = r;
        f.message =
            "the module refuses the file here: " + (r.method.empty() ? r.message : "ERR:" + r.method + ":" + r.message);
        report.findings.push_back(f);
    }
    if (!load.refusals.empty()) report.refusal = load.refusals.front();
    // The causes first, each in line order; then what follows from the whole file.
    std::stable_sort(report.findings.begin(), report.findings.end(), [](const CheckFinding& a, const CheckFinding& b) {
        return a.consequence != b.consequence ? b.consequence : a.line < b.line;
    });
    return report;
}

#endif
