// Prints a libFuzzer dictionary of the words the module knows, read from its
// own tables, so that the dictionaries follow the tables:
//   fuzz_dict macro      brace words of macro texts, as UTF-16LE (macro_fuzz)
//   fuzz_dict settings   the same as UTF-8, and the key types (settings_fuzz)
//   fuzz_dict session    the host tool's session words (session_fuzz)
//   fuzz_dict handset    the same (handset_fuzz)
//   fuzz_dict exports    settings and session words (exports_fuzz)
// Any other name prints nothing. Element and attribute names are kept in
// tests/fuzz/settings.dict.
#include <cstdio>
#include <string>
#include <vector>

#include "keys/key_factory.h"
#include "keys/macro_program.h"

namespace {

// Macro commands, as the interpreter's brace words read them.
const char* const kCommands[] = {"{VKEY 65}",  "{BEEP 440 10}",   "{APPACTIVATE x}", "{DELAY=10}", "{DELAY 10}",
                                 "{KEYDOWNDELAY=10}", "{KEYDOWNDELAY 10}", "{WAIT 10}",   "{WAIT=10}",  "{KEYDOWN}",
                                 "{KEYUP}",    "{MOUSECLICK}",    "{MOUSEDOWN}",     "{MOUSEUP}",  "{MOUSERCLICK}",
                                 "{MOUSERDOWN}", "{MOUSERUP}",    "+",               "^",          "%",
                                 "@",          "(",               ")",               "~",          "{",
                                 "}"};
// Parts of Button and Click contents.
const char* const kContentParts[] = {"DOWN:", ",UP:", ",WAIT:"};
const char* const kSessionWords[] = {"key ", " down\n", " up\n", "touch ", " ; ", "acc ", "event 2 0\n", "event 3 2\n",
                                     "event 3 0\n", "wait ", "\n"};

std::vector<std::string> macroTokens() {
    std::vector<std::string> words(std::begin(kCommands), std::end(kCommands));
    for (const std::string& w : macroWords()) words.push_back("{" + w + "}");
    return words;
}

std::vector<std::string> settingsWords() {
    std::vector<std::string> words = macroTokens();
    words.insert(words.end(), std::begin(kContentParts), std::end(kContentParts));
    for (const C_KeyTypeEntry& type : standardKeyTypes()) {
        std::string name;
        for (char16_t c : type.name) name += static_cast<char>(c);
        words.push_back("<Type>" + name + "</Type>");
    }
    return words;
}

void print(const std::string& word, bool wide) {
    std::string out;
    for (unsigned char c : word) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
        if (wide) out += "\\x00";
    }
    std::printf("\"%s\"\n", out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string form = argc > 1 ? argv[1] : "";
    std::vector<std::string> words;
    if (form == "macro" || form == "settings" || form == "exports") words = form == "macro" ? macroTokens() : settingsWords();
    if (form == "session" || form == "handset" || form == "exports") words.insert(words.end(), std::begin(kSessionWords), std::end(kSessionWords));
    if (form == "exports") words.push_back(std::string(1, '\0'));
    for (const std::string& word : words) print(word, form == "macro");
    return 0;
}
