/*
 * Runs the nlohmann parser with a depth check in its callback, then turns a syntax error, excess
 * depth or a non-object result into an Error return.
 */
#include "platform/json/JsonReader.h"

#include <stdexcept>
#include <string>

#include "platform/base/LogQuote.h"

namespace engine {
namespace {

// Not a Json::exception, so it gets its own catch; its message holds no input and needs no
// quoting.
struct TooDeep : std::runtime_error {
    TooDeep() : std::runtime_error("JSON nested deeper than " + std::to_string(jsonMaxDepth) + " levels") {}
};

// The library's messages end with the last characters it read, which come from the input.
constexpr std::size_t errorQuoteLimit = 200;

}  // namespace

Result<Json> ParseJsonObject(std::string_view text) {
    Json parsed;
    try {
        parsed = Json::parse(
            text.begin(), text.end(),
            [](int depth, Json::parse_event_t, Json&) {
                // Thrown during the parse, so deeper text is not read: depth 256 passes, 257 ends
                // it.
                if (depth > jsonMaxDepth) throw TooDeep();
                return true;
            },
            /*allow_exceptions=*/true, /*ignore_comments=*/false);
    } catch (const Json::exception& e) {
        return Error{"the text is not valid JSON: " + QuoteForLog(e.what(), errorQuoteLimit)};
    } catch (const TooDeep& e) {
        return Error{e.what()};
    }
    if (!parsed.is_object())
        return Error{std::string("the JSON text is ") + parsed.type_name() + ", not an object"};
    return parsed;
}

}  // namespace engine
