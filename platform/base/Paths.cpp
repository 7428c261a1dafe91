#include "platform/base/Paths.h"

#include <cstdlib>
#include <system_error>

namespace engine {
namespace {

// An installed tree keeps the assets in share/pulvano beside bin/; the folder counts only when it holds
// the main scene, so a stray or half-removed share folder never hides the checkout's assets.
std::filesystem::path InstalledAssets() {
    const auto folder = InstalledDataFolder("pulvano");
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_regular_file(folder / "Scenes" / "Main.json", ec)) return {};
    return folder;
}

std::filesystem::path& Root() {
    static std::filesystem::path root = [] {
        if (const char* env = std::getenv("PULVANO_ASSET_DIR"); env && *env)
            return std::filesystem::path(env);
        if (auto installed = InstalledAssets(); !installed.empty()) return installed;
#ifdef PULVANO_DEFAULT_ASSET_DIR
        return std::filesystem::path(PULVANO_DEFAULT_ASSET_DIR);
#else
        return std::filesystem::current_path() / "assets";
#endif
    }();
    return root;
}

}  // namespace

const std::filesystem::path& AssetRoot() {
    return Root();
}
void SetAssetRoot(std::filesystem::path root) {
    Root() = std::move(root);
}

std::filesystem::path ResolveAsset(std::string_view relative) {
    std::filesystem::path rel(relative);
    if (relative.empty() || rel.is_absolute() || rel.has_root_name()) return {};
    // Normalising first folds inner climbs: "a/../b" becomes "b" and passes, while "a/../../b"
    // becomes "../b" and is refused.
    for (const auto& part : rel.lexically_normal())
        if (part == "..") return {};
    return Root() / rel.lexically_normal();
}

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    // Linux names the running program here whichever folder it was started from or through which link.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path();
}

std::filesystem::path InstalledDataFolder(std::string_view name) {
    const auto bin = ExecutableFolder();
    if (bin.empty()) return {};
    return (bin / ".." / "share" / std::filesystem::path(name)).lexically_normal();
}

std::filesystem::path UserDataFolder() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = std::filesystem::temp_directory_path();
    auto folder = base / "pulvano";
    // With an error code, a failed creation does not throw; the path is returned either way.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

}  // namespace engine
