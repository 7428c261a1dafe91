// Lays text out with TextLayout and rasterises it line by line with SDL_ttf's blended (anti-aliased) mode.
#include "platform/backend/sdl/TextCache.h"

#include <functional>

#include "platform/backend/sdl/TextLayout.h"
#include "platform/base/Log.h"

namespace engine {

std::size_t TextCache::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::string>()(k.text);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(k.font));
    mix(static_cast<std::size_t>(k.pixelSize));
    mix(static_cast<std::size_t>(k.wrapWidth));
    mix(static_cast<std::size_t>(k.align));
    return h;
}

TextCache::TextCache(SDL_Renderer* renderer, FontCache& fonts) : renderer(renderer), fonts(fonts) {}

std::optional<TextCache::Block> TextCache::Get(std::string_view text, std::string_view font, int pixelSize,
                                               int wrapWidth, LineAlign align) {
    if (text.empty()) return std::nullopt;
    Key key{std::string(text), std::string(font), pixelSize, std::max(0, wrapWidth), align};
    Entry* entry = textures.Find(key);
    if (!entry) {
        TTF_Font* ttf = fonts.Get(font, pixelSize);
        if (!ttf) return std::nullopt;
        Entry made = Render(key, ttf);
        std::size_t cost = static_cast<std::size_t>(made.width) * static_cast<std::size_t>(made.height) * 4;
        entry = &textures.Insert(std::move(key), std::move(made), cost);
    }
    if (!entry->texture) return std::nullopt;
    return Block{entry->texture.get(), entry->width, entry->height};
}

Vec2 TextCache::Measure(std::string_view text, std::string_view font, int pixelSize, int wrapWidth) {
    if (text.empty()) return {};
    Key key{std::string(text), std::string(font), pixelSize, std::max(0, wrapWidth), LineAlign::Left};
    if (Vec2* found = sizes.Find(key)) return *found;
    TTF_Font* ttf = fonts.Get(font, pixelSize);
    if (!ttf) return {};
    TextLayout layout(ttf, key.text, key.wrapWidth);
    Vec2 size{static_cast<float>(layout.Width()), static_cast<float>(layout.Height())};
    sizes.Insert(std::move(key), size, 1);
    return size;
}

TextCache::Entry TextCache::Render(const Key& key, TTF_Font* font) {
    TextLayout layout(font, key.text, key.wrapWidth);
    if (layout.Width() <= 0 || layout.Height() <= 0) return {};

    auto fail = [&](const char* what) {
        if (failedFonts.insert(key.font).second)
            LogError("text in font \"" + key.font + "\" cannot be drawn: " + what + ": " + SDL_GetError());
        return Entry{};
    };

    SurfacePtr block(
        SDL_CreateRGBSurfaceWithFormat(0, layout.Width(), layout.Height(), 32, SDL_PIXELFORMAT_ARGB8888));
    if (!block) return fail("no memory for its pixels");
    // Glyphs are white; the draw colour multiplies them, which gives exactly what rendering in that colour
    // would, because blended glyphs carry their coverage in alpha alone.
    const SDL_Color white{255, 255, 255, 255};
    std::string line;
    int y = 0;
    for (const auto& l : layout.Lines()) {
        if (l.width > 0) {
            line.assign(l.text);
            SurfacePtr rendered(TTF_RenderUTF8_Blended(font, line.c_str(), white));
            if (!rendered) return fail("SDL_ttf refused a line");
            int x = 0;
            if (key.align == LineAlign::Center) x = (layout.Width() - l.width) / 2;
            if (key.align == LineAlign::Right) x = layout.Width() - l.width;
            // Lines do not overlap, so copying (not blending) keeps the glyph pixels exactly as rendered.
            SDL_SetSurfaceBlendMode(rendered.get(), SDL_BLENDMODE_NONE);
            SDL_Rect at{x, y, rendered->w, rendered->h};
            SDL_BlitSurface(rendered.get(), nullptr, block.get(), &at);
        }
        y += layout.LineSkip();
    }
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer, block.get()));
    if (!texture) return fail("the renderer refused its texture");
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    return Entry{std::move(texture), layout.Width(), layout.Height()};
}

}  // namespace engine
