/*
 * Turns touch points inside a rectangle into pointer moves, clicks and drags of the left button,
 * and reads that rectangle from a view's MousePad element. The loader fills a pad and hands it to
 * the view; touch() then takes one point per call and keeps the last position, the start of the
 * touch and the button flag in state between calls. A drag that touch() starts ends either at the
 * touch's end or through release(), which runs when a point lies outside the rectangle.
 */
#include "views/mouse_pad.h"

#include <cstdlib>

#include "xml/load_check.h"
#include "xml/xml_wrapper.h"
#include "views/cfg_view.h"
#include "views/view_loader.h"
#include "pads/pad_loader.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kPhaseBegan = 0, kPhaseMoved = 1, kPhaseEnded = 3;

void leftButton(uint32_t flag) { platform::input().mouseEvent(flag, 0, 0); }

}  // namespace

void C_CfgMousePad::touch(const TouchPoint& point) {
    C_MouseState& s = *state;
    // Inside on the handset's own coordinates, before any turn.
    const int64_t x = point.x, y = point.y;
    // The sums are 64-bit so that a large origin plus size cannot overflow. Origin 100 with width
    // 50 takes x from 100 to 149; a width of 0 takes nothing.
    const bool inside = originX <= x && x <= static_cast<int64_t>(originX) + width - 1 && originY <= y &&
                        y <= static_cast<int64_t>(originY) + height - 1;
    if (!inside) {
        // The last position is kept: a touch that comes back moves on from it.
        release();
        return;
    }
    const int32_t px = rotate ? point.y : point.x;
    // With rotate, the point (30, 40) is used as (40, -30).
    const int32_t py = rotate ? static_cast<int16_t>(-point.x) : point.y;

    if (point.phase == kPhaseEnded) {
        // A held button means a drag, so its end only lets go. Otherwise the touch must pass both
        // tap limits: with the defaults, a move from (100, 100) to (105, 108) counts 13 and
        // clicks, one to (108, 108) counts 16 and does not.
        if (s.leftDown) {
            leftButton(platform::MOUSE_LEFTUP);
        } else if (point.time - s.startTime < s.tapMaxTime &&
                   std::abs(s.startX - px) + std::abs(s.startY - py) < s.tapMaxDistance) {
            leftButton(platform::MOUSE_LEFTDOWN);
            // A negative time would be an endless wait.
            platform::clock().sleep(clickTime > 0 ? static_cast<uint32_t>(clickTime) : 0);
            leftButton(platform::MOUSE_LEFTUP);
        }
        s.leftDown = false;
        // Forgetting the position keeps the next touch from moving the pointer by the gap between
        // the two touches.
        s.lastX = s.lastY = NO_POSITION;
        return;
    }
    if (point.phase == kPhaseBegan) {
        s.startTime = point.time;
        s.startX = px;
        s.startY = py;
    }
    // The first point after a forgotten position becomes its own predecessor, so its move is 0, 0.
    if (s.lastX == NO_POSITION || s.lastY == NO_POSITION) {
        s.lastX = px;
        s.lastY = py;
    }
    const int32_t dx = px - s.lastX, dy = py - s.lastY;
    s.lastX = px;
    s.lastY = py;
    // The button goes down before the move below is sent, so that this move already belongs to the
    // drag; leftDown keeps later points from pressing again.
    if (point.phase == kPhaseMoved && point.tapCount > 1 && !s.leftDown) {
        leftButton(platform::MOUSE_LEFTDOWN);
        s.leftDown = true;
    }
    platform::input().mouseEvent(platform::MOUSE_MOVE, dx, dy);
}

void C_CfgMousePad::release() {
    // Without a held button this does nothing, so touch() can call it for every point outside.
    if (!state->leftDown) return;
    state->leftDown = false;
    leftButton(platform::MOUSE_LEFTUP);
}

const C_ElementSchema kMousePadElement{{}, {{u"ClickTime"}, {u"Rotate"}, {u"Origin"}, {u"Width"}, {u"Height"}}};

// Without a MousePad element it returns 0 and leaves view.mousePad as it was; when the origin
// fails to load, the half-read pad is dropped.
int32_t loadViewMousePad(const CXmlNodeWrapper& viewElement, const C_LoadContext& context, C_CfgView& view) {
    CXmlNodeWrapper element = viewElement.child(u"MousePad");
    if (element.isNull()) return 0;
    auto pad = std::make_unique<C_CfgMousePad>();
    C_LoadReport* report = context.checkReport();
    readIntegerChild(context, element, u"ClickTime", pad->clickTime);
    // A tap holds the button down on the host's own thread: a long one
    // stalls every call behind it.
    if (report && pad->clickTime >= 60000)
        report->problem(element.child(u"ClickTime"), "<ClickTime> of " + report->groupedNumber(pad->clickTime) +
                                                         " ms holds up the host's thread at every tap for about " +
                                                         report->groupedNumber(pad->clickTime / 60000) + " minutes");
    int32_t rotate = 0;
    readIntegerChild(context, element, u"Rotate", rotate);
    pad->rotate = rotate != 0;
    readIntegerChild(context, element, u"Width", pad->width);
    readIntegerChild(context, element, u"Height", pad->height);
    CXmlNodeWrapper origin = element.child(u"Origin");
    if (!origin.isNull() && loadOrigin(origin, context, "C_Cfg::loadViewMousePad", pad->originX, pad->originY) != 0)
        return -1;
    // The address stays valid after the move below, which passes on ownership and leaves the
    // object in place.
    if (report) report->loaded(element, pad.get());  // where the check finds it again
    view.mousePad = std::move(pad);
    return 0;
}
