// Base64 of RFC 4648 (alphabet with "+" and "/", "=" padding, no line breaks), in both directions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::string EncodeBase64(std::span<const std::uint8_t> bytes);

// Decodes only the canonical form that EncodeBase64 writes: a length that is a multiple of four, characters
// of the alphabet, at most two "=" and only at the end, and the unused bits before the padding zero. No
// whitespace or line break is skipped. Anything else is not base64 and gives nothing, so every text that
// decodes is exactly the encoding of its bytes.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace engine
