#include "platform/rtl/TextIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

using velmora::rtl::TTextIndex;

// The index against a std::map through a long run of inserts, look-ups and erases over few
// distinct keys, so that probe chains wrap around the table, erased slots are refilled and the
// table grows several times while entries come and go.
TEST(TextIndex, FollowsAMapThroughInsertsAndErases) {
    TTextIndex<int> index;
    std::map<std::string, int> expected;
    std::mt19937 random(12345);
    for (int step = 0; step < 200000; ++step) {
        const std::string key = "K" + std::to_string(random() % 3000);
        switch (random() % 3) {
            case 0: index.Slot(key) = step; expected[key] = step; break;
            case 1: EXPECT_EQ(expected.erase(key) == 1, index.Erase(key)) << key; break;
            default: {
                const int* found = index.Find(key);
                const auto it = expected.find(key);
                ASSERT_EQ(it != expected.end(), found != nullptr) << key << " at step " << step;
                if (found) {
                    EXPECT_EQ(it->second, *found) << key;
                }
            }
        }
    }
    EXPECT_EQ(expected.size(), index.Size());
    size_t visited = 0;
    index.ForEach([&](std::string_view key, int value) {
        ++visited;
        EXPECT_EQ(expected.at(std::string(key)), value);
    });
    EXPECT_EQ(expected.size(), visited);
}

TEST(TextIndex, KeysAreItsOwnCopiesAndOutliveTheirTexts) {
    TTextIndex<int> index;
    {
        std::string key(200, 'a');
        index.Slot(key) = 1;
        key.assign(200, 'b');
        index.Slot(key) = 2;
    }
    ASSERT_NE(nullptr, index.Find(std::string(200, 'a')));
    EXPECT_EQ(1, *index.Find(std::string(200, 'a')));
    EXPECT_EQ(2, *index.Find(std::string(200, 'b')));
    // The empty text is a key like any other.
    EXPECT_EQ(nullptr, index.Find(""));
    index.Slot("") = 3;
    EXPECT_EQ(3, *index.Find(""));
    EXPECT_TRUE(index.Erase(""));
    EXPECT_EQ(nullptr, index.Find(""));
}

// Keys that churn through a small index: their copies are given back, and the keys that stay are
// still found whole after the blocks they stood in went.
TEST(TextIndex, ErasedKeysDoNotPileUpAndLiveKeysSurviveTheirCompaction) {
    TTextIndex<int> index;
    const std::string kept(100, 'k');
    index.Slot(kept) = 7;
    for (int i = 0; i < 20000; ++i) {
        const std::string key = std::string(100, 'x') + std::to_string(i);
        index.Slot(key) = i;
        ASSERT_TRUE(index.Erase(key));
    }
    EXPECT_EQ(1u, index.Size());
    // Two megabytes of keys went through; a few blocks of 64 KiB remain.
    EXPECT_LE(index.KeyBytesHeld(), 256u * 1024);
    ASSERT_NE(nullptr, index.Find(kept));
    EXPECT_EQ(7, *index.Find(kept));
    index.ForEach([&](std::string_view key, int) { EXPECT_EQ(kept, key); });
}

TEST(TextIndex, KeysOfWideCharactersAreCopiedWhole) {
    TTextIndex<int, char16_t> index;
    std::u16string key = u"5EED0800-0000-4000-8000-00000000000\u00E9";
    index.Slot(key) = 1;
    key.back() = u'1';
    index.Slot(key) = 2;
    ASSERT_NE(nullptr, index.Find(u"5EED0800-0000-4000-8000-00000000000\u00E9"));
    EXPECT_EQ(1, *index.Find(u"5EED0800-0000-4000-8000-00000000000\u00E9"));
    EXPECT_EQ(2, *index.Find(key));
    EXPECT_EQ(64 * 1024 * sizeof(char16_t), index.KeyBytesHeld());
    EXPECT_TRUE(index.Erase(key));
    EXPECT_EQ(nullptr, index.Find(key));
}

TEST(TextIndex, ClearEmptiesAndTheIndexIsUsableAgain) {
    TTextIndex<int> index;
    index.Reserve(1000);
    for (int i = 0; i < 1000; ++i) index.Slot(std::to_string(i)) = i;
    index.Clear();
    EXPECT_EQ(0u, index.Size());
    EXPECT_EQ(nullptr, index.Find("5"));
    EXPECT_FALSE(index.Erase("5"));
    index.Slot("5") = 50;
    EXPECT_EQ(50, *index.Find("5"));
}

}  // namespace
