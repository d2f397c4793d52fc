#include "pads/pad_loader.h"

#include <string>

#include "xml/xml_wrapper.h"
#include "pads/pad_keywords.h"

namespace {

const char* const kLoadDirPad = "C_Cfg::loadViewDirPad";
const char* const kLoadTwoWayPad = "C_Cfg::loadViewTwoWayPad";
const char* const kLoadPadKeySetting = "C_Cfg::loadPadKeySetting";

// The same for the readers that answer whether they succeeded.
bool refuse(const C_LoadContext& context, const CXmlNodeWrapper& element, const char* method,
            const std::string& message) {
    context.fail(element, method, message);
    return false;
}

std::string missing(const char16_t* name) { return "No '" + text::toUtf8(name) + "'"; }

// A required integer child; false (reported) when it is missing.
bool readRequired(const C_LoadContext& context, const CXmlNodeWrapper& element, const char* method,
                  const char16_t* name, int32_t& value) {
    CXmlNodeWrapper child = element.child(name);
    if (child.isNull()) return refuse(context, element, method, missing(name));
    value = text::wtoi(child.text());
    return true;
}

// An optional integer child; value keeps its default when it is missing.
void readOptional(const CXmlNodeWrapper& element, const char16_t* name, int32_t& value) {
    CXmlNodeWrapper child = element.child(name);
    if (!child.isNull()) value = text::wtoi(child.text());
}

bool readSignalType(const C_LoadContext& context, const CXmlNodeWrapper& element, const char* method,
                    int32_t& signalType) {
    CXmlNodeWrapper child = element.child(u"SignalType");
    if (child.isNull()) return refuse(context, element, method, "No 'SignalType'");
    const C_Keyword* kind = kPadSignalTypes.find(child.text());
    if (!kind) return refuse(context, child, method, "Un-Support 'SignalType'");
    signalType = kind->value;
    return true;
}

bool readOrigin(const C_LoadContext& context, const CXmlNodeWrapper& element, const char* method, int32_t& x,
                int32_t& y) {
    CXmlNodeWrapper child = element.child(u"Origin");
    if (child.isNull()) return refuse(context, element, method, "No 'Origin'");
    if (parseOrigin(child.text(), x, y) != 0) return refuse(context, child, method, "Invalid 'Origin'");
    return true;
}

int32_t readPadKeys(const CXmlNodeWrapper& element, const char* method, const C_LoadContext& context, C_PadKeys& keys) {
    CXmlNodeWrapper setting = element.child(u"KeySetting");
    if (setting.isNull()) return context.fail(element, method, "No 'KeySetting'");
    return loadPadKeySetting(setting, context, keys);
}

int32_t loadDirPad(const CXmlNodeWrapper& element, const C_LoadContext& context, C_CfgDirPad& pad) {
    CXmlNodeWrapper type = element.child(u"Type");
    if (type.isNull()) return context.fail(element, kLoadDirPad, "No 'Type'");
    // Any other shape makes an entry without geometry and keys, which does nothing.
    const C_Keyword* shape = kDirPadShapes.find(type.text());
    if (!shape) return 0;
    const bool circle = shape->value == DIR_PAD_CIRCLE, square = shape->value == DIR_PAD_SQUARE;

    int32_t signalType = PAD_SIGNAL_DIGITAL, originX = 0, originY = 0;
    if (!readSignalType(context, element, kLoadDirPad, signalType) ||
        !readOrigin(context, element, kLoadDirPad, originX, originY))
        return -1;
    if (square) {
        int32_t w1 = 0, w2 = 0, w3 = 0, h1 = 0, h2 = 0, h3 = 0, xMargin = 0, yMargin = 0;
        if (!readRequired(context, element, kLoadDirPad, u"Width1", w1) ||
            !readRequired(context, element, kLoadDirPad, u"Width2", w2) ||
            !readRequired(context, element, kLoadDirPad, u"Width3", w3) ||
            !readRequired(context, element, kLoadDirPad, u"Height1", h1) ||
            !readRequired(context, element, kLoadDirPad, u"Height2", h2) ||
            !readRequired(context, element, kLoadDirPad, u"Height3", h3))
            return -1;
        readOptional(element, u"XMargin", xMargin);
        readOptional(element, u"YMargin", yMargin);
        pad.ctrl = std::make_unique<C_PadDirCtrlSquare>(signalType, originX, originY, w1, w2, w3, h1, h2, h3, xMargin,
                                                        yMargin);
    } else {
        int32_t inRadius = 0, outRadius = 0, highBound = 0;
        if (!readRequired(context, element, kLoadDirPad, u"InRadius", inRadius) ||
            !readRequired(context, element, kLoadDirPad, u"OutRadius", outRadius))
            return -1;
        readOptional(element, u"HighBound", highBound);
        if (circle)
            pad.ctrl =
                std::make_unique<C_PadDirCtrlCircle>(signalType, originX, originY, inRadius, outRadius, highBound);
        else
            pad.ctrl = std::make_unique<C_PadDirCtrlFourWayCircle>(signalType, originX, originY, inRadius, outRadius,
                                                                   highBound);
    }
    return readPadKeys(element, kLoadDirPad, context, pad);
}

int32_t loadTwoWayPad(const CXmlNodeWrapper& element, const C_LoadContext& context, C_CfgTwoWayPad& pad) {
    CXmlNodeWrapper type = element.child(u"Type");
    if (type.isNull()) return context.fail(element, kLoadTwoWayPad, "No 'Type'");
    int32_t signalType = PAD_SIGNAL_DIGITAL, originX = 0, originY = 0;
    int32_t width = 0, height = 0, midOffset = 0, midLength = 0, highBound = 0;
    if (!readSignalType(context, element, kLoadTwoWayPad, signalType) ||
        !readOrigin(context, element, kLoadTwoWayPad, originX, originY) ||
        !readRequired(context, element, kLoadTwoWayPad, u"Width", width) ||
        !readRequired(context, element, kLoadTwoWayPad, u"Height", height) ||
        !readRequired(context, element, kLoadTwoWayPad, u"MidOffset", midOffset) ||
        !readRequired(context, element, kLoadTwoWayPad, u"MidLength", midLength))
        return -1;
    readOptional(element, u"HighBound", highBound);
    // The Type keyword is compared only once the values are read.
    const C_Keyword* shape = kTwoWayPadShapes.find(type.text());
    if (shape && shape->value == TWO_WAY_PAD_VERTICAL)
        pad.ctrl = std::make_unique<C_PadTwoWayCtrlVertical>(signalType, originX, originY, width, height, midOffset,
                                                             midLength, highBound);
    else if (shape && shape->value == TWO_WAY_PAD_HORIZONTAL)
        pad.ctrl = std::make_unique<C_PadTwoWayCtrlHorizon>(signalType, originX, originY, width, height, midOffset,
                                                            midLength, highBound);
    else
        return context.fail(type, kLoadTwoWayPad, "Un-Support 'Type'");
    return readPadKeys(element, kLoadTwoWayPad, context, pad);
}

}  // namespace

const C_ElementSchema kPadKeySettingElement{{}, {{u"DirU"}, {u"DirD"}, {u"DirL"}, {u"DirR"}}};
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

int32_t parseOrigin(const WString& text, int32_t& x, int32_t& y) {
    WString pieces[2];
    size_t found = 0, start = 0;
    while (found < 2 && start <= text.size()) {
        size_t comma = text.find(u',', start);
        if (comma == WString::npos) comma = text.size();
        if (comma > start) pieces[found++] = text.substr(start, comma - start);
        start = comma + 1;
    }
    if (found < 2) return -1;
    x = text::wtoi(pieces[0]);
    y = text::wtoi(pieces[1]);
    return 0;
}

int32_t loadPadKeySetting(const CXmlNodeWrapper& keySetting, const C_LoadContext& context, C_PadKeys& keys) {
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
    for (const auto& s : kSlots) {
        CXmlNodeWrapper child = keySetting.child(s.name);
        if (child.isNull()) continue;
        C_CfgKey* key = context.findKey(child.text());
        if (!key) return context.fail(child, kLoadPadKeySetting, s.notFound);
        keys.*s.slot = key;
    }
    return 0;
}

int32_t loadDirPads(const CXmlNodeWrapper& viewElement, const C_LoadContext& context,
                    std::vector<std::unique_ptr<C_CfgDirPad>>& dirPads) {
    CXmlNodeListWrapper elements = viewElement.children(u"DirPad");
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        auto pad = std::make_unique<C_CfgDirPad>();
        pad->place = i;
        if (loadDirPad(elements.item(i), context, *pad) != 0) {
            failed = true;
            if (!context.checkReport()) return -1;
            continue;
        }
        dirPads.push_back(std::move(pad));
    }
    return failed ? -1 : 0;
}

int32_t loadTwoWayPads(const CXmlNodeWrapper& viewElement, const C_LoadContext& context,
                       std::vector<std::unique_ptr<C_CfgTwoWayPad>>& twoWayPads) {
    CXmlNodeListWrapper elements = viewElement.children(u"TwoWayPad");
    bool failed = false;
    for (int32_t i = 0; i < elements.count(); ++i) {
        auto pad = std::make_unique<C_CfgTwoWayPad>();
        pad->place = i;
        if (loadTwoWayPad(elements.item(i), context, *pad) != 0) {
            failed = true;
            if (!context.checkReport()) return -1;
            continue;
        }
        twoWayPads.push_back(std::move(pad));
    }
    return failed ? -1 : 0;
}
