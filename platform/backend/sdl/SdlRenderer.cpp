// Turns draw commands into SDL render calls. Rectangles are snapped to whole pixels so that sprites drawn
// at their raster size are copied pixel for pixel and neighbouring rectangles never leave a seam.
#include "platform/backend/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/render/DrawListFingerprint.h"

namespace engine {
namespace {

// Values outside 0 to 1 are clamped before scaling, so 1.3 gives 255 and -0.2 gives 0 instead of
// wrapping round in the byte. Rounding is to nearest: 0.5 becomes 127.5 and then 128.
Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

// Rounds the edges, not the size, so two rectangles sharing an edge round it to the same pixel.
// The width therefore depends on the position: 10.2 wide at x 0 gives 10 pixels, but at x 0.4 the
// right edge is 10.6 and the width 11. A negative size comes out as 0.
SDL_Rect Snap(const RectF& r) {
    int left = static_cast<int>(std::lround(r.x)), top = static_cast<int>(std::lround(r.y));
    int right = static_cast<int>(std::lround(r.x + r.w)), bottom = static_cast<int>(std::lround(r.y + r.h));
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

int PixelSize(float fontSize) {
    return static_cast<int>(std::lround(fontSize));
}

// 0 means no wrapping, so a small positive width must not round down to it: 0.3 becomes 1, not 0.
int WrapPixels(float wrapWidth) {
    return wrapWidth > 0 ? std::max(1, static_cast<int>(std::lround(wrapWidth))) : 0;
}

TextCache::LineAlign Horizontal(TextAlign a) {
    switch (a) {
        case TextAlign::TopLeft:
        case TextAlign::Left:
        case TextAlign::BottomLeft:
            return TextCache::LineAlign::Left;
        case TextAlign::TopRight:
        case TextAlign::Right:
        case TextAlign::BottomRight:
            return TextCache::LineAlign::Right;
        // Also takes Top and Bottom, which are centred across the rectangle.
        default:
            return TextCache::LineAlign::Center;
    }
}

// 0 top, 1 middle, 2 bottom.
int Vertical(TextAlign a) {
    switch (a) {
        case TextAlign::TopLeft:
        case TextAlign::Top:
        case TextAlign::TopRight:
            return 0;
        case TextAlign::BottomLeft:
        case TextAlign::Bottom:
        case TextAlign::BottomRight:
            return 2;
        default:
            return 1;
    }
}

// Where a laid-out text block of w x h pixels lands in its command's rectangle. Whole-pixel placement
// keeps the glyphs exactly as rasterised.
SDL_Rect TextPlacement(const DrawCommand& c, int w, int h) {
    // A block larger than its rectangle is not shrunk or moved inside. Centred, a 140 pixel block
    // in a rectangle at x 10 that is 100 wide starts at -10 and overhangs both sides by 20.
    float x = c.rect.x, y = c.rect.y;
    switch (Horizontal(c.align)) {
        case TextCache::LineAlign::Left:
            break;
        case TextCache::LineAlign::Center:
            x += (c.rect.w - static_cast<float>(w)) / 2;
            break;
        case TextCache::LineAlign::Right:
            x += c.rect.w - static_cast<float>(w);
            break;
    }
    if (Vertical(c.align) == 1) y += (c.rect.h - static_cast<float>(h)) / 2;
    if (Vertical(c.align) == 2) y += c.rect.h - static_cast<float>(h);
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), w, h};
}

}  // namespace

// The parameter is emptied by the move, so the caches are given the member's pointer through
// `this->`. That relies on `renderer` and `fonts` being declared before the caches, since members
// are initialised in declaration order.
SdlRenderer::SdlRenderer(RendererPtr renderer, Uint32 screenFormat)
    : renderer(std::move(renderer)),
      sprites(this->renderer.get()),
      texts(this->renderer.get(), fonts),
      screenFormat(screenFormat) {
    SDL_RendererInfo info;
    // If the renderer cannot be queried it is treated like a hardware one: nothing is baked and
    // the format stays as it was passed in.
    if (SDL_GetRendererInfo(this->renderer.get(), &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
        return;
    bakeDraws = true;
    // A software renderer on a window draws into the window's surface.
    if (this->screenFormat == SDL_PIXELFORMAT_UNKNOWN)
        if (SDL_Window* window = SDL_RenderGetWindow(this->renderer.get()))
            if (SDL_Surface* surface = SDL_GetWindowSurface(window))
                this->screenFormat = surface->format->format;
}

// Covers every field that equality compares. Keys that collide are still told apart by operator==,
// so a collision costs time but never shows a wrong copy.
std::size_t SdlRenderer::BakeKeyHash::operator()(const BakeKey& k) const {
    std::size_t h = static_cast<std::size_t>(k.identity);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>()(k.source));
    mix(static_cast<std::size_t>(k.w) << 32 | static_cast<std::size_t>(static_cast<unsigned>(k.h)));
    mix(k.tint);
    return h;
}

void SdlRenderer::Draw(const DrawList& list) {
    // Advanced before any drawing, because Bake and KeepUnder stamp the copies in use with this
    // number and EndBakedFrame drops those with another.
    ++frameNumber;
    sprites.BeginFrame();
    texts.BeginFrame();
    const Size output = OutputSize();
    const std::size_t dimmer = FindDimmer(list, output);
    std::size_t from = 0;  // the first command drawn anew this frame
    // With 12 commands and the dimmer at index 9, KeepUnder holds commands 0 to 9 and only 10 and
    // 11 are drawn below. If it fails, `from` stays 0 and the whole list is drawn directly.
    if (dimmer < list.commands.size()) {
        // The dimmer itself is kept with what it covers: once it has faded in, it stands still too.
        if (KeepUnder(list, dimmer + 1, output))
            from = dimmer + 1;
        else
            underBakes.clear();
    } else if (under) {
        // No dialog: the kept picture goes with it.
        under.reset();
        underBakes.clear();
    }
    // The hidden sprites, those of a kept part too, still come first for preparing ahead.
    PrepareListAhead(list);
    // The kept picture already contains the clear colour and covers the whole output, so it
    // replaces the pixels without blending, and DrawRange is then told not to clear over it.
    if (from > 0) {
        SDL_Renderer* r = renderer.get();
        SDL_RenderSetClipRect(r, nullptr);
        SDL_SetTextureBlendMode(under.get(), SDL_BLENDMODE_NONE);
        SDL_RenderCopy(r, under.get(), nullptr, nullptr);
    }
    DrawRange(list, from, list.commands.size(), from == 0);
    texts.EndFrame();
    // Has to follow the last draw of the frame, or copies about to be used would be dropped as
    // idle.
    EndBakedFrame();
}

// Reuses the picture only if the size, the commands and the baking state all match; otherwise
// redraws it into the texture. Draw relies on `under` being non-null whenever this returns true.
bool SdlRenderer::KeepUnder(const DrawList& list, std::size_t kept, Size output) {
    const std::uint64_t fingerprint = DrawCommandsFingerprint(list, 0, kept);
    bool settled = true;
    // On a software renderer a tinted sprite drawn once a frame is recorded as not baked in the
    // first frame. In the second, WouldBake says yes, so the picture is redrawn with the baked
    // copy; from the third it can be reused. Without baking the list is empty, and reuse can start
    // in the second frame.
    for (const auto& [key, wasBaked] : underBakes) settled = settled && WouldBake(key) == wasBaked;
    if (under && underSize == output && underFingerprint == fingerprint && settled) {
        underReused++;
        for (const auto& [path, size] : underAhead) sprites.PrepareAhead(path, size);
        // Its baked copies are still in use.
        for (const auto& [key, wasBaked] : underBakes)
            if (auto found = baked.find(key); found != baked.end()) found->second.frame = frameNumber;
        return true;
    }
    // Changed commands alone do not need a new texture; the old one is drawn over.
    if (!under || underSize != output) MakeUnderTexture(output);
    SDL_Renderer* r = renderer.get();
    // On failure the texture is dropped, so a later frame cannot take its old contents for a valid
    // picture.
    if (!under || SDL_SetRenderTarget(r, under.get()) != 0) {
        under.reset();
        return false;
    }
    // Both lists describe one drawing of the picture, so they are emptied before DrawRange fills
    // them again through PrepareAhead and Bake.
    underAhead.clear();
    underBakes.clear();
    // Switches on the recording of baked draws as well as of sprites prepared ahead. It is on for
    // this range only, so that changes above the dimmer do not make the picture redraw.
    recordingAhead = true;
    DrawRange(list, 0, kept, true);
    recordingAhead = false;
    // Back to the default target, where Draw copies the picture and draws the rest.
    SDL_SetRenderTarget(r, nullptr);
    underFingerprint = fingerprint;
    return true;
}

// May leave `under` null when neither format works; KeepUnder checks for that. The size is stored
// either way, which does no harm because reuse also asks for a texture.
void SdlRenderer::MakeUnderTexture(Size output) {
    SDL_Renderer* r = renderer.get();
    // In the screen's format, so that copying it back is a plain copy of rows; else in the renderer's
    // own first one.
    under.reset();
    if (screenFormat != SDL_PIXELFORMAT_UNKNOWN)
        under.reset(SDL_CreateTexture(r, screenFormat, SDL_TEXTUREACCESS_TARGET, output.w, output.h));
    if (!under) {
        SDL_RendererInfo info;
        const Uint32 own = SDL_GetRendererInfo(r, &info) == 0 && info.num_texture_formats > 0
                               ? info.texture_formats[0]
                               : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
        under.reset(SDL_CreateTexture(r, own, SDL_TEXTUREACCESS_TARGET, output.w, output.h));
    }
    underSize = output;
}

void SdlRenderer::PrepareListAhead(const DrawList& list) {
    for (const DrawCommand& c : list.ahead) {
        // Snapped just as DrawSprite does, so the size prepared is the size later asked for.
        SDL_Rect rect = Snap(c.rect);
        if (!c.sprite.empty() && rect.w > 0 && rect.h > 0) sprites.PrepareAhead(c.sprite, {rect.w, rect.h});
    }
}

std::size_t SdlRenderer::FindDimmer(const DrawList& list, Size output) const {
    // Below this many commands under it, drawing them costs less than keeping them.
    constexpr std::size_t worthKeeping = 8;
    if (!reuseUnderDimmer || output.w <= 0 || output.h <= 0) return list.commands.size();
    // The test comes before the decrement, so the body sees indices from the last down to 8, where
    // exactly 8 commands lie underneath. A list of 8 or fewer never enters the loop. Searching
    // from the end finds the topmost dimmer.
    for (std::size_t i = list.commands.size(); i-- > worthKeeping;) {
        const DrawCommand& c = list.commands[i];
        const bool plain =
            c.kind == DrawCommand::Kind::Fill || (c.kind == DrawCommand::Kind::Sprite && c.sprite.empty());
        if (!plain || c.clipped || c.color.a <= 0 || c.color.a >= 1) continue;
        const SDL_Rect rect = Snap(c.rect);
        if (rect.x <= 0 && rect.y <= 0 && rect.x + rect.w >= output.w && rect.y + rect.h >= output.h)
            return i;
    }
    return list.commands.size();
}

void SdlRenderer::PrepareAhead(std::string_view sprite, Size size) {
    // Copied into a string of its own, as the list that the view points into need not live until
    // the frame that reuses the picture.
    if (recordingAhead) underAhead.emplace_back(std::string(sprite), size);
    sprites.PrepareAhead(sprite, size);
}

void SdlRenderer::SetReuseUnderDimmer(bool on) {
    reuseUnderDimmer = on;
    if (!on) {
        under.reset();
        underBakes.clear();
    }
}

// Works in two passes over the range: the first settles what is visible and gathers the sprites,
// the second draws. It runs twice in a frame that redraws the kept picture, so `visible` and
// `spriteUses` hold only the current range.
void SdlRenderer::DrawRange(const DrawList& list, std::size_t begin, std::size_t end, bool clear) {
    SDL_Renderer* r = renderer.get();
    // What the frame draws is known before anything is drawn, so every SVG raster it needs can be made
    // at once; sprites it skips are prepared for later.
    Size output = OutputSize();
    const SDL_Rect screen{0, 0, output.w, output.h};
    // Sized for the whole list, not the range, so that both passes can index it by command number.
    visible.assign(list.commands.size(), 0);
    spriteUses.clear();
    for (std::size_t i = begin; i < end; ++i) {
        const DrawCommand& c = list.commands[i];
        visible[i] = Visible(c, screen);
        if (c.kind != DrawCommand::Kind::Sprite || c.sprite.empty() || c.color.a <= 0) continue;
        SDL_Rect rect = Snap(c.rect);
        if (rect.w <= 0 || rect.h <= 0) continue;
        if (visible[i])
            spriteUses.push_back({c.sprite, {rect.w, rect.h}});
        else
            PrepareAhead(c.sprite, {rect.w, rect.h});
    }
    sprites.Prepare(spriteUses);

    // The second pass starts with `clipping` false and sets the clip only when it changes, so the
    // target must really have none at this point.
    SDL_RenderSetClipRect(r, nullptr);
    if (clear) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, Channel(list.clearColor.r), Channel(list.clearColor.g),
                               Channel(list.clearColor.b), Channel(list.clearColor.a));
        SDL_RenderClear(r);
    }

    bool clipping = false;
    SDL_Rect clip{};
    for (std::size_t i = begin; i < end; ++i) {
        if (!visible[i]) continue;
        const DrawCommand& command = list.commands[i];
        if (command.clipped) {
            SDL_Rect wanted = Snap(command.clip);
            if (!clipping || !SDL_RectEquals(&wanted, &clip)) {
                clip = wanted;
                SDL_RenderSetClipRect(r, &clip);
                clipping = true;
            }
        } else if (clipping) {
            SDL_RenderSetClipRect(r, nullptr);
            clipping = false;
        }
        switch (command.kind) {
            case DrawCommand::Kind::Fill:
                DrawFill(command);
                break;
            case DrawCommand::Kind::Sprite:
                DrawSprite(command);
                break;
            case DrawCommand::Kind::Text:
                DrawText(command);
                break;
        }
    }
    if (clipping) SDL_RenderSetClipRect(r, nullptr);
}

// Text is measured here, even when it turns out to be off screen, because its rectangle alone does
// not tell where it lands.
bool SdlRenderer::Visible(const DrawCommand& c, const SDL_Rect& screen) {
    SDL_Rect area = screen;
    if (c.clipped) {
        SDL_Rect wanted = Snap(c.clip);
        // An empty clip shows nothing; skipping the command avoids relying on how each renderer treats a
        // zero-sized clip rectangle.
        if (wanted.w <= 0 || wanted.h <= 0 || !SDL_IntersectRect(&screen, &wanted, &area)) return false;
    }
    SDL_Rect drawn = Snap(c.rect);
    if (c.kind == DrawCommand::Kind::Text) {
        // Text is placed inside its rectangle by its alignment and may overflow it, so what counts is
        // where its laid-out block lands.
        if (c.text.empty() || c.color.a <= 0) return false;
        Vec2 size = texts.Measure(c.text, c.font, PixelSize(c.fontSize), c.wrap ? WrapPixels(c.rect.w) : 0);
        if (size.x <= 0 || size.y <= 0) return true;  // unusable fonts are reported when drawn
        drawn = TextPlacement(c, static_cast<int>(size.x), static_cast<int>(size.y));
    }
    return drawn.w > 0 && drawn.h > 0 && SDL_HasIntersection(&drawn, &area);
}

void SdlRenderer::DrawFill(const DrawCommand& c) {
    SDL_Rect rect = Snap(c.rect);
    if (rect.w <= 0 || rect.h <= 0 || c.color.a <= 0) return;
    SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer.get(), Channel(c.color.r), Channel(c.color.g), Channel(c.color.b),
                           Channel(c.color.a));
    SDL_RenderFillRect(renderer.get(), &rect);
}

void SdlRenderer::DrawSprite(const DrawCommand& c) {
    // An image without a sprite shows its colour over its rectangle, as a plain panel.
    if (c.sprite.empty()) {
        DrawFill(c);
        return;
    }
    SDL_Rect rect = Snap(c.rect);
    if (rect.w <= 0 || rect.h <= 0 || c.color.a <= 0) return;
    SDL_Texture* texture = sprites.Get(c.sprite, {rect.w, rect.h});
    if (!texture) return;
    DrawTexture(texture, std::hash<std::string_view>()(c.sprite), rect, c.color);
}

void SdlRenderer::DrawTexture(SDL_Texture* texture, std::uint64_t identity, const SDL_Rect& to, Color color) {
    const Uint8 r = Channel(color.r), g = Channel(color.g), b = Channel(color.b), a = Channel(color.a);
    if (bakeDraws) {
        int w = 0, h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        // An untinted draw at the texture's own size is already the cheap case, so a copy would
        // only use up budget.
        const bool plain = r == 255 && g == 255 && b == 255 && a == 255 && w == to.w && h == to.h;
        // The tint is packed with red on top: 255, 128, 0 with alpha 64 gives 0xFF800040.
        // MakeBaked unpacks it in the same order.
        const BakeKey key{
            identity, texture, to.w, to.h,
            static_cast<Uint32>(r) << 24 | static_cast<Uint32>(g) << 16 | static_cast<Uint32>(b) << 8 | a};
        if (SDL_Texture* copy = plain ? nullptr : Bake(key, texture)) {
            bakedDraws++;
            // No colour or alpha is set, since the copy's pixels already hold both; setting them
            // would apply the tint twice.
            SDL_RenderCopy(renderer.get(), copy, nullptr, &to);
            return;
        }
    }
    // Set on every draw because SDL keeps these on the texture, where an earlier draw or a baking
    // attempt may have left another tint.
    SDL_SetTextureColorMod(texture, r, g, b);
    SDL_SetTextureAlphaMod(texture, a);
    SDL_RenderCopy(renderer.get(), texture, nullptr, &to);
}

SDL_Texture* SdlRenderer::Bake(const BakeKey& key, SDL_Texture* texture) {
    // A first draw only adds an empty entry and returns null, so the caller draws the texture as
    // it is.
    auto [found, fresh] = baked.try_emplace(key);
    Baked& entry = found->second;
    entry.frame = frameNumber;
    // An entry that was there already was drawn in the frame before (those that were not are dropped).
    if (!fresh && !entry.texture && !entry.refused) {
        const std::size_t bytes = static_cast<std::size_t>(key.w) * static_cast<std::size_t>(key.h) * 4;
        // A 1920 x 1080 copy takes 8,294,400 bytes, so eight fit in the budget and a ninth does
        // not. An entry turned away here is not marked refused and is tried again at its next
        // draw, when there may be room.
        if (bakedBytes + bytes <= bakedBudget) {
            entry.texture = MakeBaked(key, texture);
            if (entry.texture) {
                entry.bytes = bytes;
                bakedBytes += bytes;
                bakesMade++;
            } else {
                // Stops a failing creation from being repeated in each frame; the mark goes when
                // the entry is dropped.
                entry.refused = true;
            }
        }
    }
    if (recordingAhead) underBakes.emplace_back(key, entry.texture != nullptr);
    return entry.texture.get();
}

// Repeats Bake's conditions without changing anything. The two must stay in step, or KeepUnder
// would reuse an outdated picture or redraw it in every frame.
bool SdlRenderer::WouldBake(const BakeKey& key) const {
    const auto found = baked.find(key);
    if (found == baked.end() || found->second.refused) return false;
    const std::size_t bytes = static_cast<std::size_t>(key.w) * static_cast<std::size_t>(key.h) * 4;
    return found->second.texture || bakedBytes + bytes <= bakedBudget;
}

TexturePtr SdlRenderer::MakeBaked(const BakeKey& key, SDL_Texture* texture) {
    SDL_Renderer* r = renderer.get();
    TexturePtr made(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, key.w, key.h));
    if (!made) return nullptr;
    // Changing the target resets the clip, so it is put back after.
    SDL_Texture* target = SDL_GetRenderTarget(r);
    SDL_Rect clip{};
    SDL_RenderGetClipRect(r, &clip);
    const bool clipped = SDL_RenderIsClipEnabled(r);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    // The source's blend mode is put back after copying and also given to the copy, so that the
    // copy blends onto the screen as the source would.
    SDL_GetTextureBlendMode(texture, &mode);
    bool ok = SDL_SetRenderTarget(r, made.get()) == 0;
    if (ok) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_RenderClear(r);
        // Copied, not blended: the copy holds the tinted colour and the faded alpha of every pixel.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        // The cast keeps the low byte of each shift: 0xFF800040 shifted by 16 is 0xFF80, which
        // leaves 0x80 for green.
        SDL_SetTextureColorMod(texture, static_cast<Uint8>(key.tint >> 24),
                               static_cast<Uint8>(key.tint >> 16), static_cast<Uint8>(key.tint >> 8));
        SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(key.tint));
        const SDL_Rect all{0, 0, key.w, key.h};
        // Any resizing happens in this copy, so later draws go one pixel to one.
        ok = SDL_RenderCopy(r, texture, nullptr, &all) == 0;
        SDL_SetTextureBlendMode(texture, mode);
    }
    // Put back on failure too. The earlier target may be the picture under a dimmer, since baking
    // happens in the middle of DrawRange.
    SDL_SetRenderTarget(r, target);
    SDL_RenderSetClipRect(r, clipped ? &clip : nullptr);
    if (!ok) return nullptr;
    SDL_SetTextureBlendMode(made.get(), mode);
    return made;
}

void SdlRenderer::EndBakedFrame() {
    for (auto it = baked.begin(); it != baked.end();) {
        if (it->second.frame == frameNumber) {
            ++it;
            continue;
        }
        // Entries that never got a texture hold 0 bytes, so the total stays the sum of the copies
        // still kept.
        bakedBytes -= it->second.bytes;
        it = baked.erase(it);
    }
}

void SdlRenderer::DrawText(const DrawCommand& c) {
    if (c.text.empty() || c.color.a <= 0) return;
    int wrap = c.wrap ? WrapPixels(c.rect.w) : 0;
    const TextCache::Layout* layout = texts.Lay(c.text, c.font, PixelSize(c.fontSize), wrap);
    if (!layout) return;
    SDL_Rect at = TextPlacement(c, layout->width, layout->height);
    // Only the rows of the block that land on the screen, and inside the clip, are rasterised and drawn.
    Size output = OutputSize();
    // The rows are found in screen pixels and passed on relative to the block. For a block at y
    // -30 on a screen 100 high without a clip, rows 30 to 130 are asked for.
    int top = 0, bottom = output.h;
    if (c.clipped) {
        SDL_Rect clip = Snap(c.clip);
        top = std::max(top, clip.y);
        bottom = std::min(bottom, clip.y + clip.h);
    }
    for (const TextCache::Band& band : texts.Bands(*layout, c.font, PixelSize(c.fontSize),
                                                   Horizontal(c.align), top - at.y, bottom - at.y)) {
        SDL_Rect to{at.x, at.y + band.y, band.width, band.height};
        DrawTexture(band.texture, band.id, to, c.color);
    }
}

// Rounds the font size and wrap width as DrawText does, so a measured layout matches the drawn
// one. A wrap width of 0 or less means no wrapping.
Vec2 SdlRenderer::MeasureText(std::string_view text, std::string_view font, float fontSize, float wrapWidth) {
    return texts.Measure(text, font, PixelSize(fontSize), WrapPixels(wrapWidth));
}

SurfacePtr SdlRenderer::ReadPixels() {
    Size size = OutputSize();
    if (size.w <= 0 || size.h <= 0) {
        // SDL has not failed here, so the reason promised to the caller has to be set by hand.
        SDL_SetError("the screen has no pixels");
        return nullptr;
    }
    SurfacePtr pixels(SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 24, SDL_PIXELFORMAT_RGB24));
    if (!pixels) return nullptr;
    // The surface's own pitch is passed because its rows may be padded beyond three bytes a pixel.
    if (SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_RGB24, pixels->pixels, pixels->pitch) !=
        0)
        return nullptr;
    return pixels;
}

Size SdlRenderer::OutputSize() const {
    Size size;
    if (SDL_GetRendererOutputSize(renderer.get(), &size.w, &size.h) != 0) return {};
    return size;
}

void SdlRenderer::DropTextures() {
    // Baked entries are matched by the address of their source texture, and a texture made later
    // may get an old address. They therefore go together with the caches' textures, and the byte
    // count is reset with them to keep the budget right.
    under.reset();
    underBakes.clear();
    baked.clear();
    bakedBytes = 0;
    sprites.DropTextures();
    texts.DropTextures();
}

}  // namespace engine
