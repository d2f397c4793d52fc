#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "xml/load_context.h"

namespace {

struct Named {
    WString name;
    int order;
};

// Names that share long beginnings and differ in length or in one unit far
// in, across several growths of the index.
TEST(NameIndexTest, FindsEachNameAndTheFirstRecordOfANameStays) {
    C_NameIndex<Named> index;
    EXPECT_EQ(findByName(index, u"none"), nullptr);
    const int count = 5000;
    auto nameOf = [](int i) { return u"a long shared beginning " + text::fromUtf8(std::to_string(i)); };
    for (int i = 0; i < count; ++i) EXPECT_TRUE(addByName(index, std::make_unique<Named>(Named{nameOf(i), i})));
    EXPECT_FALSE(addByName(index, std::make_unique<Named>(Named{nameOf(7), -1})));
    EXPECT_TRUE(addByName(index, std::make_unique<Named>(Named{u"", count})));
    EXPECT_EQ(index.size(), static_cast<size_t>(count + 1));
    for (int i = 0; i < count; ++i) {
        const Named* found = findByName(index, nameOf(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->order, i);
    }
    EXPECT_EQ(findByName(index, u"")->order, count);
    EXPECT_EQ(findByName(index, u"a long shared beginning "), nullptr);
    EXPECT_EQ(findByName(index, nameOf(count)), nullptr);
    EXPECT_EQ(findByName(index, u"A long shared beginning 1"), nullptr);
    index.clear();
    EXPECT_EQ(findByName(index, nameOf(1)), nullptr);
    EXPECT_EQ(index.size(), 0u);
}

}  // namespace
