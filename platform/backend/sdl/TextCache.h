// Text turned into textures: each distinct text, font, size and wrap width is laid out once and kept;
// its lines are rasterised in white, in bands of lines, only where the text is seen, and each band is
// kept while it is drawn. Colour and fades are applied when it is drawn, so a fading label reuses its
// textures, and a document of megabytes costs only the bands on screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/backend/sdl/FontCache.h"
#include "platform/backend/sdl/LruCache.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/base/Geometry.h"

namespace engine {

class TextCache {
public:
    enum class LineAlign { Left, Center, Right };

    // A text broken into lines. The text is kept as valid UTF-8: each ill-formed sequence of the text
    // given is shown as U+FFFD.
    struct Layout {
        struct Line {
            std::uint32_t begin = 0, length = 0;  // bytes of `text`
            int width = 0;                        // pixels
        };
        std::uint64_t id = 0;  // names this layout's bands
        std::string text;
        std::vector<Line> lines;
        int width = 0, height = 0, lineSkip = 0, fontHeight = 0;
    };

    // One band of lines, white glyphs on transparent pixels, owned by the cache; `y` is its top in the
    // laid-out block.
    struct Band {
        SDL_Texture* texture = nullptr;
        std::uint64_t id = 0;  // names what the band shows: no other band of any text has it
        int y = 0, width = 0, height = 0;
    };

    TextCache(SDL_Renderer* renderer, FontCache& fonts);
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The text laid out, valid until the next call; null when the text is empty or the font unusable.
    // Main thread.
    const Layout* Lay(std::string_view text, std::string_view font, int pixelSize, int wrapWidth);

    // The bands of the layout that cover rows [top, bottom) of the block, rasterised now if need be.
    // Valid until the next call. Main thread.
    const std::vector<Band>& Bands(const Layout& layout, std::string_view font, int pixelSize,
                                   LineAlign align, int top, int bottom);

    // The size the text takes; (0, 0) for empty text or an unusable font. Main thread.
    Vec2 Measure(std::string_view text, std::string_view font, int pixelSize, int wrapWidth);

    // Forgets every texture, for when the renderer has lost them.
    void DropTextures() { textures.Clear(); }

    // Between BeginFrame and EndFrame the texts drawn stay as they are, so each is hashed once however
    // often it is looked up; outside, every lookup hashes.
    void BeginFrame();
    void EndFrame();

    // Bands are about this tall, so that a band's texture stays well inside any renderer's size limit.
    static constexpr int kBandPixels = 1024;

private:
    // A text is known by a hash of its bytes and their count, so a lookup neither copies nor compares
    // the text (a document of megabytes is hashed once a frame).
    struct Key {
        std::uint64_t textHash = 0;
        std::size_t textBytes = 0;
        std::string font;
        int pixelSize = 0;
        int wrapWidth = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct BandKey {
        std::uint64_t layout = 0;
        int band = 0;
        LineAlign align = LineAlign::Left;
        bool operator==(const BandKey&) const = default;
    };
    struct BandKeyHash {
        std::size_t operator()(const BandKey& k) const;
    };
    struct Entry {
        TexturePtr texture;  // null when the band could not be rasterised, so it is not retried every frame
        int width = 0;
        int height = 0;
    };

    static std::uint64_t BandId(const BandKey& key);
    int LinesPerBand(const Layout& layout) const;
    std::uint64_t HashOf(std::string_view text);
    Entry Render(const Layout& layout, int band, LineAlign align, TTF_Font* font, std::string_view fontName);

    SDL_Renderer* renderer;
    FontCache& fonts;
    LruCache<Key, std::shared_ptr<const Layout>, KeyHash> layouts{256, std::size_t{64} << 20};
    LruCache<BandKey, Entry, BandKeyHash> textures{512, std::size_t{64} << 20};
    std::uint64_t nextLayoutId = 1;
    std::vector<Band> bands;  // the answer of the last Bands call
    // The texts hashed in this frame, by where they lie (valid between BeginFrame and EndFrame).
    struct Hashed {
        const char* data = nullptr;
        std::size_t size = 0;
        std::uint64_t hash = 0;
    };
    bool inFrame = false;
    std::vector<Hashed> hashedThisFrame;
    std::unordered_set<std::string> failedFonts;  // fonts whose text could not be rasterised, reported once
};

}  // namespace engine
