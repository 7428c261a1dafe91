// UTF-8 checking for text that came from outside (a downloaded document, a stored value): every
// ill-formed sequence is replaced by U+FFFD, so what is shown is always valid text and a bad byte never
// swallows the characters after it.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The text with each maximal ill-formed part replaced by one U+FFFD, as Unicode recommends: a lead byte
// followed by too few continuation bytes is one replacement, and a stray continuation byte is one each.
// Well-formed text comes back unchanged.
std::string ValidUtf8(std::string_view text);

}  // namespace engine
