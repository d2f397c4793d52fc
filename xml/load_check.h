// What a loader says of the values it reads when the load checks the file:
// each reads as the module reads and, only for a check, reports what is
// wrong through the context's report. The module's own load pays one test
// of the context per value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xml/keywords.h"
#include "xml/load_context.h"
#include "xml/xml_wrapper.h"

// What a refusal means for the file.
extern const char* const kFileFails;  // ": the file does not load"

// Problems in the loader's own words; nothing for the module's own load.
inline void reportProblem(const C_LoadContext& context, const CXmlNodeWrapper& element, const std::string& message) {
    if (C_LoadReport* report = context.checkReport()) report->problem(element, message);
}

// "<Key> needs a name attribute" and "<DirPad> needs a <Type>", with the consequence.
void reportMissingAttribute(const C_LoadContext& context, const CXmlNodeWrapper& element,
                            std::u16string_view attribute, std::string_view consequence);
void reportMissingChild(const C_LoadContext& context, const CXmlNodeWrapper& parent, std::u16string_view child,
                        std::string_view consequence);

// A whole number or a real as the module reads it (the runtime's _wtoi and
// _wtof); a check hears of one not written as such. The texts of a message
// are views, so that the module's own load builds no string for them.
int32_t readInteger(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& text,
                    std::string_view subject);
double readReal(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& text,
                std::string_view subject);

// The keyword of set that value spells, or null; a check hears of a value
// that spells none.
const C_Keyword* readKeyword(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& value,
                             const C_KeywordSet& set, std::string_view subject, std::string_view what,
                             std::string_view consequence);

// A name read from an attribute (attribute non-empty) or from the element's
// text, as the module reads it, trimmed; a check hears of the blanks that
// reading dropped ("the blanks around name ..."), what naming the name.
WString readName(const C_LoadContext& context, const CXmlNodeWrapper& element, std::u16string_view attribute,
                 std::string_view what);

// name, read from element, names no record of the kind loaded from
// recordElement elements (u"Key"); for a check, worded as the report's
// unresolved().
void reportUnresolved(const C_LoadContext& context, const CXmlNodeWrapper& element, std::string_view subject,
                      const WString& name, std::u16string_view recordElement, std::string_view what,
                      std::string_view consequence);

// The child element called name that element must have; when it has none
// (no node), a check hears "<element> needs a <name>: the file does not
// load" and the load refuses element with method's refusal, by default
// "No 'name'".
CXmlNodeWrapper requireChild(const C_LoadContext& context, const CXmlNodeWrapper& element, std::u16string_view name,
                             const char* method, const char* refusal = nullptr);

// The key called name, which element gives (read with readName, as "key
// name"); when no key has it (null), a check hears so for subject ("<Key1>")
// and the load refuses element with method's refusal.
C_CfgKey* requireKey(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& name,
                     std::string_view subject, const char* method, const char* refusal);

// The words of a keyword set, for a check's message.
std::vector<WString> keywordWords(const C_KeywordSet& set);

// The whole number element holds; a check hears of a text that is not one,
// for "<Name>", the element's own name.
int32_t readIntegerElement(const C_LoadContext& context, const CXmlNodeWrapper& element);
// The same of the first child of parent named name, when there is one:
// value keeps what it holds when there is none. Answers whether there is.
bool readIntegerChild(const C_LoadContext& context, const CXmlNodeWrapper& parent, std::u16string_view name,
                      int32_t& value);
// The same of a child parent must have, as requireChild requires it: false,
// reported and refused, without one.
bool readRequiredInteger(const C_LoadContext& context, const CXmlNodeWrapper& parent, std::u16string_view name,
                         const char* method, int32_t& value);

// The reads of one record in a row: the module's own load stops at the
// first that fails; a check reads on, to hear of the record's other
// problems, and the record fails at the end all the same.
class C_ReadOn {
public:
    explicit C_ReadOn(const C_LoadContext& context) : checking_(context.checkReport() != nullptr) {}
    // After a read that succeeded or not: whether to read on.
    bool next(bool succeeded) {
        failed_ = failed_ || !succeeded;
        return succeeded || checking_;
    }
    bool failed() const { return failed_; }
    // What the record's loader answers: 0, or -1 after a failure.
    int32_t result() const { return failed_ ? -1 : 0; }

private:
    bool checking_;
    bool failed_ = false;
};

// A record's name attribute, read as readName reads it. Without one, a check
// hears "<Element> needs a name attribute" and the load refuses element with
// method's "No 'name'"; answers whether to read on.
bool readRequiredName(const C_LoadContext& context, const CXmlNodeWrapper& element, const char* method,
                      C_ReadOn& reads, WString& name);
