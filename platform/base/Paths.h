// Where the packaged assets and the user's data live. Asset paths in the scene and in the app's code
// are relative to the asset root ("Audio/Rock/rock_bass.wav").
#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// The asset root: the PULVANO_ASSET_DIR environment variable, else share/pulvano beside the running
// program's bin/ folder when it holds the main scene (an installed tree), else the folder the build was
// made for (the checkout).
const std::filesystem::path& AssetRoot();
void SetAssetRoot(std::filesystem::path root);

// Resolves a path relative to the asset root. Returns an empty path when the relative path would leave
// the asset root (an absolute path or one that climbs out with ".."), so data can never name other files.
std::filesystem::path ResolveAsset(std::string_view relative);

// The folder of the running program's executable, or an empty path where the system does not tell it.
std::filesystem::path ExecutableFolder();

// A data folder of an installed tree: share/NAME beside the folder of the running program (bin/).
// Empty when the executable's folder is unknown; the folder itself may not exist.
std::filesystem::path InstalledDataFolder(std::string_view name);

// The user's data folder ($XDG_DATA_HOME/pulvano or ~/.local/share/pulvano), created on first use.
std::filesystem::path UserDataFolder();

}  // namespace engine
