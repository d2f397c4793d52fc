// How a pad follows one finger among the points of a touch call; shared by
// the direction pads and the two-way pads.
#pragma once

#include <cstdint>

#include "pads/pad_dir_ctrl.h"
#include "pads/touch_point.h"

constexpr uint8_t TOUCH_PHASE_ENDED = 3;

// dir and ownerId are the pad's; evaluate(point) takes a point as the pad's
// new state and answers whether it changed; codeOf(point) is the point's
// direction code on the pad. Answers whether the pad's state changed.
//  - An idle pad captures the first point that changes its state, that is the
//    first point on the pad (dead zone included) that has not ended.
//  - A following pad evaluates its owner's point; an ending point or one off
//    the pad makes it idle.
//  - Without its owner's point it hands over to the first other finger on it;
//    with none, it keeps its direction and its owner.
template <class Evaluate, class CodeOf>
bool followTouches(int32_t dir, int32_t& ownerId, uint8_t count, const TouchPoint* points, Evaluate evaluate,
                   CodeOf codeOf) {
    if (dir == DIR_NONE) {
        ownerId = 0;
        for (uint8_t i = 0; i < count; ++i) {
            if (evaluate(points[i])) {
                ownerId = points[i].id;
                return true;
            }
        }
        return false;
    }
    for (uint8_t i = 0; i < count; ++i)
        if (points[i].id == ownerId) return evaluate(points[i]);
    for (uint8_t i = 0; i < count; ++i) {
        const TouchPoint& p = points[i];
        if (p.phase != TOUCH_PHASE_ENDED && codeOf(p) != DIR_NONE) {
            ownerId = p.id;
            return evaluate(p);
        }
    }
    return false;
}
