// What an element of the settings file may hold: its attributes and its
// child elements, each child with what it may hold in turn. Each loader
// declares the elements it reads beside the code that reads them; the load
// walks the file against these declarations when its context asks for it
// (a check), and nothing else in the system spells them again.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "xml/xml_wrapper.h"

struct C_ElementSchema;

struct C_ChildSchema {
    std::u16string_view name;
    // What the child may hold; null: a value, text and nothing else.
    const C_ElementSchema* holds = nullptr;
    // Read any number of times; of a child that is not, only the first counts.
    bool repeated = false;
};

struct C_ElementSchema {
    C_ElementSchema(std::initializer_list<std::u16string_view> attributes,
                    std::initializer_list<C_ChildSchema> children);

    std::vector<std::u16string_view> attributes;
    std::vector<C_ChildSchema> children;
    // The children's names in their order, for a loader's one walk.
    std::vector<std::u16string_view> childNames;

    // The child of that name; null when the element holds none such.
    const C_ChildSchema* child(std::u16string_view name) const;
    bool hasAttribute(std::u16string_view name) const;
    // What a value element holds: no attribute, no child.
    static const C_ElementSchema& value();
};

// What a walk of the file against the declarations finds.
class C_SchemaReport {
public:
    // element carries an attribute its schema does not name.
    virtual void unknownAttribute(const CXmlNodeWrapper& element, const WString& attribute,
                                  const C_ElementSchema& schema) = 0;
    // child is not one that parent's schema names.
    virtual void unknownChild(const CXmlNodeWrapper& parent, const CXmlNodeWrapper& child,
                              const C_ElementSchema& schema) = 0;
    // child is a second one of a name that is read once.
    virtual void secondChild(const CXmlNodeWrapper& parent, const CXmlNodeWrapper& child) = 0;

protected:
    ~C_SchemaReport() = default;
};

// Walks element and everything below it against schema. Namespace
// declarations and attributes with a prefix (xml:space, a namespace's own)
// are the reader's, not the loaders'.
void walkSchema(const CXmlNodeWrapper& element, const C_ElementSchema& schema, C_SchemaReport& report);

// A loader's one walk over an element's children: found[i] is the first
// child named schema.childNames[i], or no node.
template <size_t N>
void firstChildren(const CXmlNodeWrapper& element, const C_ElementSchema& schema, CXmlNodeWrapper (&found)[N]) {
    const size_t declared = schema.childNames.size();
    element.firstChildren(schema.childNames.data(), declared < N ? declared : N, found);
}
