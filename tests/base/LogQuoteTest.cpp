// Quoting outside text in log lines: control characters escaped, long texts cut at the bound without
// splitting a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/LogQuote.h"

namespace engine {
namespace {

TEST(LogQuoteTest, ControlCharactersAreEscaped) {
    struct Case {
        std::string text, quoted;
    };
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"tab\there", "tab\\there"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteForLog(c.text), c.quoted);
}

TEST(LogQuoteTest, LongTextsAreCutAtTheBound) {
    const std::string body(10000, 'a');
    const std::string quoted = QuoteForLog(body);
    EXPECT_EQ(quoted, std::string(4096, 'a') + " [cut; 10000 bytes in all]");
    EXPECT_EQ(QuoteForLog(std::string(4096, 'b')), std::string(4096, 'b'));

    // Escapes and multi-byte characters are never split by the cut.
    EXPECT_EQ(QuoteForLog("ab\n", 3), "ab [cut; 3 bytes in all]");
    EXPECT_EQ(QuoteForLog("a\xc3\xa9", 2), "a [cut; 3 bytes in all]");
}

}  // namespace
}  // namespace engine
