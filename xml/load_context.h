// What a section loader may see of the load in progress: the records of the
// sections read before it, by name, and the one form of error line.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "xml/element_schema.h"
#include "xml/name_index.h"

class C_CfgKey;
struct C_CfgKeyTriggerObject;
struct C_CfgKeyTriggerSetting;
struct C_CfgKeyRangeTrigger;
struct C_CfgAccSetting;
struct C_CfgFuzzyModule;

// Names in code-unit order, compared several units at a time.
struct C_NameOrder {
    bool operator()(std::u16string_view a, std::u16string_view b) const {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            uint64_t x, y;
            std::memcpy(&x, a.data() + i, sizeof x);
            std::memcpy(&y, b.data() + i, sizeof y);
            if (x != y) break;
        }
        for (; i < n; ++i)
            if (a[i] != b[i]) return a[i] < b[i];
        return a.size() < b.size();
    }
};

// Records of one kind by name; the first record of a name stays in force.
// Each key is a view of its record's own name, which never changes.
template <class T>
using C_NameMap = std::map<std::u16string_view, std::unique_ptr<T>, C_NameOrder>;

// Looks a record up by name; null when the map has none.
template <class Map>
auto findByName(const Map& map, std::u16string_view name) -> decltype(map.begin()->second.get()) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

// Adds a record under its name unless the name is taken; answers whether it was added.
template <class Map, class T>
bool addByName(Map& map, std::unique_ptr<T> record) {
    const std::u16string_view name = record->name;
    return map.emplace(name, std::move(record)).second;
}

// What a load that checks the file hears of it: the element each refusal is
// about, and what the walk against the loaders' declarations finds.
class C_LoadReport : public C_SchemaReport {
public:
    // The load refuses the file at element, with the module's ERR line's
    // method and message; method null: the module prints no line of its own
    // there, the level above does.
    virtual void refused(const CXmlNodeWrapper& element, const char* method, const std::string& message) = 0;
    // element became record (a C_CfgKey, C_CfgView, ...), which the store
    // now holds under its name: what the check says of the record later is
    // said at that element.
    virtual void loaded(const CXmlNodeWrapper& element, const void* record) = 0;
    // A loader looked record up by name: something in the file uses it.
    virtual void used(const void* record) = 0;
    // element names a record of its kind that first, loaded before, has:
    // element's record is dropped.
    virtual void duplicate(const CXmlNodeWrapper& element, const void* first) = 0;

    // What a loader finds wrong with what it reads, each at the element it
    // is about. The loader says what it found; the check words it (the
    // suggestions, the forms of numbers, what a macro text will not do).
    // consequence: what it means for the file, as ": the file does not load";
    // empty when the loader goes on as if the value were right.

    // A problem in the loader's own words.
    virtual void problem(const CXmlNodeWrapper& element, const std::string& message) = 0;
    // A number the loader read from text, for subject ("<Width1>", "rate"):
    // said when it is not written as a plain number in range.
    virtual void number(const CXmlNodeWrapper& element, const WString& text, const std::string& subject,
                        bool whole) = 0;
    // value is none of the words allowed; what names them ("a pad shape").
    virtual void notAWord(const CXmlNodeWrapper& element, const std::string& subject, const WString& value,
                          const std::vector<WString>& allowed, const std::string& what,
                          const std::string& consequence) = 0;
    // name names no record of the kind loaded from recordElement elements
    // (u"Key"); what is the kind's word ("key"); the names there are, to
    // suggest from, are those the report has seen loaded.
    virtual void unresolved(const CXmlNodeWrapper& element, const std::string& subject, const WString& name,
                            std::u16string_view recordElement, const std::string& what,
                            const std::string& consequence) = 0;
    // element holds a macro text, for subject ("<Content> DOWN text").
    virtual void macroText(const CXmlNodeWrapper& element, const WString& text, const std::string& subject) = 0;
    // name, said in message, matches none of names: the check adds the one
    // it is likely a misspelling of (case aside), shown as before, the name
    // and after ("{" and "}").
    virtual void unmatched(const CXmlNodeWrapper& element, const std::string& message, const WString& name,
                           const std::vector<WString>& names, const std::string& before, const std::string& after) = 0;
    // As unresolved, for the name of a view: the views load after every
    // section that names one, so the check looks it up once they have.
    virtual void unresolvedLater(const CXmlNodeWrapper& element, const std::string& subject, const WString& name,
                                 std::u16string_view recordElement, const std::string& what,
                                 const std::string& consequence) = 0;
    // The file at path that element names, looked for in the host's data
    // directory, is not there; what is its kind ("plug-in library").
    virtual void missingFile(const CXmlNodeWrapper& element, const std::string& what, const WString& path,
                             const WString& dataDirectory, const std::string& consequence) = 0;
    // A number as the check's messages write it: 600000 as "600,000".
    virtual std::string groupedNumber(int64_t value) const = 0;

protected:
    ~C_LoadReport() = default;
};

class C_LoadContext {
public:
    // After a record's loader answered result: the record joins records when
    // it loaded, and for a load that checks also when it did not, so that
    // what names it is not refused again for it. Answers whether the load
    // goes on; failed is set at the first failure.
    template <class Map, class T>
    bool keep(const CXmlNodeWrapper& element, int32_t result, std::unique_ptr<T> record, Map& records,
              bool& failed) const {
        if (result != 0) {
            failed = true;
            if (!checkReport()) return false;
            if (record->name.empty()) return true;
        }
        C_LoadReport* report = checkReport();
        const T* kept = record.get();
        const auto* first = report ? findByName(records, record->name) : nullptr;
        const bool added = addByName(records, std::move(record));
        if (report && added) report->loaded(element, kept);
        if (report && !added) report->duplicate(element, first);
        return true;
    }

    // Prints one loader error line: "ERR:<method>:<message>".
    static void reportError(const char* method, const char* message);

    // A loader's refusal at element: the module's ERR line, or, for a load
    // that checks, the report's; answers the -1 a failing loader returns.
    int32_t fail(const CXmlNodeWrapper& element, const char* method, const char* message) const;
    int32_t fail(const CXmlNodeWrapper& element, const char* method, const std::string& message) const {
        return fail(element, method, message.c_str());
    }
    // A refusal the module prints no line of its own for: the level above does.
    int32_t failUnsaid(const CXmlNodeWrapper& element, const char* message) const;
    // The line a level prints when one below it has failed ("loadViewList
    // error."): the module's only, since it follows from the refusal reported.
    void passUp(const char* method, const char* message) const;
    // The report of a load that checks the file; null for the module's own.
    virtual C_LoadReport* checkReport() const = 0;

    virtual C_CfgKey* findKey(const WString& name) const = 0;
    virtual C_CfgKeyTriggerObject* findTriggerObject(const WString& name) const = 0;
    virtual C_CfgKeyTriggerSetting* findTriggerSetting(const WString& name) const = 0;
    virtual C_CfgKeyRangeTrigger* findRangeTrigger(const WString& name) const = 0;
    virtual C_CfgAccSetting* findAccSetting(const WString& name) const = 0;
    virtual C_CfgFuzzyModule* findFuzzyModule(const WString& name) const = 0;
    // The host's data directory: sound files and plug-ins are found there.
    virtual const WString& dataDirectory() const = 0;

protected:
    ~C_LoadContext() = default;
};
