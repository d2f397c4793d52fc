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

#include "platform/text.h"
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

class C_LoadContext {
public:
    // Prints one loader error line: "ERR:<method>:<message>".
    static void reportError(const char* method, const char* message);
    // The same line, answering the -1 a failing loader returns.
    static int32_t fail(const char* method, const char* message) {
        reportError(method, message);
        return -1;
    }
    static int32_t fail(const char* method, const std::string& message) { return fail(method, message.c_str()); }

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
