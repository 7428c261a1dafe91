// String array entries: lengths in UTF-16 code units, the 255 limit, null entries, "|" inside strings,
// text after the last entry, and stored texts that are not valid UTF-8.
#include <gtest/gtest.h>

#include "PrefshelperFixture.h"
#include "apptools/prefshelper/Prefshelper.h"
#include "platform/runtime/UserSettings.h"

using prefstest::PrefshelperTest;
using Strings = std::vector<std::string>;

namespace {

// Each code point above U+FFFF counts as two here although it is a single character on screen and
// four bytes in UTF-8, so tests can tell the three ways of counting apart.
const std::string kDrum = "\xF0\x9F\xA5\x81";  // U+1F941, two UTF-16 code units

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(PrefshelperTest, StringsOf255CodeUnitsAreKeptAnd256AreRefusedWithNothingStored) {
    // All three strings are exactly 255 code units but differ in bytes: 255 letters take 255
    // bytes, 127 drums plus one letter make 254 + 1 units in 509 bytes, and 255 Chinese characters
    // take 765 bytes. A limit counted in bytes would refuse the last two.
    const Strings accepted = {std::string(255, 'a'), Repeat(kDrum, 127) + "b", Repeat("\xE4\xB8\xAD", 255)};
    ASSERT_TRUE(Prefshelper::SetStringArray("k", accepted));
    EXPECT_EQ(Prefshelper::GetStringArray("k"), accepted);
    const std::string before = Stored("k");

    // Each of these is one unit over: 256 letters, 128 x 2 = 256, and 127 x 2 + 2 = 256. By code
    // points the drum strings would be only 128 and 129 long and would pass.
    for (const std::string& tooLong :
         {std::string(256, 'a'), Repeat(kDrum, 128), Repeat(kDrum, 127) + "bc"}) {
        // The good entry comes first, so a writer that stored entries as it checked them would be
        // caught by the comparison with the earlier text.
        EXPECT_FALSE(Prefshelper::SetStringArray("k", Strings{"fine", tooLong}));
        EXPECT_EQ(TakeLog(), std::vector<std::string>{
                                 "error: Strings cannot be longer than 255 characters when setting k"});
        EXPECT_EQ(Stored("k"), before);
    }
    // A refused write to an unused key must not create that key, not even with an empty value.
    EXPECT_FALSE(Prefshelper::SetStringArray("new", Strings{std::string(256, 'a')}));
    EXPECT_FALSE(engine::UserSettings::HasKey("new"));
    TakeLog();
}

TEST_F(PrefshelperTest, NullEntriesAreRefusedWithNothingStored) {
    EXPECT_FALSE(Prefshelper::SetStringArray("k", {"a", std::nullopt, "b"}));
    EXPECT_EQ(TakeLog(),
              std::vector<std::string>{"error: Can't save null entries in the string array when setting k"});
    EXPECT_FALSE(engine::UserSettings::HasKey("k"));
    // The first refused entry names the fault.
    EXPECT_FALSE(Prefshelper::SetStringArray("k", {std::nullopt, std::string(300, 'x')}));
    // Swapping the two faults swaps the message, which shows that entries are checked in order and
    // that checking stops at the first bad one.
    EXPECT_FALSE(Prefshelper::SetStringArray("k", {std::string(300, 'x'), std::nullopt}));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                             "error: Can't save null entries in the string array when setting k",
                             "error: Strings cannot be longer than 255 characters when setting k"}));
}

TEST_F(PrefshelperTest, BarsInsideStringsSurvive) {
    const Strings strings = {"|", "a|b", "", "||", "Aw==|", "end|"};
    ASSERT_TRUE(Prefshelper::SetStringArray("k", strings));
    // After the header's bar the entries run together with no separator, so a bar in the text
    // means nothing to the reader and needs no escaping. Only the lengths say where to cut.
    EXPECT_EQ(Stored("k"), "AwEDAAIFBA==||a|b||Aw==|end|");
    EXPECT_EQ(Prefshelper::GetStringArray("k"), strings);
}

struct StoredStrings {
    const char* name;
    std::string stored;
    Strings read;
};

TEST_F(PrefshelperTest, ReadsSplitTheTextByTheCountsInCodeUnits) {
    // Lengths count UTF-16 units, so the drum fills a length of two. In the first case "def" is
    // left over and dropped. A truncated sequence such as F0 9F A5 is one ill-formed part and
    // gives one U+FFFD, while ED A0 80 gives three because A0 cannot follow ED, so no two of its
    // bytes belong together.
    const StoredStrings cases[] = {
        {"TextAfterTheLastEntryIsIgnored", "AwIAAQ==|abcdef", {"ab", "", "c"}},
        {"HeaderWithNoLengths", "Aw==|anything|at all", {}},
        {"HeaderWithNoLengthsAndNothingAfter", "Aw==|", {}},
        {"PairsCountTwo", "AwIB|" + kDrum + "x", {kDrum, "x"}},
        {"BarInTheEntries", "AwEB||x", {"|", "x"}},
        {"MixedScripts",
         "AwIDAg==|a\xCE\xB2\xE4\xB8\xAD" + kDrum + "\xD9\x85\xD8\xB1",
         {"a\xCE\xB2", "\xE4\xB8\xAD" + kDrum, "\xD9\x85\xD8\xB1"}},
        // Each ill-formed part of the UTF-8 becomes one U+FFFD before counting.
        {"StrayByte",
         "AwM=|\xFF"
         "ab",
         {"\xEF\xBF\xBD"
          "ab"}},
        {"TruncatedSequence",
         "AwI=|\xF0\x9F\xA5"
         "a",
         {"\xEF\xBF\xBD"
          "a"}},
        {"EncodedSurrogate", "AwM=|\xED\xA0\x80", {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}},
        {"Overlong", "AwI=|\xC0\xAF", {"\xEF\xBF\xBD\xEF\xBF\xBD"}},
        {"PastTheLastCodePoint", "AwQ=|\xF4\x90\x80\x80", {Repeat("\xEF\xBF\xBD", 4)}},
    };
    for (const auto& c : cases) {
        Put("k", c.stored);
        EXPECT_EQ(Prefshelper::GetStringArray("k"), c.read) << c.name;
        // Leftover text and mended bytes are accepted silently; neither counts as an error.
        EXPECT_EQ(TakeLog(), std::vector<std::string>{}) << c.name;
    }
}

TEST_F(PrefshelperTest, InvalidUtf8IsStoredMendedAndCountedAfterTheMending) {
    // Each string is mended on its own before it is measured: "a" plus a stray byte becomes two
    // units, and the cut-off pair of bytes becomes one. Lengths taken from the raw bytes would be
    // 2 and 2, one more than the three units stored.
    ASSERT_TRUE(Prefshelper::SetStringArray("k", Strings{"a\xFF", "\xE4\xB8"}));
    EXPECT_EQ(Stored("k"), "AwIB|a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(Prefshelper::GetStringArray("k"), (Strings{"a\xEF\xBF\xBD", "\xEF\xBF\xBD"}));
}

}  // namespace
