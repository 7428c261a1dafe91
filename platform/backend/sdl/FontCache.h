// Open TrueType fonts, one per asset path and pixel size, kept while they are in use. A font file that
// is missing or unreadable is reported once and then quietly skipped.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/backend/sdl/LruCache.h"
#include "platform/backend/sdl/SdlHandles.h"

namespace engine {

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font at `path` (relative to the asset root) at `pixelSize` pixels per em, or nullptr when the
    // file cannot be opened; the first failure for a path logs an error naming it. Main thread.
    TTF_Font* Get(std::string_view path, int pixelSize);

private:
    struct Key {
        std::string path;
        int pixelSize = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::string>()(k.path) ^
                   (static_cast<std::size_t>(k.pixelSize) * 0x9E3779B97F4A7C15ull);
        }
    };

    // SDL_ttf counts its users; this member is declared first so the library outlives every open font.
    class Library {
    public:
        Library();
        ~Library();
        Library(const Library&) = delete;
        Library& operator=(const Library&) = delete;
        bool ready = false;
    };

    Library library;
    // Each font file's bytes, read once: FreeType reads glyphs as text needs them, and text in many
    // scripts needs many, so they come from memory rather than from a seek and a read of the file each.
    // Declared before the fonts, which read from them, so that it is destroyed after them.
    std::map<std::string, std::string> files;
    LruCache<Key, FontPtr, KeyHash> fonts{48, 48};
    std::unordered_set<std::string> failedPaths;
};

}  // namespace engine
