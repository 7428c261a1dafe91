// The build's identity for each store: which store this build is made for, and per store its package or
// bundle id, version string, version code or build number and notes. The settings panel shows the
// version of the store in use and opens its rating page; the remote version check compares the version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/scene/Component.h"

// The first helper created registers itself as Instance; a second one, created while the first still
// lives, changes nothing. A destroyed helper leaves Instance null, so no caller ever holds a dangling
// reference, and the next helper created registers in its place. Main thread only.
class PlatformHelper : public engine::Component {
public:
    enum class Platform : std::int32_t {
        GOOGLE = 0,
        AMAZON = 1,
        APPLETV = 2,
        IOS = 3,
        WINDOWS_STORE = 4,
        MAC = 5,
        NOTSPECIFIED = 6,
    };

    std::string universalNotes;
    Platform platform = Platform::GOOGLE;
    bool androidTVCompatibility = true;
    bool androidTVIsGame = false;
    std::string amazonPackageId;
    std::string amazonVersion;
    std::int32_t amazonVersionCode = 0;
    std::string amazonNotes;
    std::string googlePackageId;
    std::string googleVersion;
    std::int32_t googleVersionCode = 0;
    std::string googleNotes;
    std::string tvosBundleId;
    std::string tvosVersion;
    std::string tvosBuild;
    std::string tvosNotes;
    std::string iosBundleId;
    std::string iosVersion;
    std::string iosBuild;
    std::string iosNotes;
    std::string windowsVersion;
    std::string windowsBuild;
    std::string windwsNotes;
    std::string macBundleId;
    std::string macVersion;
    std::string macBuild;
    std::string macNotes;

    // The stores' own ids of the app, which the rating links name besides the package id: the App
    // Store's numeric id and the Microsoft Store's product id.
    std::string iosAppStoreId;
    std::string windowsProductId;

    // The registered helper, or null when none is registered or the registered one was destroyed.
    static inline PlatformHelper* Instance = nullptr;

    // The version string of the registered helper's store build, unchanged (an empty field gives the
    // empty string); none for NOTSPECIFIED, for a value outside the enumeration, and (with an error
    // logged) when no helper is registered.
    static std::optional<std::string> getVersion();

    // The page of the app in this helper's store, where the user can rate it: Google Play and the
    // Microsoft Store and the App Store as web links, the Amazon Appstore through its own link scheme
    // (naming the Google Play package id, which the Amazon build shares). None for the other platforms.
    std::optional<std::string> StoreLink() const;

    // Opens the registered helper's store page with the platform's open-link facility. Without a
    // registered helper it logs an error; a platform without a store page opens nothing.
    static void RateApp();

    void OnCreate() override;
    void OnDestroy() override;

    static void Register();
};
