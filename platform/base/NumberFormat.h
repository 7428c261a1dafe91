// Numbers typed or stored as text in the user's own number format: which characters separate the
// decimals and group the thousands, and a parser that follows them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The separators of a number format. Either may be more than one byte (UTF-8), as some locales group
// thousands with a narrow no-break space; an empty group separator means that no grouping is accepted.
struct NumberFormat {
    std::string decimalSeparator;
    std::string groupSeparator;
};

// The user's number format: the locale named by LC_ALL, else LC_NUMERIC, else LANG. When none is set,
// when it is the C or POSIX locale, or when the named locale is not installed, the format is "." for
// decimals and "," for groups. A format set through SetNumberFormatForTesting wins over all of these.
// Safe to call from any thread.
NumberFormat CurrentNumberFormat();

// Replaces the user's number format until it is called again with an empty value, so tests can run
// under a chosen format whatever the machine's locale.
void SetNumberFormatForTesting(std::optional<NumberFormat> format);

// Parses a number written in the given format. Accepted: white space before and after, one leading sign,
// digits with group separators anywhere in the integer part after its first digit, one decimal separator,
// and an exponent ("e" or "E", an optional sign, digits). Any other character, a text without digits, or
// a value beyond the range of a float makes the parse fail; a value too small for a float reads as zero.
std::optional<float> ParseFloat(std::string_view text, const NumberFormat& format);

// The same in the user's current number format.
std::optional<float> ParseFloat(std::string_view text);

}  // namespace engine
