// The JSON reader: objects parse, everything else fails with an error that is safe to log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/JsonReader.h"

namespace engine {
namespace {

// Checks which texts ParseJsonObject accepts and what its errors may contain. A good object is
// read back through nested values, each bad text must give a non-empty error, and a hostile one
// must not leak into the error text.
TEST(JsonReaderTest, OnlyAJsonObjectParses) {
    auto parsed = ParseJsonObject(R"( {"AppVersion": "1.2", "n": [1, 2, {"deep": null}]} )");
    ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
    EXPECT_EQ(parsed.Value()["AppVersion"], "1.2");
    EXPECT_EQ(parsed.Value()["n"][2]["deep"], nullptr);

    // The explicit length 7 keeps the zero byte, which would otherwise end the string. The last
    // text is balanced and refused for its 300 nested arrays alone.
    const std::vector<std::string> failing = {
        "",
        "   ",
        "{",
        R"({"a": 1} trailing)",
        "[1, 2]",
        "\"text\"",
        "12",
        "null",
        "<html><body>Bad gateway</body></html>",
        "{'single': 1}",
        std::string("{\"a\":\0}", 7),
        std::string(100000, '[') + std::string(100000, ']'),
        "{\"a\":" + std::string(300, '[') + std::string(300, ']') + "}",
    };
    for (const auto& text : failing) {
        SCOPED_TRACE(text.substr(0, 40));
        auto result = ParseJsonObject(text);
        EXPECT_FALSE(result.Ok());
        EXPECT_FALSE(result.ErrorText().empty());
    }
}

TEST(JsonReaderTest, ErrorTextsQuoteTheInputOnlyShortAndEscaped) {
    // Over 100000 characters with a raw escape and a newline, so an error quoting it unshortened
    // would break the 600 limit.
    const std::string hostile = "\x1b[31mforged\n[error] line" + std::string(100000, 'z');
    auto result = ParseJsonObject(hostile);
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.ErrorText().find('\n'), std::string::npos);
    EXPECT_EQ(result.ErrorText().find('\x1b'), std::string::npos);
    EXPECT_LT(result.ErrorText().size(), 600u);
}

}  // namespace
}  // namespace engine
