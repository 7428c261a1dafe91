// UTF-8 checking: well-formed text passes unchanged, and each maximal ill-formed part becomes one U+FFFD.
#include <gtest/gtest.h>

#include "platform/base/Utf8.h"

namespace {

TEST(Utf8, WellFormedTextIsKept) {
    for (const std::string text : {"", "plain", "é ü ß", "日本語", "🥁", "\x7f", "\xef\xbf\xbd"}) {
        EXPECT_TRUE(engine::IsValidUtf8(text)) << text;
        EXPECT_EQ(engine::ValidUtf8(text), text);
    }
}

TEST(Utf8, EachMaximalIllFormedPartBecomesOneReplacement) {
    const std::string r = "\xef\xbf\xbd";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"\xff", r},                                // never a lead byte
        {"\x80", r},                                // stray continuation
        {"\xe2\x82", r},                            // cut short, at the end
        {"\xe2\x82x", r + "x"},                     // cut short, before another character
        {"\xf0\x9f\xa5", r},                        // a four-byte sequence cut short
        {"\xc0\xaf", r + r},                        // overlong: the lead byte is already ill-formed
        {"\xe0\x80\xaf", r + r + r},                // overlong three-byte form
        {"\xed\xa0\x80", r + r + r},                // a surrogate
        {"\xf4\x90\x80\x80", r + r + r + r},        // above U+10FFFF
        {"a\xffz\xc3\xa9", "a" + r + "z\xc3\xa9"},  // good text around a bad byte stays
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(engine::IsValidUtf8(c.in));
        EXPECT_EQ(engine::ValidUtf8(c.in), c.out);
        EXPECT_TRUE(engine::IsValidUtf8(engine::ValidUtf8(c.in)));
    }
}

}  // namespace
