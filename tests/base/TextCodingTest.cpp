// Base64 both ways (the RFC 4648 test vectors, and only the canonical form decoding) and UTF-8 to UTF-16
// with ill-formed parts replaced one U+FFFD per maximal subpart.
#include <gtest/gtest.h>

#include <random>

#include "platform/base/Base64.h"
#include "platform/base/Utf16.h"

namespace {

// Bytes from 0x80 up are negative where char is signed; the conversion to an unsigned byte brings
// them back, so "\xFB" becomes 0xFB.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    // The last pair reaches the end of the alphabet: FB FF splits into the six-bit values 62, 63
    // and 60, which are "+", "/" and "8", with one "=" to fill the group.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"},
                                                           {"\xFB\xFF", "+/8="}};
    for (auto [plain, coded] : vectors) {
        EXPECT_EQ(engine::EncodeBase64(Bytes(plain)), coded);
        const auto decoded = engine::DecodeBase64(coded);
        ASSERT_TRUE(decoded) << coded;
        EXPECT_EQ(*decoded, Bytes(plain));
    }
}

// "Zh==" would give the same byte as "Zg==", but its last digit has a leftover bit set, so
// accepting it would let two texts stand for one value. Wrong padding, white space and the URL
// alphabet's "-" and "_" are refused as well.
TEST(Base64Test, DecodesOnlyTheCanonicalForm) {
    for (const char* text : {"Zg", "Zg=", "Zg===", "Z===", "====", "Zg==Zg==", "Zm9v\n", "Zm 9v", "Zm9v ",
                             "Zh==", "Zm9=", "Zm-_"}) {
        EXPECT_FALSE(engine::DecodeBase64(text)) << text;
    }
    // The length is given because a plain literal would end at the NUL and test "Zm9" instead.
    EXPECT_FALSE(engine::DecodeBase64(std::string_view("Zm9\0", 4)));
}

TEST(Base64Test, EveryByteStringSurvivesARoundTrip) {
    // The fixed seed repeats the same bytes in each run, and lengths 0 to 63 cover all three
    // remainders of a division by three, so each kind of padding occurs.
    std::mt19937 random(7);
    for (int n = 0; n < 64; ++n) {
        std::vector<std::uint8_t> bytes(n);
        for (auto& b : bytes) b = random();
        const auto decoded = engine::DecodeBase64(engine::EncodeBase64(bytes));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, bytes);
    }
}

TEST(Utf16Test, CountsCharactersOutsideTheBasicPlaneAsTwoUnits) {
    // The four characters take one, two, three and four bytes in UTF-8; the last one becomes a
    // surrogate pair, making five units in all.
    EXPECT_EQ(engine::Utf8ToUtf16("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\xA5\x81"), u"a\u00E9\u4E2D\U0001F941");
    EXPECT_EQ(engine::Utf8ToUtf16("\xF0\x9F\xA5\x81").size(), 2u);
    EXPECT_EQ(engine::Utf16ToUtf8(u"a\u00E9\u4E2D\U0001F941\U0010FFFF"),
              "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\xA5\x81\xF4\x8F\xBF\xBF");
}

TEST(Utf16Test, ReplacesEachMaximalIllFormedPartOnce) {
    // What counts is how far a sequence could still have been valid. F0 9F A5 is a proper start of
    // a character and is replaced once, while 80 may not follow E0, so E0 80 80 falls into three
    // parts.
    const std::pair<std::string, std::u16string> cases[] = {
        {"\xFF", u"\uFFFD"},
        {"\x80\x80", u"\uFFFD\uFFFD"},
        {"\xE4\xB8"
         "a",
         u"\uFFFDa"},                   // a truncated sequence is one part
        {"\xF0\x9F\xA5", u"\uFFFD"},    // cut short by the end of the text
        {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xF5\x80", u"\uFFFD\uFFFD"},
        {"a\xF0\x9F\xA5\x81\xF0\x9Fz", u"a\U0001F941\uFFFDz"},
    };
    for (const auto& [utf8, utf16] : cases) EXPECT_EQ(engine::Utf8ToUtf16(utf8), utf16);
    // Lone surrogates going the other way.
    EXPECT_EQ(engine::Utf16ToUtf8(std::u16string{u'a', char16_t(0xD83E)}), "a\xEF\xBF\xBD");
    EXPECT_EQ(engine::Utf16ToUtf8(std::u16string{char16_t(0xDD41), u'b'}),
              "\xEF\xBF\xBD"
              "b");
}

}  // namespace
