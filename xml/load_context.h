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
#include <unordered_map>

#include "platform/text.h"
#include "xml/element_schema.h"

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

// Records of one kind by name, for a kind that files hold by the thousand and
// whose records do nothing when they go, so that the order in which they are
// visited or destroyed does not show: a lookup is a hash and a comparison or
// two instead of a walk down a tree. The first record of a name stays in force.
template <class T>
using C_NameIndex = std::unordered_map<std::u16string_view, std::unique_ptr<T>, std::hash<std::u16string_view>>;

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
    bool keep(int32_t result, std::unique_ptr<T> record, Map& records, bool& failed) const {
        if (result != 0) {
            failed = true;
            if (!checkReport()) return false;
            if (record->name.empty()) return true;
        }
        addByName(records, std::move(record));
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
    int32_t failUnsaid(const CXmlNodeWrapper& element, const char* method, const char* message) const;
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
