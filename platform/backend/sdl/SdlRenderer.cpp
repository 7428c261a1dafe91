// Turns draw commands into SDL render calls. Rectangles are snapped to whole pixels so that sprites drawn
// at their raster size are copied pixel for pixel and neighbouring rectangles never leave a seam.
#include "platform/backend/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/DrawListFingerprint.h"

namespace engine {
namespace {

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

SDL_Rect Snap(const RectF& r) {
    int left = static_cast<int>(std::lround(r.x)), top = static_cast<int>(std::lround(r.y));
    int right = static_cast<int>(std::lround(r.x + r.w)), bottom = static_cast<int>(std::lround(r.y + r.h));
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

int PixelSize(float fontSize) {
    return static_cast<int>(std::lround(fontSize));
}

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

SdlRenderer::SdlRenderer(RendererPtr renderer)
    : renderer(std::move(renderer)), sprites(this->renderer.get()), texts(this->renderer.get(), fonts) {}

void SdlRenderer::Draw(const DrawList& list) {
    SDL_Renderer* r = renderer.get();
    sprites.BeginFrame();
    texts.BeginFrame();
    const Size output = OutputSize();
    const std::size_t dimmer = FindDimmer(list, output);
    if (dimmer < list.commands.size()) {
        // The dimmer itself is kept with what it covers: once it has faded in, it stands still too.
        const std::size_t kept = dimmer + 1;
        const std::uint64_t fingerprint = DrawCommandsFingerprint(list, 0, kept);
        const bool same = under && underSize == output && underFingerprint == fingerprint;
        if (!same) {
            if (!under || underSize != output) {
                // In the renderer's own first format, so that copying it back is a plain copy of rows.
                SDL_RendererInfo info;
                const Uint32 format = SDL_GetRendererInfo(r, &info) == 0 && info.num_texture_formats > 0
                                          ? info.texture_formats[0]
                                          : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
                under.reset(SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, output.w, output.h));
                underSize = output;
            }
            if (under && SDL_SetRenderTarget(r, under.get()) == 0) {
                underAhead.clear();
                recordingAhead = true;
                DrawRange(list, 0, kept, true);
                recordingAhead = false;
                SDL_SetRenderTarget(r, nullptr);
                underFingerprint = fingerprint;
            } else {
                under.reset();
            }
        } else {
            underReused++;
            for (const auto& [path, size] : underAhead) sprites.PrepareAhead(path, size);
        }
        if (under) {
            // The hidden sprites of the kept part still come first for preparing ahead.
            for (const DrawCommand& c : list.ahead) {
                SDL_Rect rect = Snap(c.rect);
                if (!c.sprite.empty() && rect.w > 0 && rect.h > 0)
                    sprites.PrepareAhead(c.sprite, {rect.w, rect.h});
            }
            SDL_RenderSetClipRect(r, nullptr);
            SDL_SetTextureBlendMode(under.get(), SDL_BLENDMODE_NONE);
            SDL_RenderCopy(r, under.get(), nullptr, nullptr);
            DrawRange(list, kept, list.commands.size(), false);
            texts.EndFrame();
            return;
        }
    } else if (under) {
        // No dialog: the kept picture goes with it.
        under.reset();
    }
    for (const DrawCommand& c : list.ahead) {
        SDL_Rect rect = Snap(c.rect);
        if (!c.sprite.empty() && rect.w > 0 && rect.h > 0) sprites.PrepareAhead(c.sprite, {rect.w, rect.h});
    }
    DrawRange(list, 0, list.commands.size(), true);
    texts.EndFrame();
}

std::size_t SdlRenderer::FindDimmer(const DrawList& list, Size output) const {
    // Below this many commands under it, drawing them costs less than keeping them.
    constexpr std::size_t worthKeeping = 8;
    if (!reuseUnderDimmer || output.w <= 0 || output.h <= 0) return list.commands.size();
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
    if (recordingAhead) underAhead.emplace_back(std::string(sprite), size);
    sprites.PrepareAhead(sprite, size);
}

void SdlRenderer::SetReuseUnderDimmer(bool on) {
    reuseUnderDimmer = on;
    if (!on) under.reset();
}

void SdlRenderer::DrawRange(const DrawList& list, std::size_t begin, std::size_t end, bool clear) {
    SDL_Renderer* r = renderer.get();
    // What the frame draws is known before anything is drawn, so every SVG raster it needs can be made
    // at once; sprites it skips are prepared for later.
    Size output = OutputSize();
    const SDL_Rect screen{0, 0, output.w, output.h};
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
    SDL_SetTextureColorMod(texture, Channel(c.color.r), Channel(c.color.g), Channel(c.color.b));
    SDL_SetTextureAlphaMod(texture, Channel(c.color.a));
    SDL_RenderCopy(renderer.get(), texture, nullptr, &rect);
}

void SdlRenderer::DrawText(const DrawCommand& c) {
    if (c.text.empty() || c.color.a <= 0) return;
    int wrap = c.wrap ? WrapPixels(c.rect.w) : 0;
    const TextCache::Layout* layout = texts.Lay(c.text, c.font, PixelSize(c.fontSize), wrap);
    if (!layout) return;
    SDL_Rect at = TextPlacement(c, layout->width, layout->height);
    // Only the rows of the block that land on the screen, and inside the clip, are rasterised and drawn.
    Size output = OutputSize();
    int top = 0, bottom = output.h;
    if (c.clipped) {
        SDL_Rect clip = Snap(c.clip);
        top = std::max(top, clip.y);
        bottom = std::min(bottom, clip.y + clip.h);
    }
    for (const TextCache::Band& band : texts.Bands(*layout, c.font, PixelSize(c.fontSize),
                                                   Horizontal(c.align), top - at.y, bottom - at.y)) {
        SDL_SetTextureColorMod(band.texture, Channel(c.color.r), Channel(c.color.g), Channel(c.color.b));
        SDL_SetTextureAlphaMod(band.texture, Channel(c.color.a));
        SDL_Rect to{at.x, at.y + band.y, band.width, band.height};
        SDL_RenderCopy(renderer.get(), band.texture, nullptr, &to);
    }
}

Vec2 SdlRenderer::MeasureText(std::string_view text, std::string_view font, float fontSize, float wrapWidth) {
    return texts.Measure(text, font, PixelSize(fontSize), WrapPixels(wrapWidth));
}

SurfacePtr SdlRenderer::ReadPixels() {
    Size size = OutputSize();
    if (size.w <= 0 || size.h <= 0) {
        SDL_SetError("the screen has no pixels");
        return nullptr;
    }
    SurfacePtr pixels(SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 24, SDL_PIXELFORMAT_RGB24));
    if (!pixels) return nullptr;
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
    under.reset();
    sprites.DropTextures();
    texts.DropTextures();
}

}  // namespace engine
