// Lays text out with TextLayout and rasterises it band by band with SDL_ttf's blended (anti-aliased) mode.
#include "platform/backend/sdl/TextCache.h"

#include <algorithm>
#include <functional>

#include "platform/backend/sdl/TextLayout.h"
#include "platform/base/ContentHash.h"
#include "platform/base/Log.h"
#include "platform/base/Utf8.h"

namespace engine {

// Turns text into textures in two cached steps. Lay breaks a text into lines and keeps the result
// under a hash of its bytes, the font, the size and the wrap width; Bands then takes that layout
// and returns the bands covering the rows asked for, having Render make those not yet kept.
// Measure needs only the first step. The layout's id ties the two caches together, so Bands must
// be given the font and size the layout was made with.
std::size_t TextCache::KeyHash::operator()(const Key& k) const {
    std::size_t h = static_cast<std::size_t>(k.textHash ^ (k.textBytes * 0x9E3779B97F4A7C15ull));
    auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(k.font));
    mix(static_cast<std::size_t>(k.pixelSize));
    mix(static_cast<std::size_t>(k.wrapWidth));
    return h;
}

// Align has three values and so fills the low two bits, with the band number above them: band 5
// aligned right gives 5 * 4 + 2 = 22 before the layout id is mixed in.
std::size_t TextCache::BandKeyHash::operator()(const BandKey& k) const {
    return std::hash<std::uint64_t>()(k.layout * 0x9E3779B97F4A7C15ull ^
                                      (static_cast<std::uint64_t>(k.band) << 2) ^
                                      static_cast<std::uint64_t>(k.align));
}

// The band number has 22 bits, so it must stay below 4194304 or it would run into the layout id.
// Layout 3, band 5, aligned right gives 3 * 16777216 + 22 = 50331670.
std::uint64_t TextCache::BandId(const BandKey& k) {
    // Layout ids are never reused, and a layout has far fewer bands than this.
    return k.layout << 24 | static_cast<std::uint64_t>(k.band) << 2 | static_cast<std::uint64_t>(k.align);
}

TextCache::TextCache(SDL_Renderer* renderer, FontCache& fonts) : renderer(renderer), fonts(fonts) {}

const TextCache::Layout* TextCache::Lay(std::string_view text, std::string_view font, int pixelSize,
                                        int wrapWidth) {
    if (text.empty()) return nullptr;
    // Negative wrap widths become 0, which also means no wrapping, so both share one entry.
    Key key{HashOf(text), text.size(), std::string(font), pixelSize, std::max(0, wrapWidth)};
    if (auto* found = layouts.Find(key)) return found->get();
    TTF_Font* ttf = fonts.Get(font, pixelSize);
    if (!ttf) return nullptr;

    auto made = std::make_shared<Layout>();
    // A text laid out again after its entry was evicted gets a new id, so bands made for the old
    // layout are no longer found for it.
    made->id = nextLayoutId++;
    made->text = ValidUtf8(text);
    TextLayout layout(ttf, made->text, key.wrapWidth);
    made->lines.reserve(layout.Lines().size());
    // The layout's lines are views into made->text; they are stored as offsets, which stay
    // meaningful without the TextLayout that ends with this call.
    for (const auto& line : layout.Lines())
        made->lines.push_back({static_cast<std::uint32_t>(line.text.data() - made->text.data()),
                               static_cast<std::uint32_t>(line.text.size()), line.width});
    made->width = layout.Width();
    made->height = layout.Height();
    made->lineSkip = layout.LineSkip();
    made->fontHeight = TTF_FontHeight(ttf);
    std::size_t cost = made->text.size() + made->lines.size() * sizeof(Layout::Line);
    return layouts.Insert(std::move(key), std::move(made), cost).get();
}

void TextCache::BeginFrame() {
    inFrame = true;
    hashedThisFrame.clear();
}

void TextCache::EndFrame() {
    inFrame = false;
    hashedThisFrame.clear();
}

// Within a frame a long text is recognised by address and length alone, without reading its bytes,
// so those bytes must not change or move until EndFrame.
std::uint64_t TextCache::HashOf(std::string_view text) {
    // Short texts cost less to hash than to look for.
    if (!inFrame || text.size() < 256) return ContentHash(text);
    for (const Hashed& h : hashedThisFrame)
        if (h.data == text.data() && h.size == text.size()) return h.hash;
    const std::uint64_t hash = ContentHash(text);
    // At most 64 long texts are remembered, which bounds the search above; further ones are hashed
    // at every lookup.
    if (hashedThisFrame.size() < 64) hashedThisFrame.push_back({text.data(), text.size(), hash});
    return hash;
}

Vec2 TextCache::Measure(std::string_view text, std::string_view font, int pixelSize, int wrapWidth) {
    const Layout* layout = Lay(text, font, pixelSize, wrapWidth);
    if (!layout) return {};
    return {static_cast<float>(layout->width), static_cast<float>(layout->height)};
}

// A line skip of 20 gives 1024 / 20 = 51 lines a band. The inner limit prevents a division by
// zero, and the outer one gives a font with a skip above 1024 one line per band.
int TextCache::LinesPerBand(const Layout& layout) const {
    return std::max(1, kBandPixels / std::max(1, layout.lineSkip));
}

const std::vector<TextCache::Band>& TextCache::Bands(const Layout& layout, std::string_view font,
                                                     int pixelSize, LineAlign align, int top, int bottom) {
    bands.clear();
    if (layout.width <= 0 || layout.height <= 0 || layout.lines.empty()) return bands;
    top = std::max(top, 0);
    bottom = std::min(bottom, layout.height);
    if (top >= bottom) return bands;
    const int perBand = LinesPerBand(layout);
    const int skip = std::max(1, layout.lineSkip);
    // Rounded up, so a last, partly filled band counts: 120 lines at 51 a band make (120 + 50) /
    // 51 = 3.
    const int bandCount = (static_cast<int>(layout.lines.size()) + perBand - 1) / perBand;
    // A band's glyphs may reach a little below its last line's skip; start one band early to catch them.
    const int first = std::max(0, top / skip / perBand - 1);
    for (int band = first; band < bandCount; ++band) {
        const int y = band * perBand * skip;
        if (y >= bottom) break;
        BandKey key{layout.id, band, align};
        Entry* entry = textures.Find(key);
        if (!entry) {
            TTF_Font* ttf = fonts.Get(font, pixelSize);
            // Nothing is stored here, so a later call asks for the font again, whereas a band that
            // Render fails to make is kept as an empty entry.
            if (!ttf) break;
            Entry made = Render(layout, band, align, ttf, font);
            std::size_t cost =
                static_cast<std::size_t>(made.width) * static_cast<std::size_t>(made.height) * 4;
            entry = &textures.Insert(key, std::move(made), cost);
        }
        // Drops the early band when it does not reach the visible rows. With skip 20, font height
        // 24 and top 2100, the loop starts at band 1, which ends at 1020 + 1024 = 2044 and is left
        // out.
        if (entry->texture && y + entry->height > top)
            bands.push_back({entry->texture.get(), BandId(key), y, entry->width, entry->height});
    }
    return bands;
}

TextCache::Entry TextCache::Render(const Layout& layout, int band, LineAlign align, TTF_Font* font,
                                   std::string_view fontName) {
    const int perBand = LinesPerBand(layout);
    const std::size_t first = static_cast<std::size_t>(band) * perBand;
    const std::size_t last = std::min(layout.lines.size(), first + perBand);
    // The last line takes the font's full height instead of its skip. The band must hold at least
    // one line, or the unsigned subtraction would wrap; Bands ensures this by staying below
    // bandCount.
    const int height = static_cast<int>(last - first - 1) * layout.lineSkip + layout.fontHeight;
    if (layout.width <= 0 || height <= 0) return {};

    // Logs once per font name, however many bands fail, and returns the empty entry that Bands
    // stores.
    auto fail = [&](const char* what) {
        if (failedFonts.insert(std::string(fontName)).second)
            LogError("text in font \"" + std::string(fontName) + "\" cannot be drawn: " + what + ": " +
                     SDL_GetError());
        return Entry{};
    };

    // SDL clears a new surface to zero, so whatever no glyph covers stays transparent.
    SurfacePtr block(SDL_CreateRGBSurfaceWithFormat(0, layout.width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!block) return fail("no memory for its pixels");
    // Glyphs are white; the draw colour multiplies them, which gives exactly what rendering in that colour
    // would, because blended glyphs carry their coverage in alpha alone.
    const SDL_Color white{255, 255, 255, 255};
    std::string line;
    int y = 0;
    for (std::size_t i = first; i < last; ++i) {
        const Layout::Line& l = layout.lines[i];
        // SDL_ttf reports an error for text of zero width, so an empty line would fail the whole
        // band; it is skipped and only moves y on.
        if (l.width > 0) {
            line.assign(layout.text, l.begin, l.length);
            SurfacePtr rendered(TTF_RenderUTF8_Blended(font, line.c_str(), white));
            if (!rendered) return fail("SDL_ttf refused a line");
            int x = 0;
            // In a block 300 wide, a line of 200 starts at 50 when centred and at 100 when aligned
            // right.
            if (align == LineAlign::Center) x = (layout.width - l.width) / 2;
            if (align == LineAlign::Right) x = layout.width - l.width;
            // Lines do not overlap, so copying (not blending) keeps the glyph pixels exactly as rendered.
            SDL_SetSurfaceBlendMode(rendered.get(), SDL_BLENDMODE_NONE);
            // SDL_BlitSurface writes the clipped rectangle back into its last argument, so each
            // line gets a fresh one.
            SDL_Rect at{x, y, rendered->w, rendered->h};
            SDL_BlitSurface(rendered.get(), nullptr, block.get(), &at);
        }
        y += layout.lineSkip;
    }
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer, block.get()));
    if (!texture) return fail("the renderer refused its texture");
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    return Entry{std::move(texture), layout.width, height};
}

}  // namespace engine
