// The macro language's page lists what the interpreter knows: every key name
// with its key, every key-state word, every command word.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "keys/key_tables.h"

namespace {

// Returns an empty string if the page cannot be opened, which is why the first test asserts that
// there is text before it looks for rows.
std::string macrosPage() {
    std::ifstream in(INPUTMAP_DOCS_DIR "/macros.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pads to two upper-case digits, so 5 becomes 0x05; the search is for exact text, so the page must
// write its keys the same way.
std::string hexByte(uint8_t vk) {
    char out[8];
    std::snprintf(out, sizeof out, "0x%02X", vk);
    return out;
}

TEST(DocsTest, EveryKeyNameIsInTheTableWithItsKey) {
    const std::string page = macrosPage();
    ASSERT_FALSE(page.empty());
    for (size_t i = 0; i < kKeyNameCount; ++i) {
        const KeyNameEntry& entry = kKeyNames[i];
        // An entry whose key is 0 has no fixed key, and its row must say "character" instead of a
        // hex byte.
        const std::string key = entry.vk ? hexByte(entry.vk) : std::string("character");
        const std::string row = "| `{" + std::string(entry.name) + "}` | " + key + " |";
        EXPECT_NE(page.find(row), std::string::npos) << row;
    }
}

TEST(DocsTest, EveryKeyStateWordIsInTheTableWithItsKey) {
    const std::string page = macrosPage();
    for (size_t i = 0; i < kKeyStateWordCount; ++i) {
        const std::string word(kKeyStateWords[i].word);
        // One row covers both the DN and the UP form of a word, in that order.
        const std::string row =
            "| `{" + word + "DN}` `{" + word + "UP}` | " + hexByte(kKeyStateWords[i].vk) + " |";
        EXPECT_NE(page.find(row), std::string::npos) << row;
    }
}

TEST(DocsTest, EveryCommandWordIsDescribed) {
    const std::string page = macrosPage();
    for (size_t i = 0; i < kBraceCommandCount; ++i) {
        const std::string word(kBraceCommands[i].word);
        // The closing brace is left out of the search, so a command written with something after
        // its word matches too.
        EXPECT_NE(page.find("`{" + word), std::string::npos) << word;
    }
}

}  // namespace
