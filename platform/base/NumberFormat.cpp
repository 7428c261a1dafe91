// Reads the user's number format from the locale named in the environment and parses numbers with it.
#include "platform/base/NumberFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <type_traits>

namespace engine {
namespace {

std::mutex& OverrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<NumberFormat>& Override() {
    static std::optional<NumberFormat> format;
    return format;
}

NumberFormat FallbackFormat() {
    return {".", ","};
}

// The same order of precedence as the C library uses for LC_NUMERIC.
std::string LocaleNameFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return {};
}

// The C locale has no group separator at all, yet it is what a process gets when the user never chose
// a locale; numbers are then read in the common full-stop format instead.
bool IsPlainCLocale(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)>;

NumberFormat FormatOfLocale(const std::string& name) {
    LocaleHandle locale(newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr)),
                        &freelocale);
    if (!locale) return FallbackFormat();
    const char* radix = nl_langinfo_l(RADIXCHAR, locale.get());
    const char* thousands = nl_langinfo_l(THOUSEP, locale.get());
    NumberFormat format;
    format.decimalSeparator = radix && *radix ? radix : ".";
    format.groupSeparator = thousands ? thousands : "";
    return format;
}

bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the value a canonical number stands for is at least 1 in magnitude. Used only when the value
// does not fit a float, to tell an overflow (which fails) from an underflow (which reads as zero).
bool MagnitudeAtLeastOne(std::string_view canonical) {
    std::size_t i = 0;
    if (i < canonical.size() && canonical[i] == '-') ++i;
    int64_t position = 0;  // Power of ten of the first significant digit, before the exponent.
    bool seenPoint = false, found = false;
    int64_t integerDigits = 0, zerosAfterPoint = 0;
    for (; i < canonical.size() && canonical[i] != 'e'; ++i) {
        char c = canonical[i];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (!found && c == '0') {
            if (seenPoint) ++zerosAfterPoint;
            continue;
        }
        if (!found) {
            found = true;
            position = seenPoint ? -(zerosAfterPoint + 1) : 0;
        }
        if (!seenPoint) ++integerDigits;
    }
    if (!found) return false;
    if (integerDigits > 0) position = integerDigits - 1;
    int64_t exponent = 0;
    bool negative = false;
    if (i < canonical.size()) {
        ++i;
        if (i < canonical.size() && canonical[i] == '-') {
            negative = true;
            ++i;
        }
        // The exponent saturates: past a billion the answer no longer depends on the digits.
        for (; i < canonical.size(); ++i)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (canonical[i] - '0');
    }
    return position + (negative ? -exponent : exponent) >= 0;
}

// Copies a leading '+' or '-' of text[i...] (only the '-' is kept) and steps past it.
void CopySign(std::string_view text, std::size_t& i, std::string& canonical) {
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') canonical += '-';
        ++i;
    }
}

// Copies the digits at text[i...] and steps past them; false when there are none.
bool CopyDigits(std::string_view text, std::size_t& i, std::string& canonical) {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) canonical += text[i++];
    return i != start;
}

// The text rewritten into the one fixed format that std::from_chars reads, which rounds correctly and
// never depends on the process's C locale: the format's decimal separator becomes '.', its group
// separators (after a first digit) go. Nothing when the text, blanks around it aside, is not a number.
std::optional<std::string> CanonicalNumber(std::string_view text, const NumberFormat& format) {
    const std::string_view decimal =
        format.decimalSeparator.empty() ? std::string_view(".") : std::string_view(format.decimalSeparator);
    const std::string_view group = format.groupSeparator;
    while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);

    std::string canonical;
    canonical.reserve(text.size() + 1);
    std::size_t i = 0;
    auto at = [&](std::string_view piece) { return !piece.empty() && text.substr(i).starts_with(piece); };
    CopySign(text, i, canonical);
    bool integerDigits = false, fractionDigits = false;
    while (i < text.size()) {
        if (CopyDigits(text, i, canonical))
            integerDigits = true;
        else if (!at(decimal) && integerDigits && at(group))
            i += group.size();
        else
            break;
    }
    if (at(decimal)) {
        i += decimal.size();
        canonical += '.';
        fractionDigits = CopyDigits(text, i, canonical);
    }
    if (!integerDigits && !fractionDigits) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        canonical += 'e';
        CopySign(text, i, canonical);
        if (!CopyDigits(text, i, canonical)) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    return canonical;
}

}  // namespace

NumberFormat CurrentNumberFormat() {
    {
        std::lock_guard lock(OverrideMutex());
        if (Override()) return *Override();
    }
    std::string name = LocaleNameFromEnvironment();
    if (IsPlainCLocale(name)) return FallbackFormat();
    return FormatOfLocale(name);
}

void SetNumberFormatForTesting(std::optional<NumberFormat> format) {
    std::lock_guard lock(OverrideMutex());
    Override() = std::move(format);
}

std::optional<float> ParseFloat(std::string_view text, const NumberFormat& format) {
    const auto canonical = CanonicalNumber(text, format);
    if (!canonical) return std::nullopt;
    float value = 0;
    auto [end, error] = std::from_chars(canonical->data(), canonical->data() + canonical->size(), value);
    if (error == std::errc::result_out_of_range) {
        if (MagnitudeAtLeastOne(*canonical)) return std::nullopt;
        return canonical->front() == '-' ? -0.0f : 0.0f;
    }
    if (error != std::errc() || end != canonical->data() + canonical->size()) return std::nullopt;
    return value;
}

std::optional<float> ParseFloat(std::string_view text) {
    return ParseFloat(text, CurrentNumberFormat());
}

}  // namespace engine
