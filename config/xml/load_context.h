// What a section loader may see of the load in progress: the records of the
// sections read before it, by name, and the one form of error line.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/text.h"

class C_CfgKey;
struct C_CfgKeyTriggerObject;
struct C_CfgKeyTriggerSetting;
struct C_CfgKeyRangeTrigger;
struct C_CfgAccSetting;
struct C_CfgFuzzyModule;

// Records of one kind by name; the first record of a name stays in force.
template <class T>
using C_NameMap = std::map<WString, std::unique_ptr<T>>;

// Looks a record up by name; null when the map has none.
template <class T>
T* findByName(const C_NameMap<T>& map, const WString& name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

// Adds a record under its name unless the name is taken; answers whether it was added.
template <class T>
bool addByName(C_NameMap<T>& map, std::unique_ptr<T> record) {
    WString name = record->name;
    return map.emplace(std::move(name), std::move(record)).second;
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
