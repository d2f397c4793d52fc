#include "xml/load_check.h"

const char* const kFileFails = ": the file does not load";

namespace {

std::string elementName(const CXmlNodeWrapper& element) { return text::toUtf8(element.name()); }

}  // namespace

void reportMissingAttribute(const C_LoadContext& context, const CXmlNodeWrapper& element,
                            std::u16string_view attribute, std::string_view consequence) {
    if (C_LoadReport* report = context.checkReport())
        report->problem(element, "<" + elementName(element) + "> needs a " + text::toUtf8(WString(attribute)) +
                                     " attribute" + std::string(consequence));
}

void reportMissingChild(const C_LoadContext& context, const CXmlNodeWrapper& parent, std::u16string_view child,
                        std::string_view consequence) {
    if (C_LoadReport* report = context.checkReport())
        report->problem(parent, "<" + elementName(parent) + "> needs a <" + text::toUtf8(WString(child)) + ">" +
                                    std::string(consequence));
}

int32_t readInteger(const C_LoadContext& context, const CXmlNodeWrapper& element, const WString& text,
                    std::string_view subject) {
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
    const C_Keyword* keyword = set.find(value);
    if (!keyword)
        if (C_LoadReport* report = context.checkReport())
            report->notAWord(element, std::string(subject), value, keywordWords(set), std::string(what),
                             std::string(consequence));
    return keyword;
}

WString readName(const C_LoadContext& context, const CXmlNodeWrapper& element, std::u16string_view attribute,
                 std::string_view what) {
    WString name = attribute.empty() ? element.text() : element.attribute(attribute);
    if (C_LoadReport* report = context.checkReport()) {
        const WString raw = attribute.empty() ? element.untrimmedText() : element.untrimmedAttribute(attribute);
        if (!name.empty() && raw != name)
            report->problem(element, "the blanks around " + std::string(what) + " \"" + text::toUtf8(raw) +
                                         "\" are dropped: the name is \"" + text::toUtf8(name) + "\"");
    }
    return name;
}

int32_t readIntegerElement(const C_LoadContext& context, const CXmlNodeWrapper& element) {
    const WString text = element.text();
    if (C_LoadReport* report = context.checkReport()) report->number(element, text, "<" + elementName(element) + ">", true);
    return text::wtoi(text);
}

bool readIntegerChild(const C_LoadContext& context, const CXmlNodeWrapper& parent, std::u16string_view name,
                      int32_t& value) {
    const CXmlNodeWrapper child = parent.child(name);
    if (child.isNull()) return false;
    value = readIntegerElement(context, child);
    return true;
}
