// Opens fonts through SDL_ttf, resolving asset paths and reporting each unusable font file once.
#include "platform/backend/sdl/FontCache.h"

#include <string>

#include "platform/base/AssetFile.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"

namespace engine {

FontCache::Library::Library() {
    ready = TTF_Init() == 0;
    if (!ready) LogError(std::string("text cannot be drawn: SDL_ttf failed to start: ") + TTF_GetError());
}

FontCache::Library::~Library() {
    if (ready) TTF_Quit();
}

FontCache::FontCache() = default;

// The fonts are closed before the library member shuts SDL_ttf down, by member order.
FontCache::~FontCache() = default;

TTF_Font* FontCache::Get(std::string_view path, int pixelSize) {
    if (!library.ready || pixelSize <= 0) return nullptr;
    Key key{std::string(path), pixelSize};
    if (FontPtr* found = fonts.Find(key)) return found->get();
    if (failedPaths.contains(key.path)) return nullptr;

    auto file = ResolveAsset(path);
    if (file.empty()) {
        LogError(key.path.empty() ? std::string("text cannot be drawn: it names no font")
                                  : "font \"" + key.path + "\" is not a path inside the asset folder");
        failedPaths.insert(key.path);
        return nullptr;
    }
    auto bytes = files.find(key.path);
    if (bytes == files.end()) {
        // Read whole in one go, after the asset checks.
        auto read = ReadAssetFile(file, AssetLimits::fontBytes);
        if (!read || read->empty()) {
            LogError("font \"" + key.path + "\" " +
                     (read ? std::string("cannot be opened: the file cannot be read") : read.ErrorText()));
            failedPaths.insert(key.path);
            return nullptr;
        }
        bytes = files.emplace(key.path, std::move(read.Value())).first;
    }
    // TrueType point sizes are pixels at SDL_ttf's default 72 dots per inch. The font frees its reader
    // of the bytes when it is closed; the bytes stay for the other sizes.
    SDL_RWops* reader = SDL_RWFromConstMem(bytes->second.data(), static_cast<int>(bytes->second.size()));
    FontPtr font(reader ? TTF_OpenFontRW(reader, 1, pixelSize) : nullptr);
    if (!font) {
        LogError("font \"" + key.path + "\" cannot be opened: " + TTF_GetError());
        failedPaths.insert(key.path);
        return nullptr;
    }
    return fonts.Insert(std::move(key), std::move(font), 1).get();
}

}  // namespace engine
