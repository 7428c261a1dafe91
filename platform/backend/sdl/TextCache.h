// Text turned into textures: each distinct text, font, size, wrap width and alignment is laid out and
// rasterised once, in white, and kept while it is drawn; colour and fades are applied when it is drawn,
// so a fading label reuses one texture. Sizes for measuring are kept in a cache of their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/backend/sdl/FontCache.h"
#include "platform/backend/sdl/LruCache.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/base/Geometry.h"

namespace engine {

class TextCache {
public:
    enum class LineAlign { Left, Center, Right };

    struct Block {
        SDL_Texture* texture = nullptr;  // white glyphs on transparent pixels, owned by the cache
        int width = 0;
        int height = 0;
    };

    TextCache(SDL_Renderer* renderer, FontCache& fonts);
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The laid-out text, valid until the next call; nothing when the text is empty or the font unusable.
    // Main thread.
    std::optional<Block> Get(std::string_view text, std::string_view font, int pixelSize, int wrapWidth,
                             LineAlign align);

    // The size the text takes; (0, 0) for empty text or an unusable font. Main thread.
    Vec2 Measure(std::string_view text, std::string_view font, int pixelSize, int wrapWidth);

    // Forgets every texture, for when the renderer has lost them.
    void DropTextures() { textures.Clear(); }

private:
    struct Key {
        std::string text;
        std::string font;
        int pixelSize = 0;
        int wrapWidth = 0;
        LineAlign align = LineAlign::Left;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Entry {
        TexturePtr texture;  // null when the text could not be rasterised, so it is not retried every frame
        int width = 0;
        int height = 0;
    };

    Entry Render(const Key& key, TTF_Font* font);

    SDL_Renderer* renderer;
    FontCache& fonts;
    LruCache<Key, Entry, KeyHash> textures{512, std::size_t{64} << 20};
    LruCache<Key, Vec2, KeyHash> sizes{4096, 4096};
    std::unordered_set<std::string> failedFonts;  // fonts whose text could not be rasterised, reported once
};

}  // namespace engine
