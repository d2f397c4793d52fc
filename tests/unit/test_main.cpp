#include <gtest/gtest.h>

#if defined(_WIN32)
#include <objbase.h>
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
    // As the real host does: the XML reader needs a COM-ready thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
