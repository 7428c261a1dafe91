// Checks on the files the app reads from its asset folder (scenes, parts, templates, animations, images,
// sounds, fonts), so that a hostile or broken asset folder ends in a clear error instead of an abort, a
// hang or gigabytes: only regular files, no larger than a limit for their kind, and for asset paths only
// inside the asset root once links are followed. Nothing here throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/Result.h"

namespace engine {

// Size limits by kind, far above anything the app ships.
struct AssetLimits {
    static constexpr std::uintmax_t jsonBytes = 16u << 20;
    static constexpr std::uintmax_t imageBytes = 32u << 20;
    static constexpr std::uintmax_t audioBytes = 256u << 20;
    static constexpr std::uintmax_t fontBytes = 64u << 20;
    // Deepest nesting of arrays and objects in a JSON asset.
    static constexpr int jsonDepth = 128;
    // Largest width or height an image may declare; a raster is never made larger than this.
    static constexpr int imageSide = 16384;
};

enum class AssetPlace {
    InsideAssets,  // the file must lie inside the asset root once links are followed
    Anywhere,      // a file named by the user (a command-line path, user data)
};

// Empty when the file can be read: a regular file of at most maxBytes (inside the assets when asked).
// Otherwise why not, starting "not found" when nothing is there.
std::string AssetFileProblem(const std::filesystem::path& file, std::uintmax_t maxBytes,
                             AssetPlace place = AssetPlace::InsideAssets);

// The whole file, read after the checks above; the error is the problem or the read failure.
Result<std::string> ReadAssetFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                  AssetPlace place = AssetPlace::InsideAssets);

// How deep arrays and objects nest in JSON text, counted without parsing it (brackets inside strings do
// not count), so that a parser never descends into a hostile document.
int JsonNestingDepth(std::string_view text);

}  // namespace engine
