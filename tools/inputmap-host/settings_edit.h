// Edits of a settings file as the handset page's editor makes them: a pad
// moved or resized, a button added, removed or given another key, a key
// created, a label set. Only the bytes of the edited elements change; the
// rest of the file (comments, order, spacing, other elements) stays as it
// was written.
#pragma once

#include <string>
#include <vector>

struct SettingsEdit {
    enum class Op {
        SetPadValue,   // view, padKind, padIndex, child = value (Origin, InRadius, Width, ...)
        SetButton,     // view, code = key: a new entry, or another key for the code's entry
        RemoveButton,  // view, code
        AddKey,        // key (name), keyType, value (the Content)
        SetLabel,      // key, value (empty: the Label is removed)
    };
    Op op = Op::SetPadValue;
    std::string view;     // a View's name: the first View of that name
    std::string padKind;  // "DirPad", "TwoWayPad" or "MousePad"
    int padIndex = 0;     // among the view's elements of that kind, from 0
    std::string child;    // the pad's child element to set
    std::string value;
    int code = 0;         // a handset key code
    std::string key;      // a Key's name
    std::string keyType;  // "String", "Button", ...
};

// Applies the edits in order to the text of a settings file (UTF-8). False,
// with error naming the edit, when one names what the file does not have or
// the text is not well-formed XML; the text is then left as it was.
bool applySettingsEdits(const std::string& original, const std::vector<SettingsEdit>& edits, std::string& edited,
                        std::string& error);

// Reads the editor's message: {"edits": [{"op": "setPadValue", ...}, ...]}.
bool parseSettingsEdits(const std::string& json, std::vector<SettingsEdit>& edits, std::string& error);
