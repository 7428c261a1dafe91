// Quoting text that came from outside (a server's body, a reason phrase) in a log line: cut to a bound
// so a large body cannot flood the log, and with control characters escaped so it cannot forge or break
// lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

constexpr std::size_t logQuoteLimit = 4096;

// The text with every control character (below 0x20, and 0x7F) written as \n, \r, \t or \xNN and
// backslashes doubled, cut so that the quoted part holds at most `limit` bytes; a cut text ends with
// " [cut; N bytes in all]". A cut never splits an escape or a UTF-8 sequence.
std::string QuoteForLog(std::string_view text, std::size_t limit = logQuoteLimit);

}  // namespace engine
