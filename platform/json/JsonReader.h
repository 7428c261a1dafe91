// The JSON reader: parses a text into a JSON object. Whatever the text's source claims it is, it is
// parsed as JSON, and a text that is not a JSON object fails with an error the caller must look at.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/base/Result.h"

namespace engine {

using Json = nlohmann::json;

// Nesting deeper than this fails, so that a hostile text cannot exhaust the stack.
constexpr int jsonMaxDepth = 256;

// The parsed object. Fails on a syntax error, trailing text, nesting beyond jsonMaxDepth, or a valid
// JSON text whose top level is not an object (an array, a number, a string). The error text never quotes
// more than a short, escaped excerpt of the input.
Result<Json> ParseJsonObject(std::string_view text);

}  // namespace engine
