// Random identifiers and tokens, and the one-way digest under which tokens are stored, so the server's
// file never holds a token that would let its reader act as a player.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace services_server {

// Hex text of `bytes` random bytes from the system's cryptographic generator; empty if it fails.
std::string RandomHex(int bytes);
// Hex text of the SHA-256 digest of the text.
std::string Sha256Hex(std::string_view text);

}  // namespace services_server
