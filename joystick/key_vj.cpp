/*
 * Turns a joystick key's content into steps and plays them on the configuration's JoyStick.
 * readVJTokens cuts a script at its braces and stepFor turns each token into a code and a value;
 * the key's constructor and the load check both read through them, so the check judges the same
 * tokens that the key will run. press and release hand their script to run, which changes the
 * shared report step by step and has it written at each wait and at the end.
 */
#include "joystick/key_vj.h"

#include <string>

#include "joystick/joystick.h"
#include "keys/key_content.h"
#include "platform/platform.h"
#include "xml/load_check.h"

namespace {

// The distance from the axis centre, 127. A press gives 127 + 127 = 254 or 127 - 127 = 0, full
// deflection; a release gives 127 + 0 or 127 - 0, the centre in either mode.
constexpr uint8_t kPressAmount = 127;
constexpr uint8_t kReleaseAmount = 0;

struct Token {
    WString text;
    VJStep step;
};

// Every token but the waits, compared exactly.
std::vector<Token> makeTokens() {
    // 32 button, 16 axis and 9 view tokens. A new token needs a code that run handles, because run
    // passes over codes it does not know.
    std::vector<Token> tokens;
    for (int32_t n = 1; n <= 16; ++n) {
        const WString bt = u"BT" + text::fromUtf8(std::to_string(n));
        tokens.push_back({bt + u"-DN", {n, VJ_BUTTON_PRESS}});
        tokens.push_back({bt + u"-UP", {n, VJ_BUTTON_RELEASE}});
    }
    const struct {
        const char16_t* name;
        int32_t axis;
    } axes[] = {{u"X", VJ_AXIS_X}, {u"Y", VJ_AXIS_Y}, {u"Z", VJ_AXIS_Z}, {u"ZR", VJ_AXIS_ZR}};
    for (const auto& a : axes) {
        const WString name = a.name;
        tokens.push_back({name + u"POS-DN", {a.axis, VJ_MODE_POSITIVE}});
        tokens.push_back({name + u"NEG-DN", {a.axis, VJ_MODE_NEGATIVE}});
        // Both -UP tokens centre the whole axis, so letting go of one direction also ends a
        // deflection the other way.
        tokens.push_back({name + u"POS-UP", {a.axis, VJ_MODE_CENTRE}});
        tokens.push_back({name + u"NEG-UP", {a.axis, VJ_MODE_CENTRE}});
    }
    // These codes do not run clockwise as SetView's positions do; run translates them through
    // kViewPositions. VIEW-UR is 32916, entry 5 of that table, which gives position 2.
    const struct {
        const char16_t* name;
        int32_t code;
    } views[] = {{u"VIEW-CLEAR", VJ_VIEW_CENTRE},
                 {u"VIEW-U", 32911},
                 {u"VIEW-UR", 32916},
                 {u"VIEW-R", 32914},
                 {u"VIEW-DR", 32918},
                 {u"VIEW-D", 32912},
                 {u"VIEW-DL", 32917},
                 {u"VIEW-L", 32913},
                 {u"VIEW-UL", 32915}};
    for (const auto& v : views) tokens.push_back({v.name, {v.code, 0}});
    return tokens;
}

// The table is built at the first call and kept for later ones. Exact names are tried first; a
// token in other letter case, such as "bt1-dn", matches none of them.
bool stepFor(const WString& token, VJStep& step) {
    static const std::vector<Token> tokens = makeTokens();
    for (const Token& t : tokens) {
        if (t.text == token) {
            step = t.step;
            return true;
        }
    }
    if (token.find(u"WAIT=") == WString::npos) return false;
    // The number is read from the sixth character on, wherever "WAIT=" stands.
    step = {VJ_WAIT, token.size() > 5 ? text::wtoi(token.substr(5)) : 0};
    return true;
}

// View switch positions of the codes VJ_VIEW_FIRST and on.
const int32_t kViewPositions[] = {1, 5, 7, 3, 8, 2, 6, 4};

// One {TOKEN} text of a script as the parser reads it: the step it makes,
// or none (known false) for a token that is passed over.
struct VJToken {
    // The text without its braces, kept for tokens that match nothing too, so that the check can
    // quote them.
    WString text;
    bool known = false;
    VJStep step;
};

// Looks for an opening brace, then for the next closing one, and goes on behind it. An opening
// brace inside a token is part of its text: "{A{BT1-DN}" is the one token "A{BT1-DN", which
// matches nothing.
std::vector<VJToken> readVJTokens(const WString& script) {
    std::vector<VJToken> tokens;
    size_t open = script.find(u'{');
    while (open != WString::npos) {
        const size_t start = open + 1;
        // An opening brace at the very end of the script makes no token.
        if (start >= script.size()) break;
        size_t close = script.find(u'}', start);
        // Without a closing brace the token runs to the end of the script, so a last "{BT1-DN"
        // still counts.
        const size_t end = close == WString::npos ? script.size() : close;
        VJToken token;
        token.text = script.substr(start, end - start);
        token.known = stepFor(token.text, token.step);
        tokens.push_back(std::move(token));
        if (close == WString::npos) break;
        open = script.find(u'{', close + 1);
    }
    return tokens;
}

// Waits that hold a key up for this long are likely a slip.
constexpr int64_t kLongWait = 60000;

// One DOWN: or UP: script; answers the number of steps it makes.
size_t checkScript(C_LoadReport& report, const CXmlNodeWrapper& content, const std::string& part,
                   const WString& script, const std::vector<WString>& tokenNames) {
    size_t steps = 0;
    // 64 bits wide, since the sum of several 32-bit waits can pass the 32-bit range.
    int64_t waited = 0;
    for (const VJToken& token : readVJTokens(script)) {
        if (!token.known) {
            report.unmatched(content,
                             "<Content> " + part + " script: {" + text::toUtf8(token.text) +
                                 "} matches no joystick token and is passed over",
                             token.text, tokenNames, "{", "}");
            continue;
        }
        ++steps;
        // Negative waits add nothing, just as run sleeps 0 ms for them.
        if (token.step.code == VJ_WAIT && token.step.value > 0) waited += token.step.value;
    }
    if (waited >= kLongWait)
        report.problem(content, "<Content> " + part + " script: its waits hold up the key for " +
                                    report.groupedNumber(waited) + " ms (about " + report.groupedNumber(waited / 60000) +
                                    " minutes)");
    return steps;
}

}  // namespace

// Steps are added behind those already in the vector, so several scripts can be joined into one.
void parseVJScript(const WString& script, VJScript& steps) {
    for (const VJToken& token : readVJTokens(script))
        if (token.known) steps.push_back(token.step);
}

int32_t checkVJContent(const C_LoadContext& context, const CXmlNodeWrapper& content, const WString& text) {
    // Without a report to write to there is nothing to check.
    C_LoadReport* report = context.checkReport();
    if (!report) return -1;
    // Every token but the waits (written WAIT=ms), to suggest from.
    std::vector<WString> tokenNames;
    for (const Token& t : makeTokens()) tokenNames.push_back(t.text);
    size_t steps = 0;
    for (const C_KeyContentPart& part : parseKeyContent(text)) {
        const std::string name = text::toUtf8(part.name);
        if (part.name != u"DOWN" && part.name != u"UP") {
            report->unmatched(content, "<Content>: the part \"" + name + "\" is not DOWN: or UP: and is passed over",
                              part.name, {u"DOWN", u"UP"}, "", ":");
            continue;
        }
        if (!part.value) {
            report->problem(content, "<Content>: " + name + ": without a script is passed over");
            continue;
        }
        steps += checkScript(*report, content, name, *part.value, tokenNames);
    }
    // The count covers both scripts, so one known token in either is enough, even a wait. Zero
    // matches isEmpty, which calls a key empty when both of its scripts are.
    if (steps == 0)
        report->problem(content, std::string("<Content> holds no joystick token in a DOWN: or UP: script: Create Key "
                                             "failed.") +
                                     kFileFails);
    return -1;
}

// Part names are compared exactly. Parts of the same name join into one script in the order they
// stand.
C_KeyVJ::C_KeyVJ(JoyStick* joystick_, const WString& content) : joystick(joystick_) {
    for (const C_KeyContentPart& part : parseKeyContent(content)) {
        if (!part.value) continue;
        if (part.name == u"DOWN")
            parseVJScript(*part.value, pressScript);
        else if (part.name == u"UP")
            parseVJScript(*part.value, releaseScript);
    }
}

// Steps between two waits go out in one write. "{BT1-DN}{WAIT=50}{BT1-UP}" writes the press,
// sleeps 50 ms and writes the release; without the wait, a single write would carry the button
// already released. The sleep blocks the calling thread.
void C_KeyVJ::run(const VJScript& script, uint8_t amount) {
    for (const VJStep& step : script) {
        if (step.code == VJ_WAIT) {
            // Written before the sleep, or the device would learn of the earlier steps after the
            // wait.
            joystick->SendReport();
            platform::clock().sleep(step.value > 0 ? static_cast<uint32_t>(step.value) : 0);  // negative: no wait
        } else if (step.code >= 1 && step.code <= 16) {
            joystick->SetButton(step.code, step.value);
        } else if (step.code >= VJ_AXIS_X && step.code <= VJ_AXIS_ZR) {
            // The amount comes from press or release, the mode from the script.
            joystick->SetAxis(amount, step.code, step.value);
        } else if (step.code == VJ_VIEW_CENTRE) {
            joystick->SetView(0);
        } else if (step.code >= VJ_VIEW_FIRST && step.code < VJ_VIEW_FIRST + 8) {
            // The range test above keeps the index within 0 to 7. VIEW-DL, 32917, reads entry 6
            // and sets position 6.
            joystick->SetView(kViewPositions[step.code - VJ_VIEW_FIRST]);
        }
    }
    joystick->SendReport();
}

void C_KeyVJ::press() {
    // An empty DOWN script leaves held_ as it was, so letGo does not run the UP script on account
    // of such a press.
    if (!joystick || pressScript.empty()) return;
    run(pressScript, kPressAmount);
    held_ = true;
}

void C_KeyVJ::release() {
    // Cleared before the return below, so a key without an UP script does not stay held.
    held_ = false;
    if (!joystick || releaseScript.empty()) return;
    run(releaseScript, kReleaseAmount);
}

bool C_KeyVJ::isSame(const C_Key& other) const {
    if (other.type() != KEY_TYPE_VJ) return false;
    const auto* o = dynamic_cast<const C_KeyVJ*>(&other);
    return o && pressScript == o->pressScript && releaseScript == o->releaseScript;
}

// Copies the parsed steps through the private constructor instead of reading the content again.
// held_ is not copied: the new key starts as not held.
std::unique_ptr<C_Key> C_KeyVJ::clone() const {
    std::unique_ptr<C_KeyVJ> copy(new C_KeyVJ());
    copy->joystick = joystick;
    copy->down = down;
    copy->pressScript = pressScript;
    copy->releaseScript = releaseScript;
    return copy;
}
