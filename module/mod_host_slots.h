// For hosts written on this side of the boundary (the host tool, the tests):
// the slots the module never calls, filled with nothing.
#pragma once

#include "module/mod_host.h"

class C_ModHostSlots : public C_ModHost {
public:
    void slot0() override {}
    void slot3() override {}
    void slot4() override {}
    void slot5() override {}
    void slot6() override {}
    void slot7() override {}
    void slot8() override {}

protected:
    ~C_ModHostSlots() = default;
};
