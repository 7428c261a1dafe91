// The check behind both backends' OpenUrl.
#include "platform/backend/sdl/OpenableLink.h"

#include <cctype>

#include "platform/base/Log.h"

namespace engine {

// Checks a link in two passes, first refusing spaces and control characters, then matching the
// text before the first colon against a short list of schemes with a rule for what follows each,
// while a refused link is logged only in its printable form.
bool IsOpenableLink(std::string_view url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view scheme = url.substr(0, colon);
    std::string_view rest = url.substr(colon + 1);
    // Compares without regard to the case of the link, so "HTTPS" matches; the name passed in must
    // be lower case, because only the scheme is folded.
    auto is = [&](std::string_view name) {
        if (scheme.size() != name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(scheme[i])) != name[i]) return false;
        return true;
    };
    if (is("http") || is("https")) return rest.size() > 2 && rest.starts_with("//") && rest[2] != '/';
    if (is("mailto")) return !rest.empty();
    // The Amazon Appstore opens an app's page only through its own scheme, and only that form of it.
    if (is("amzn")) return rest.starts_with("//apps/android?") && rest.size() > 15;
    return false;
}

bool MayOpenLink(std::string_view url) {
    if (IsOpenableLink(url)) return true;
    LogError("link not opened, only http, https, mailto and Amazon Appstore links are: " +
             PrintableLink(url));
    return false;
}

std::string FileLink(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(folder, ec).lexically_normal().string();
    // Every byte but the unreserved ones and '/' is percent-encoded, so no name can read as more than a path.
    static const char* hex = "0123456789ABCDEF";
    std::string link = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            link += static_cast<char>(c);
        } else {
            link += '%';
            link += hex[c >> 4];
            link += hex[c & 15];
        }
    }
    return link;
}

std::string PrintableLink(std::string_view url) {
    std::string printable(url);
    for (char& c : printable)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return printable;
}

}  // namespace engine
