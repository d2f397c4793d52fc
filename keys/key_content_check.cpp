/*
 * Reports what in a key's Content will be passed over or make the key fail, without building the
 * key. The three entry points do nothing unless the load context carries a report; Button and
 * Click share checkParts, which splits the text with the same walker as the factories, so both see
 * the same parts. The Click answer is later held against the trigger's repeat time.
 */
#include "keys/key_content_check.h"

#include <string>

#include "keys/key_content.h"
#include "xml/load_check.h"

namespace {

// What the factory's empty action means: the loader refuses the key.
std::string createFails() { return std::string(": Create Key failed.") + kFileFails; }

// The DOWN: and UP: parts of a Button or Click key, and a Click key's WAIT:.
int32_t checkParts(C_LoadReport& report, const CXmlNodeWrapper& content, const WString& text, bool click,
                   const C_LoadContext& context) {
    bool down = false, up = false;
    // Has to match the initial waitTime of C_KeyClick, which applies when no WAIT part is written.
    int32_t wait = 20;
    for (const C_KeyContentPart& part : parseKeyContent(text)) {
        const std::string name = text::toUtf8(part.name);
        if (click && name == "WAIT") {
            wait = part.value ? readInteger(context, content, *part.value, "<Content> WAIT") : 0;
            if (wait < 0) report.problem(content, "<Content> WAIT: a negative wait counts as 0");
            continue;
        }
        // "DOWN:a,b" splits into DOWN with text a and a nameless b: b lands here with the comma
        // hint, because down is already set. In "b,DOWN:a" it comes first and gets the DOWN:b
        // suggestion.
        if (name != "DOWN" && name != "UP") {
            std::string message = "<Content>: the part \"" + name + "\" is not " +
                                  (click ? "DOWN:, UP: or WAIT:" : "DOWN: or UP:") + " and is passed over";
            // Before any text a part is likely a text without its name; after
            // one, the rest of a text that held a comma.
            if (!down && !up)
                message += " (did you mean DOWN:" + name + "?)";
            else
                message += "; a ',' ends a part: write {VKEY 188} to type a comma";
            report.problem(content, message);
            continue;
        }
        // Such a part does not set down or up, so a Click key with "DOWN:,UP:x" is also reported
        // below as lacking DOWN.
        if (!part.value) {
            report.problem(content, "<Content>: " + name + ": without a text is passed over");
            continue;
        }
        (name == "DOWN" ? down : up) = true;
        report.macroText(content, *part.value, "<Content> " + name + " text");
    }
    if (!click && !down && !up)
        report.problem(content, "<Content> has neither a DOWN: nor an UP: text" + createFails());
    if (click && (!down || !up))
        report.problem(content, std::string("<Content> of a Click key needs both DOWN: and UP: texts (") +
                                    (down ? "UP" : "DOWN") + ": is missing)" + createFails());
    return click ? wait : -1;
}

}  // namespace

int32_t checkButtonContent(const C_LoadContext& context, const CXmlNodeWrapper& content, const WString& text) {
    C_LoadReport* report = context.checkReport();
    return report ? checkParts(*report, content, text, false, context) : -1;
}

int32_t checkClickContent(const C_LoadContext& context, const CXmlNodeWrapper& content, const WString& text) {
    C_LoadReport* report = context.checkReport();
    return report ? checkParts(*report, content, text, true, context) : -1;
}

int32_t checkStringContent(const C_LoadContext& context, const CXmlNodeWrapper& content, const WString& text) {
    C_LoadReport* report = context.checkReport();
    if (!report) return -1;
    if (text.empty()) report->problem(content, "<Content> is empty" + createFails());
    report->macroText(content, text, "<Content>");
    return -1;
}
