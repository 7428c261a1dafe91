/*
 * Answers questions about the store this build is for, all steered by the platform value read from
 * the scene. The static calls go through Instance, which OnCreate claims and OnDestroy gives up,
 * so they work only while a registered helper lives. getVersion picks that store's version field,
 * and RateApp asks StoreLink for an address and passes it to the host to open. Ids are
 * percent-encoded on their way into a link.
 */
#include "apptools/platformhelper/PlatformHelper.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/JsonNumbers.h"
#include "platform/scene/SceneContext.h"

namespace {

// Names are compared exactly, so "google" does not match "GOOGLE". A new platform needs an entry
// here, its name in ReadPlatform's error text and a case in both switches below.
constexpr std::pair<const char*, PlatformHelper::Platform> kPlatformNames[] = {
    {"GOOGLE", PlatformHelper::Platform::GOOGLE},
    {"AMAZON", PlatformHelper::Platform::AMAZON},
    {"APPLETV", PlatformHelper::Platform::APPLETV},
    {"IOS", PlatformHelper::Platform::IOS},
    {"WINDOWS_STORE", PlatformHelper::Platform::WINDOWS_STORE},
    {"MAC", PlatformHelper::Platform::MAC},
    {"NOTSPECIFIED", PlatformHelper::Platform::NOTSPECIFIED},
};

// The scene names the platform by its enumerator; a number is taken as the stored value itself.
void ReadPlatform(PlatformHelper& helper, const nlohmann::json& value) {
    // Numbers are not checked against the enumeration: 3 selects IOS, while 42 is stored as it is
    // and later matches no case, giving neither a version nor a link.
    if (std::int32_t stored = 0; engine::JsonInt32(value, stored)) {
        helper.platform = static_cast<PlatformHelper::Platform>(stored);
        return;
    }
    // The type test comes first because get<std::string> throws its own error on a value that is
    // not a string.
    if (value.is_string()) {
        for (auto& [name, platform] : kPlatformNames) {
            if (value.get<std::string>() == name) {
                helper.platform = platform;
                return;
            }
        }
    }
    // Reached by an unlisted name and by a value that is neither a string nor an accepted number.
    throw std::runtime_error("must be one of GOOGLE, AMAZON, APPLETV, IOS, WINDOWS_STORE, MAC, NOTSPECIFIED");
}

// Ids come from the scene; anything but the characters that stand for themselves in a link is escaped,
// so an id can never change which page or which query the link names.
std::string EscapedId(std::string_view id) {
    // Works byte by byte, writing two upper-case hex digits for each escaped byte. A slash, 0x2F,
    // has high half 2 and low half 15, so it becomes %2F; a two-byte UTF-8 letter becomes two
    // escapes.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // unsigned char keeps bytes from 0x80 up positive; as negative values they would index outside
    // the hex table.
    for (unsigned char c : id) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> PlatformHelper::getVersion() {
    if (!Instance) {
        engine::LogError("PlatformHelper: no helper is registered; there is no version");
        return std::nullopt;
    }
    // A stored number outside the enumeration matches no case and leaves by the same final return
    // as NOTSPECIFIED.
    switch (Instance->platform) {
        case Platform::GOOGLE:
            return Instance->googleVersion;
        case Platform::AMAZON:
            return Instance->amazonVersion;
        case Platform::APPLETV:
            return Instance->tvosVersion;
        case Platform::IOS:
            return Instance->iosVersion;
        case Platform::WINDOWS_STORE:
            return Instance->windowsVersion;
        case Platform::MAC:
            return Instance->macVersion;
        case Platform::NOTSPECIFIED:
            break;
    }
    return std::nullopt;
}

// Reads this object's own fields and not Instance, so it also answers for a helper that is not the
// registered one.
std::optional<std::string> PlatformHelper::StoreLink() const {
    switch (platform) {
        case Platform::GOOGLE:
            return "https://play.google.com/store/apps/details?id=" + EscapedId(googlePackageId);
        case Platform::IOS:
            return "https://apps.apple.com/app/id" + EscapedId(iosAppStoreId);
        case Platform::AMAZON:
            return "amzn://apps/android?p=" + EscapedId(googlePackageId);
        case Platform::WINDOWS_STORE:
            return "https://apps.microsoft.com/detail/" + EscapedId(windowsProductId);
        // These two have version strings but no rating link, so getVersion can succeed where
        // StoreLink gives none.
        case Platform::APPLETV:
        case Platform::MAC:
        case Platform::NOTSPECIFIED:
            break;
    }
    return std::nullopt;
}

void PlatformHelper::RateApp() {
    if (!Instance) {
        engine::LogError("PlatformHelper: no helper is registered; no store page to open");
        return;
    }
    // No link means a platform without a store page: RateApp then does nothing and logs nothing.
    // Only a link the host fails to open is an error.
    if (auto link = Instance->StoreLink()) {
        if (!Instance->Context().Host().OpenUrl(*link))
            engine::LogError("PlatformHelper: the store page was not opened");
    }
}

void PlatformHelper::OnCreate() {
    if (!Instance) Instance = this;
}

// The comparison matters when two helpers exist: destroying the unregistered one must not clear
// the entry of the one still in use.
void PlatformHelper::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

// The quoted names are the keys scene files use, so they must change together with those files,
// "windwsNotes" with its spelling included. The platform goes through ReadPlatform because it may
// be given as a name or as a number.
void PlatformHelper::Register() {
    engine::ComponentRegistry::Global()
        .Register<PlatformHelper>("PlatformHelper")
        .Field("universalNotes", &PlatformHelper::universalNotes)
        .JsonField("platform", ReadPlatform)
        .Field("androidTVCompatibility", &PlatformHelper::androidTVCompatibility)
        .Field("androidTVIsGame", &PlatformHelper::androidTVIsGame)
        .Field("amazonPackageId", &PlatformHelper::amazonPackageId)
        .Field("amazonVersion", &PlatformHelper::amazonVersion)
        .Field("amazonVersionCode", &PlatformHelper::amazonVersionCode)
        .Field("amazonNotes", &PlatformHelper::amazonNotes)
        .Field("googlePackageId", &PlatformHelper::googlePackageId)
        .Field("googleVersion", &PlatformHelper::googleVersion)
        .Field("googleVersionCode", &PlatformHelper::googleVersionCode)
        .Field("googleNotes", &PlatformHelper::googleNotes)
        .Field("tvosBundleId", &PlatformHelper::tvosBundleId)
        .Field("tvosVersion", &PlatformHelper::tvosVersion)
        .Field("tvosBuild", &PlatformHelper::tvosBuild)
        .Field("tvosNotes", &PlatformHelper::tvosNotes)
        .Field("iosBundleId", &PlatformHelper::iosBundleId)
        .Field("iosVersion", &PlatformHelper::iosVersion)
        .Field("iosBuild", &PlatformHelper::iosBuild)
        .Field("iosNotes", &PlatformHelper::iosNotes)
        .Field("windowsVersion", &PlatformHelper::windowsVersion)
        .Field("windowsBuild", &PlatformHelper::windowsBuild)
        .Field("windwsNotes", &PlatformHelper::windwsNotes)
        .Field("macBundleId", &PlatformHelper::macBundleId)
        .Field("macVersion", &PlatformHelper::macVersion)
        .Field("macBuild", &PlatformHelper::macBuild)
        .Field("macNotes", &PlatformHelper::macNotes)
        .Field("iosAppStoreId", &PlatformHelper::iosAppStoreId)
        .Field("windowsProductId", &PlatformHelper::windowsProductId);
}
