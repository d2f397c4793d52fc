/*
 * Turns the DirPad and TwoWayPad elements of a View into pad entries with a geometry and borrowed
 * key pointers. loadDirPads and loadTwoWayPads both run loadPads, which makes an entry per
 * element, has loadDirPad or loadTwoWayPad fill it and keeps it when the answer is 0. Those two
 * read the type, signal, origin and sizes, build the matching ctrl and finish with the KeySetting.
 * A C_ReadOn lets a check read on past a failed step, so code after such a step must cope with
 * values that were not filled in.
 */
#include "pads/pad_loader.h"

#include <string>

#include "xml/load_check.h"
#include "xml/xml_wrapper.h"
#include "pads/pad_keywords.h"

namespace {

// Method names handed to context.fail with a message. Helpers used by both pad loaders take the
// name as a parameter, so that a failure is put down to the loader that was running.
const char* const kLoadDirPad = "C_Cfg::loadViewDirPad";
const char* const kLoadTwoWayPad = "C_Cfg::loadViewTwoWayPad";
const char* const kLoadPadKeySetting = "C_Cfg::loadPadKeySetting";

// The same for the readers that answer whether they succeeded.
bool refuse(const C_LoadContext& context, const CXmlNodeWrapper& element, const char* method,
            const std::string& message) {
    context.fail(element, method, message);
    return false;
}

// A child the pad cannot do without; false (reported) when it is missing.
bool needChild(const C_LoadContext& context, const CXmlNodeWrapper& element, const char* method,
               const char16_t* name, CXmlNodeWrapper& child) {
    child = requireChild(context, element, name, method);
    return !child.isNull();
}

// Writes signalType only on success; after a failure the caller's PAD_SIGNAL_DIGITAL stands if the
// reading goes on.
bool readSignalType(const C_LoadContext& context, const CXmlNodeWrapper& element, const char* method,
                    int32_t& signalType) {
    CXmlNodeWrapper child;
    if (!needChild(context, element, method, u"SignalType", child)) return false;
    const C_Keyword* kind =
        readKeyword(context, child, child.text(), kPadSignalTypes, "<SignalType>", "a signal type", kFileFails);
    if (!kind) return refuse(context, child, method, "Un-Support 'SignalType'");
    signalType = kind->value;
    return true;
}

bool readOrigin(const C_LoadContext& context, const CXmlNodeWrapper& element, const char* method, int32_t& x,
                int32_t& y) {
    CXmlNodeWrapper child;
    if (!needChild(context, element, method, u"Origin", child)) return false;
    // loadOrigin answers 0 for success, which becomes the true that C_ReadOn::next expects.
    return loadOrigin(child, context, method, x, y) == 0;
}

// The KeySetting element itself is required, though it may be empty: the four children in it are
// optional.
int32_t readPadKeys(const CXmlNodeWrapper& element, const char* method, const C_LoadContext& context, C_PadKeys& keys) {
    CXmlNodeWrapper setting;
    if (!needChild(context, element, method, u"KeySetting", setting)) return -1;
    return loadPadKeySetting(setting, context, keys);
}

int32_t loadDirPad(const CXmlNodeWrapper& element, const C_LoadContext& context, C_CfgDirPad& pad) {
    CXmlNodeWrapper type;
    // A missing Type ends this pad at once, even in a check, because the shape decides which sizes
    // have to be there.
    if (!needChild(context, element, kLoadDirPad, u"Type", type)) return -1;
    // Any other shape makes an entry without geometry and keys, which does nothing.
    const C_Keyword* shape =
        readKeyword(context, type, type.text(), kDirPadShapes, "<Type>", "a pad shape", ": the pad does nothing");
    // The 0 counts as loaded, so loadPads still appends the entry. Its ctrl stays null, which
    // resetPad tests for, and its keys stay null as well.
    if (!shape) return 0;
    const bool circle = shape->value == DIR_PAD_CIRCLE, square = shape->value == DIR_PAD_SQUARE;

    C_ReadOn reads(context);
    int32_t signalType = PAD_SIGNAL_DIGITAL, originX = 0, originY = 0;
    if (!reads.next(readSignalType(context, element, kLoadDirPad, signalType)) ||
        !reads.next(readOrigin(context, element, kLoadDirPad, originX, originY)))
        return -1;
    if (square) {
        int32_t w1 = 0, w2 = 0, w3 = 0, h1 = 0, h2 = 0, h3 = 0, xMargin = 0, yMargin = 0;
        // Widths run left to right and heights top to bottom. The constructor sums them into
        // bounds: widths 30, 20 and 30 give x1 = 30, x2 = 50 and x3 = 80.
        const struct {
            const char16_t* name;
            int32_t* value;
        } sizes[] = {{u"Width1", &w1},  {u"Width2", &w2},  {u"Width3", &w3},
                     {u"Height1", &h1}, {u"Height2", &h2}, {u"Height3", &h3}};
        for (const auto& size : sizes)
            if (!reads.next(readRequiredInteger(context, element, size.name, kLoadDirPad, *size.value))) return -1;
        // The margins do not decide whether the pad loads, as their results are not looked at.
        // With XMargin 10 and Width1 30, full deflection to the left is reached 10 units from the
        // edge: 127 * (30 - 10) / (30 - 10) = 127. With 0 it is reached at the edge itself.
        readIntegerChild(context, element, u"XMargin", xMargin);
        readIntegerChild(context, element, u"YMargin", yMargin);
        pad.ctrl = std::make_unique<C_PadDirCtrlSquare>(signalType, originX, originY, w1, w2, w3, h1, h2, h3, xMargin,
                                                        yMargin);
    } else {
        int32_t inRadius = 0, outRadius = 0, highBound = 0;
        if (!reads.next(readRequiredInteger(context, element, u"InRadius", kLoadDirPad, inRadius)) ||
            !reads.next(readRequiredInteger(context, element, u"OutRadius", kLoadDirPad, outRadius)))
            return -1;
        // Read for both circles, although the four-way one stores it without using it, its
        // deflections being 0.
        readIntegerChild(context, element, u"HighBound", highBound);
        if (circle)
            pad.ctrl =
                std::make_unique<C_PadDirCtrlCircle>(signalType, originX, originY, inRadius, outRadius, highBound);
        else
            pad.ctrl = std::make_unique<C_PadDirCtrlFourWayCircle>(signalType, originX, originY, inRadius, outRadius,
                                                                   highBound);
    }
    // The pad is passed as its C_PadKeys base. A failure here refuses the whole pad, and loadPads
    // then destroys it along with the ctrl just built.
    reads.next(readPadKeys(element, kLoadDirPad, context, pad) == 0);
    return reads.result();
}

int32_t loadTwoWayPad(const CXmlNodeWrapper& element, const C_LoadContext& context, C_CfgTwoWayPad& pad) {
    C_ReadOn reads(context);
    CXmlNodeWrapper type;
    // Unlike in loadDirPad, a missing Type goes through reads, since the values below are the same
    // for both shapes and can be read without knowing which one it is.
    if (!reads.next(needChild(context, element, kLoadTwoWayPad, u"Type", type))) return -1;
    int32_t signalType = PAD_SIGNAL_DIGITAL, originX = 0, originY = 0;
    int32_t width = 0, height = 0, midOffset = 0, midLength = 0, highBound = 0;
    if (!reads.next(readSignalType(context, element, kLoadTwoWayPad, signalType)) ||
        !reads.next(readOrigin(context, element, kLoadTwoWayPad, originX, originY)) ||
        !reads.next(readRequiredInteger(context, element, u"Width", kLoadTwoWayPad, width)) ||
        !reads.next(readRequiredInteger(context, element, u"Height", kLoadTwoWayPad, height)) ||
        !reads.next(readRequiredInteger(context, element, u"MidOffset", kLoadTwoWayPad, midOffset)) ||
        !reads.next(readRequiredInteger(context, element, u"MidLength", kLoadTwoWayPad, midLength)))
        return -1;
    readIntegerChild(context, element, u"HighBound", highBound);
    // The Type keyword is compared only once the values are read.
    if (!type.isNull()) {
        // An unknown Type refuses the pad, where loadDirPad accepts it, because a C_CfgTwoWayPad
        // must have its ctrl.
        const C_Keyword* shape = readKeyword(context, type, type.text(), kTwoWayPadShapes, "<Type>",
                                             "a two-way pad shape", kFileFails);
        if (shape && shape->value == TWO_WAY_PAD_VERTICAL)
            pad.ctrl = std::make_unique<C_PadTwoWayCtrlVertical>(signalType, originX, originY, width, height,
                                                                 midOffset, midLength, highBound);
        else if (shape && shape->value == TWO_WAY_PAD_HORIZONTAL)
            pad.ctrl = std::make_unique<C_PadTwoWayCtrlHorizon>(signalType, originX, originY, width, height,
                                                                midOffset, midLength, highBound);
        else if (!reads.next(refuse(context, type, kLoadTwoWayPad, "Un-Support 'Type'")))
            return -1;
    }
    reads.next(readPadKeys(element, kLoadTwoWayPad, context, pad) == 0);
    return reads.result();
}

// A pad that loaded: a check learns where it is, for what it says of the
// pad later.
template <class Pad>
void noteLoaded(const C_LoadContext& context, const CXmlNodeWrapper& element, const Pad& pad) {
    // The report is given the address of the pad itself. That address stays good when the
    // unique_ptr moves into the vector, because the pad on the heap does not move.
    if (C_LoadReport* report = context.checkReport()) report->loaded(element, &pad);
}

}  // namespace

const C_ElementSchema kPadKeySettingElement{{}, {{u"DirU"}, {u"DirD"}, {u"DirL"}, {u"DirR"}}};
// The sizes of the circles and of the square stand in one list, so the schema does not tell which
// shape needs which; loadDirPad does that.
const C_ElementSchema kDirPadElement{{},
                                     {{u"Type"},
                                      {u"SignalType"},
                                      {u"Origin"},
                                      {u"InRadius"},
                                      {u"OutRadius"},
                                      {u"HighBound"},
                                      {u"Width1"},
                                      {u"Width2"},
                                      {u"Width3"},
                                      {u"Height1"},
                                      {u"Height2"},
                                      {u"Height3"},
                                      {u"XMargin"},
                                      {u"YMargin"},
                                      {u"KeySetting", &kPadKeySettingElement}}};
const C_ElementSchema kTwoWayPadElement{{},
                                        {{u"Type"},
                                         {u"SignalType"},
                                         {u"Origin"},
                                         {u"Width"},
                                         {u"Height"},
                                         {u"MidOffset"},
                                         {u"MidLength"},
                                         {u"HighBound"},
                                         {u"KeySetting", &kPadKeySettingElement}}};

namespace {

// The first two non-empty pieces of "x,y" between commas; how many there are.
size_t splitOrigin(const WString& text, WString (&pieces)[2]) {
    // "7,,9" gives "7" from the comma at 1, skips the empty piece at 2 and takes "9" up to the
    // end. start is then text.size() + 1, which would end the loop even with fewer than two
    // pieces.
    size_t found = 0, start = 0;
    while (found < 2 && start <= text.size()) {
        size_t comma = text.find(u',', start);
        if (comma == WString::npos) comma = text.size();
        if (comma > start) pieces[found++] = text.substr(start, comma - start);
        start = comma + 1;
    }
    return found;
}

}  // namespace

// Reads the text without a context, so nothing is reported; x and y are written once both pieces
// are known to exist.
int32_t parseOrigin(const WString& text, int32_t& x, int32_t& y) {
    WString pieces[2];
    if (splitOrigin(text, pieces) < 2) return -1;
    x = text::wtoi(pieces[0]);
    y = text::wtoi(pieces[1]);
    return 0;
}

int32_t loadOrigin(const CXmlNodeWrapper& origin, const C_LoadContext& context, const char* method, int32_t& x,
                   int32_t& y) {
    // Splits the text itself instead of calling parseOrigin, because readInteger needs the element
    // and the context to report a piece that is not a number.
    const WString text = origin.text();
    WString pieces[2];
    if (splitOrigin(text, pieces) < 2) {
        reportProblem(context, origin,
                      "<Origin> \"" + text::toUtf8(text) + "\" needs two numbers, x,y: Invalid 'Origin'" + kFileFails);
        return context.fail(origin, method, "Invalid 'Origin'");
    }
    // Such a piece does not refuse the pad: the values are taken as readInteger gives them and the
    // answer is still 0.
    x = readInteger(context, origin, pieces[0], "<Origin> x");
    y = readInteger(context, origin, pieces[1], "<Origin> y");
    return 0;
}

int32_t loadPadKeySetting(const CXmlNodeWrapper& keySetting, const C_LoadContext& context, C_PadKeys& keys) {
    // One row per direction: the child's name, the member it fills and the message for a name
    // without a key.
    static const struct {
        const char16_t* name;
        C_CfgKey* C_PadKeys::*slot;
        const char* notFound;
    } kSlots[] = {
        {u"DirU", &C_PadKeys::dirU, "Not-Found 'DirU'"},
        {u"DirD", &C_PadKeys::dirD, "Not-Found 'DirD'"},
        {u"DirL", &C_PadKeys::dirL, "Not-Found 'DirL'"},
        {u"DirR", &C_PadKeys::dirR, "Not-Found 'DirR'"},
    };
    C_ReadOn reads(context);
    for (const auto& s : kSlots) {
        CXmlNodeWrapper child = keySetting.child(s.name);
        // An absent child leaves the member null, and updatePadKeys passes over that direction.
        if (child.isNull()) continue;
        const WString name = readName(context, child, {}, "key name");
        // The name is resolved now and the pointer kept, so the key has to be known to the context
        // before the pad is read, and has to outlive the pad.
        C_CfgKey* key = context.findKey(name);
        if (!key) {
            if (C_LoadReport* report = context.checkReport())
                report->unresolved(child, "<" + text::toUtf8(s.name) + ">", name, u"Key", "key", kFileFails);
            // When reads goes on, the member stays null and the remaining directions are still
            // looked up, so one pass can report several wrong names.
            if (!reads.next(context.fail(child, kLoadPadKeySetting, s.notFound) == 0)) return -1;
            continue;
        }
        keys.*s.slot = key;
    }
    return reads.result();
}

namespace {

// The view's pads of one kind, in file order. A check reads
// past a pad it refuses to the next; the module's own load stops there.
template <class Pad>
int32_t loadPads(const CXmlNodeWrapper& viewElement, std::u16string_view kind, const C_LoadContext& context,
                 int32_t (*loadOne)(const CXmlNodeWrapper&, const C_LoadContext&, Pad&),
                 std::vector<std::unique_ptr<Pad>>& pads) {
    CXmlNodeListWrapper elements = viewElement.children(kind);
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        auto pad = std::make_unique<Pad>();
        if (loadOne(elements.item(i), context, *pad) != 0) {
            failed = true;
            // Pads appended before the failure stay in the vector; a caller that gets -1 may hold
            // a partly filled list.
            if (!context.checkReport()) return -1;
            continue;
        }
        // Must come before the move below, after which pad is null and could not be dereferenced.
        noteLoaded(context, elements.item(i), *pad);
        pads.push_back(std::move(pad));
    }
    // Reached with failed set only in a check, where the good pads have been appended but the View
    // still counts as refused.
    return failed ? -1 : 0;
}

}  // namespace

int32_t loadDirPads(const CXmlNodeWrapper& viewElement, const C_LoadContext& context,
                    std::vector<std::unique_ptr<C_CfgDirPad>>& dirPads) {
    return loadPads(viewElement, u"DirPad", context, &loadDirPad, dirPads);
}

int32_t loadTwoWayPads(const CXmlNodeWrapper& viewElement, const C_LoadContext& context,
                       std::vector<std::unique_ptr<C_CfgTwoWayPad>>& twoWayPads) {
    // The loader function and the vector must name the same pad type, or the template argument
    // cannot be deduced.
    return loadPads(viewElement, u"TwoWayPad", context, &loadTwoWayPad, twoWayPads);
}
