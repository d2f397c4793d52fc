/*
 * Puts the module's raw trace lines, the session's steps and Mod_Init's results into plain words
 * on standard output. A trace line enters at explainModuleLine, which splits off the virtual time
 * when that is switched on, prints the line and asks describeTraceLine for its meaning. That
 * function picks a decoder by how the line begins, and the decoders read name=value pairs through
 * field. The output options are shared by the whole file, so setExplainOutput has to run before
 * the first line that carries a time prefix.
 */
#include "explain.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "keys/key_tables.h"
#include "platform/recording/recording_platform.h"
#include "platform/text.h"

namespace {

ExplainOutput output;

// The flush hands each line on at once, so a reader at the other end of a pipe sees it while the
// module is still running.
void emit(const std::string& line) {
    const std::string text = line + "\n";  // one write per line
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// The value of "name=0x..." or "name=..." in a trace line.
bool field(const std::string& line, const std::string& name, long& value, size_t from = 0) {
    // The blank in front keeps a short name from matching the tail of a longer one, so a name at
    // the very start of the text is not found. Base 0 below reads both 0x41 and 65 as the same
    // number.
    const size_t at = line.find(" " + name + "=", from);
    if (at == std::string::npos) return false;
    value = std::strtol(line.c_str() + at + name.size() + 2, nullptr, 0);
    return true;
}

// Bit 2 of the flags means key up and bit 1 means extended. A part without vk or flags gives an
// empty string.
std::string keyEvent(const std::string& part) {
    long vk = 0, flags = 0;
    if (!field(part, "vk", vk) || !field(part, "flags", flags)) return std::string();
    std::string out = virtualKeyName(static_cast<uint32_t>(vk)) + ((flags & 2) ? " up" : " down");
    // The arrows, Home, End, Page Up, Page Down, Insert and Delete: on these keys the extended
    // flag belongs to the key itself.
    static const long kExtended[] = {0x26, 0x28, 0x25, 0x27, 0x24, 0x23, 0x21, 0x22, 0x2D, 0x2E};
    bool extendedKey = false;
    for (long e : kExtended) extendedKey = extendedKey || e == vk;
    // Flags 3 on vk 0x41 reads "A up, with the extended flag ...", while the same flags on an
    // arrow key read "up, extended key".
    if ((flags & 3) == 3 && !extendedKey)
        out += ", with the extended flag that the first key-up of every typed key carries";
    else if (flags & 1)
        out += ", extended key";
    return out;
}

// Bits outside the table, such as the movement bit 1, add nothing, so a pure move gives an empty
// string. Flags 0x6 give "left button down, left button up".
std::string mouseButtons(long flags) {
    static const struct {
        long bit;
        const char* name;
    } kButtons[] = {{0x2, "left button down"}, {0x4, "left button up"}, {0x8, "right button down"},
                    {0x10, "right button up"}};
    std::string out;
    for (const auto& b : kButtons)
        if (flags & b.bit) out += (out.empty() ? "" : ", ") + std::string(b.name);
    return out;
}

// Each part gets a blank in front because field looks for " name=" and would miss a name that
// opens the part. Text without the separator comes back as one part.
std::vector<std::string> split(const std::string& s, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0, at;
    while ((at = s.find(separator, start)) != std::string::npos) {
        parts.push_back(" " + s.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(" " + s.substr(start));
    return parts;
}

// Decodes the report's bytes, written in hex and parted by blanks: axes in bytes 1 to 4, view
// switch in the low half of byte 5, buttons in the bits after it. Byte 0 is not put into words.
std::string joystickReport(const std::string& bytesText) {
    std::istringstream in(bytesText);
    std::vector<unsigned> b;
    std::string hex;
    while (in >> hex) b.push_back(static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16)));
    // The indexing below reaches b[7], so any other length has to leave here.
    if (b.size() != 8) return std::string();
    std::string out;
    static const char* const kAxes[] = {"X", "Y", "ZR", "Z"};
    for (int a = 0; a < 4; ++a)
        if (b[1 + a] != 127) out += std::string(out.empty() ? "" : ", ") + kAxes[a] + " " + std::to_string(b[1 + a]);
    static const char* const kView[] = {"", "up", "up-right", "right", "down-right", "down", "down-left", "left", "up-left"};
    // 1 to 8 run clockwise from up; 0 and 9 to 15 add no words.
    const unsigned view = b[5] & 0xF;
    if (view >= 1 && view <= 8) out += std::string(out.empty() ? "" : ", ") + "view switch " + kView[view];
    std::string buttons;
    // The high half of byte 5 gives buttons 1 to 4, byte 6 gives 5 to 12 and the low half of byte
    // 7 gives 13 to 16. Byte 5 = 0x13 means view switch right with button 1, and byte 6 = 0x80
    // means button 12.
    const unsigned bits = (b[5] >> 4) | (b[6] << 4) | ((b[7] & 0xF) << 12);
    for (int i = 0; i < 16; ++i)
        if (bits & (1u << i)) buttons += (buttons.empty() ? "" : " ") + std::to_string(i + 1);
    if (!buttons.empty()) out += std::string(out.empty() ? "" : ", ") + "buttons " + buttons;
    return out.empty() ? "the joystick at rest: axes centred, nothing pressed" : "the joystick: " + out;
}

}  // namespace

// The first match wins, so the order of the lookups decides the name when several tables hold the
// same key. Letters and digits name themselves, since their virtual-key codes equal their ASCII
// codes.
std::string virtualKeyName(uint32_t vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
    static const struct {
        uint32_t vk;
        const char* name;
    } kOthers[] = {{0x10, "SHIFT"}, {0x11, "CTRL"}, {0x12, "ALT"}, {0x20, "SPACE"}};
    for (const auto& o : kOthers)
        if (o.vk == vk) return o.name;
    // The macro language's own names for the key first, then its key-state words.
    for (size_t i = 0; i < kKeyNameCount; ++i)
        if (kKeyNames[i].vk == vk) return std::string(kKeyNames[i].name);
    for (size_t i = 0; i < kKeyStateWordCount; ++i)
        if (kKeyStateWords[i].vk == vk) {
            // The table's word goes out without its last character.
            std::string word(kKeyStateWords[i].word);
            return word.substr(0, word.size() - 1);
        }
    // A key that types a character on the US-English layout.
    for (char16_t c = 0x21; c < 0x7F; ++c)
        if (platform::usLayoutKeyScan(c) == vk) return "'" + std::string(1, static_cast<char>(c)) + "'";
    return text::hex(vk);
}

// Each test matches at the start of the line, so the caller has to strip a time prefix first. A
// line that no test knows gives an empty string, and explainModuleLine then adds no explanation of
// its own.
std::string describeTraceLine(const std::string& line) {
    std::string body = line;
    if (body.rfind("keybd_event ", 0) == 0) return keyEvent(body);
    // substr(9) drops "SendInput" and keeps the rest for field. Parts with vk=0x41 flags=0 and
    // vk=0x41 flags=2 give "A down; A up".
    if (body.rfind("SendInput key", 0) == 0) {
        std::string out;
        for (const std::string& part : split(body.substr(9), " | ")) out += (out.empty() ? "" : "; ") + keyEvent(part);
        return out;
    }
    if (body.rfind("SendInput mouse", 0) == 0) {
        std::string out;
        for (const std::string& part : split(body.substr(9), " | ")) {
            // Both start at 0 because field leaves its target alone when the name is missing; a
            // missing time then prints no time stamp.
            long flags = 0, time = 0;
            field(part, "flags", flags);
            field(part, "time", time);
            out += (out.empty() ? "" : "; ") + mouseButtons(flags);
            if (time != 0) out += " (time stamp " + std::to_string(time) + ")";
        }
        return out;
    }
    if (body.rfind("mouse_event ", 0) == 0) {
        long flags = 0, dx = 0, dy = 0;
        field(body, "flags", flags);
        field(body, "dx", dx);
        field(body, "dy", dy);
        // Movement is named when bit 1 is set: flags=1 dx=5 dy=-3 gives "the pointer moves by (5,
        // -3)". Buttons in the same call follow after a comma.
        std::string out = (flags & 1) ? "the pointer moves by (" + std::to_string(dx) + ", " + std::to_string(dy) + ")"
                                      : std::string();
        const std::string buttons = mouseButtons(flags);
        if (!buttons.empty()) out += (out.empty() ? "" : ", ") + buttons;
        return out;
    }
    long ms = 0;
    if (body.rfind("Sleep ", 0) == 0 && field(body, "ms", ms)) return "waits " + std::to_string(ms) + " ms";
    if (body.rfind("Beep ", 0) == 0) return "beeps; the text waits until it ends";
    if (body.rfind("sndPlaySoundW ", 0) == 0) return "starts the key's sound, without waiting for it";
    // 26 is the length of the prefix, so the decoder gets just the bytes.
    if (body.rfind("QORRACLN::WriteInputReport", 0) == 0) return joystickReport(body.substr(26));
    if (body.rfind("result=", 0) == 0)
        return "the recognition plug-in reported result " + body.substr(7) +
               ": the view's ActionKey of that result, if any, is pressed";
    if (body.rfind("ERR:", 0) == 0)
        return "the load stops at its first error: inputmap-host --check SETTINGS.xml names the element and its line";
    return std::string();
}

// Each text begins with the number itself, so an unexpected result still shows what came back.
std::string initResultMeaning(int32_t result) {
    switch (result) {
        case 0: return "0: the module runs on its settings";
        case 3: return "3: the host gave no interface object";
        case 6:
            return "6: the settings were not loaded (the ERR: lines above name the first problem; without them the "
                   "host answered no ModuleSettingFile); inputmap-host --check SETTINGS.xml names every problem "
                   "with its line";
        case 9: return "9: the settings hold joystick keys, and the joystick did not connect";
        default: return std::to_string(result) + ": not an answer Mod_Init gives";
    }
}

// Touch points show id, position and phase but not tap count or time, and samples print with the
// stream's default six significant digits. For text that replays exactly, use sessionLine.
std::string describeStep(const SessionStep& s) {
    std::ostringstream out;
    out << "> line " << s.line << ": ";
    switch (s.kind) {
        case SessionStep::Key: out << "key " << s.code << (s.pressed ? " down" : " up"); break;
        case SessionStep::Event:
            out << "event " << s.code << " " << s.argument;
            if (s.code == 2) out << " (the handset disconnected)";
            if (s.code == 3 && s.argument == 2) out << " (the handset shows the view it was asked for)";
            if (s.code == 3 && s.argument < 2) out << " (a display event that resets the view)";
            break;
        case SessionStep::Acc: out << "acc " << s.acc[0] << " " << s.acc[1] << " " << s.acc[2]; break;
        case SessionStep::Wait: out << "wait " << s.waitMs; break;
        case SessionStep::Window: out << "window " << s.title; break;
        case SessionStep::Touch:
            out << "touch";
            for (size_t i = 0; i < s.touches.size(); ++i) {
                const SessionTouch& t = s.touches[i];
                // The cast prints the phase as a number even if its type is a character-sized
                // integer.
                out << (i ? " ;" : "") << " " << t.id << " " << t.x << " " << t.y << " " << int(t.phase);
            }
            break;
    }
    return out.str();
}

void setExplainOutput(const ExplainOutput& o) { output = o; }

// A null line or context counts as empty. Kind 1 is a note; any other kind is treated as a trace
// line. With the time prefix on, "120 Sleep ms=50" is printed whole and followed by "= waits 50
// ms".
void explainModuleLine(const char* lineText, const char* contextText, int kind) {
    std::string line = lineText ? lineText : "";
    const std::string context = contextText ? contextText : "";
    // With the virtual time in front, the explanation reads what follows it.
    std::string prefix;
    if (output.timePrefix) {
        const size_t blank = line.find(' ');
        // A line without a blank has no time to split off and stays whole.
        if (blank != std::string::npos) {
            prefix = line.substr(0, blank + 1);
            line = line.substr(blank + 1);
        }
    }
    if (kind == 1) {
        emit(prefix + "# " + line);
        return;
    }
    emit(prefix + line);
    const std::string what = describeTraceLine(line);
    if (what.empty() && context.empty()) return;
    // "=" introduces what the line does and "<-" where it came from; when both are known they
    // share one line.
    std::string note = what.empty() ? "    <- " + context : "    = " + what;
    if (!what.empty() && !context.empty()) note += "   <- " + context;
    emit(note);
}
