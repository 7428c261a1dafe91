// The bounded cache behind fonts, text and sprites.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/sdl/LruCache.h"

namespace {

TEST(LruCache, EvictsTheLeastRecentlyUsedBeyondEitherBound) {
    engine::LruCache<std::string, int> cache(3, 100);
    cache.Insert("a", 1, 10);
    cache.Insert("b", 2, 10);
    cache.Insert("c", 3, 10);
    ASSERT_TRUE(cache.Find("a"));  // now "b" is the oldest
    cache.Insert("d", 4, 10);
    EXPECT_FALSE(cache.Find("b"));
    EXPECT_TRUE(cache.Find("a") && cache.Find("c") && cache.Find("d"));
    EXPECT_EQ(cache.Count(), 3u);

    cache.Insert("big", 5, 85);  // over the cost bound: the oldest go until it fits
    EXPECT_EQ(cache.Cost(), 95u);
    EXPECT_TRUE(cache.Find("big"));
    EXPECT_TRUE(cache.Find("d"));
    EXPECT_FALSE(cache.Find("a"));
    EXPECT_FALSE(cache.Find("c"));

    cache.Insert("huge", 6, 500);  // alone above the bound, yet kept for the caller
    ASSERT_TRUE(cache.Find("huge"));
    EXPECT_EQ(*cache.Find("huge"), 6);
    EXPECT_EQ(cache.Count(), 1u);

    cache.Insert("huge", 7, 1);  // replacing keeps one entry and its new cost
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(cache.Cost(), 1u);
    EXPECT_EQ(*cache.Find("huge"), 7);
}

}  // namespace
