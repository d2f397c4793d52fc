/*
 * Reads typed values out of XML elements for the section loaders and, when the context has a
 * report, tells it what is wrong with them. The value handed back is worked out the same way with
 * or without a report, so checking does not change what a loader reads. The functions for required
 * items go further: they report the problem first, then refuse the element through the context's
 * fail. They answer null or false when the load should stop, and the caller has to test for it.
 */
#include "xml/load_check.h"

const char* const kFileFails = ": the file does not load";

namespace {

std::string elementName(const CXmlNodeWrapper& element) { return text::toUtf8(element.name()); }

}  // namespace

void reportMissingAttribute(const C_LoadContext& context, const CXmlNodeWrapper& element,
                            std::u16string_view attribute, std::string_view consequence) {
    if (C_LoadReport* report = context.checkReport()) {
        const std::string name = text::toUtf8(WString(attribute));
        // The article goes by the first letter as written, lower case only: "index" takes "an",
        // "name" takes "a".
        const bool vowel = !name.empty() && std::string("aeiou").find(name[0]) != std::string::npos;
        report->problem(element, "<" + elementName(element) + "> needs " + (vowel ? "an " : "a ") + name +
                                     " attribute" + std::string(consequence));
    }
}

void reportMissingChild(const C_LoadContext& context, const CXmlNodeWrapper& parent, std::u16string_view child,
                        std::string_view consequence) {
    if (C_LoadReport* report = context.checkReport())
        report->problem(parent, "<" + elementName(parent) + "> needs a <" + text::toUtf8(WString(child)) + ">" +
                                    std::string(consequence));
}

int32_t readInteger(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& text,
                    std::string_view subject) {
    // The report gets the raw text, since the converted number no longer shows how it was written.
    // The last argument asks for a whole number; readReal passes false.
    if (C_LoadReport* report = context.checkReport()) report->number(element, text, std::string(subject), true);
    return text::wtoi(text);
}

double readReal(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& text,
                std::string_view subject) {
    if (C_LoadReport* report = context.checkReport()) report->number(element, text, std::string(subject), false);
    return text::wtof(text);
}

std::vector<WString> keywordWords(const C_KeywordSet& set) {
    std::vector<WString> words;
    for (const C_Keyword& k : set) words.emplace_back(k.text);
    return words;
}

const C_Keyword* readKeyword(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& value,
                             const C_KeywordSet& set, std::string_view subject, std::string_view what,
                             std::string_view consequence) {
    // A null result comes back silently in the module's own load, so the caller must decide what
    // an unknown word means. The list of allowed words is built only once a report is there to
    // take it.
    const C_Keyword* keyword = set.find(value);
    if (!keyword)
        if (C_LoadReport* report = context.checkReport())
            report->notAWord(element, std::string(subject), value, keywordWords(set), std::string(what),
                             std::string(consequence));
    return keyword;
}

WString readName(const C_LoadContext& context, const CXmlNodeWrapper& element, std::u16string_view attribute,
                 std::string_view what) {
    // An empty attribute name selects the element's own text instead of an attribute.
    WString name = attribute.empty() ? element.text() : element.attribute(attribute);
    if (C_LoadReport* report = context.checkReport()) {
        const WString raw = attribute.empty() ? element.untrimmedText() : element.untrimmedAttribute(attribute);
        // With a raw value of " Jump " the name is "Jump" and the two differ, so the dropped
        // blanks are reported. A value of nothing but blanks leaves name empty and is passed over
        // here; readRequiredName reports that case as a missing attribute.
        if (!name.empty() && raw != name)
            report->problem(element, "the blanks around " + std::string(what) + " \"" + text::toUtf8(raw) +
                                         "\" are dropped: the name is \"" + text::toUtf8(name) + "\"");
    }
    return name;
}

void reportUnresolved(const C_LoadContext& context, const CXmlNodeWrapper& element, std::string_view subject,
                      const WString& name, std::u16string_view recordElement, std::string_view what,
                      std::string_view consequence) {
    if (C_LoadReport* report = context.checkReport())
        report->unresolved(element, std::string(subject), name, recordElement, std::string(what),
                           std::string(consequence));
}

CXmlNodeWrapper requireChild(const C_LoadContext& context, const CXmlNodeWrapper& element, std::u16string_view name,
                             const char* method, const char* refusal) {
    CXmlNodeWrapper child = element.child(name);
    if (child.isNull()) {
        // The report hears what is needed before it hears the refusal. Without a refusal text, a
        // child called Type gives "No 'Type'". The null node is still returned afterwards, so
        // callers test isNull before reading from it.
        reportMissingChild(context, element, name, kFileFails);
        if (refusal)
            context.fail(element, method, refusal);
        else
            context.fail(element, method, "No '" + text::toUtf8(WString(name)) + "'");
    }
    return child;
}

// A check gets null for an unknown name just as the module's own load does, so the caller must not
// use the key untested even when it reads on.
C_CfgKey* requireKey(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& name,
                     std::string_view subject, const char* method, const char* refusal) {
    C_CfgKey* key = context.findKey(name);
    if (!key) {
        reportUnresolved(context, element, subject, name, u"Key", "key", kFileFails);
        context.fail(element, method, refusal);
    }
    return key;
}

int32_t readIntegerElement(const C_LoadContext& context, const CXmlNodeWrapper& element) {
    const WString text = element.text();
    // Done here rather than through readInteger so that the subject string is built only when a
    // report wants it.
    if (C_LoadReport* report = context.checkReport()) report->number(element, text, "<" + elementName(element) + ">", true);
    return text::wtoi(text);
}

bool readIntegerChild(const C_LoadContext& context, const CXmlNodeWrapper& parent, std::u16string_view name,
                      int32_t& value) {
    const CXmlNodeWrapper child = parent.child(name);
    if (child.isNull()) return false;
    // A child that is present but empty still counts: value is overwritten with the conversion of
    // its text.
    value = readIntegerElement(context, child);
    return true;
}

// On false, value is untouched and requireChild has already reported and refused, so the caller
// should only pass the failure on; another fail would refuse the element twice.
bool readRequiredInteger(const C_LoadContext& context, const CXmlNodeWrapper& parent, std::u16string_view name,
                         const char* method, int32_t& value) {
    const CXmlNodeWrapper child = requireChild(context, parent, name, method);
    if (child.isNull()) return false;
    value = readIntegerElement(context, child);
    return true;
}

bool readRequiredName(const C_LoadContext& context, const CXmlNodeWrapper& element, const char* method,
                      C_ReadOn& reads, WString& name) {
    name = readName(context, element, u"name", "name");
    if (!name.empty()) return true;
    reportMissingAttribute(context, element, u"name", kFileFails);
    // fail answers -1, so next is given false and marks the record as failed. The module's own
    // load then gets false and stops; a check gets true and reads on with an empty name, and
    // reads.result() still ends as -1. This holds only if reads was made from the same context.
    return reads.next(context.fail(element, method, "No 'name'") == 0);
}
