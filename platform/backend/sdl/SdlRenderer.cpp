// Turns draw commands into SDL render calls. Rectangles are snapped to whole pixels so that sprites drawn
// at their raster size are copied pixel for pixel and neighbouring rectangles never leave a seam.
#include "platform/backend/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

SdlRenderer::SdlRenderer(RendererPtr renderer)
    : renderer(std::move(renderer)), sprites(this->renderer.get()), texts(this->renderer.get(), fonts) {}

void SdlRenderer::Draw(const DrawList& list) {
    SDL_Renderer* r = renderer.get();
    sprites.BeginFrame();
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, Channel(list.clearColor.r), Channel(list.clearColor.g),
                           Channel(list.clearColor.b), Channel(list.clearColor.a));
    SDL_RenderClear(r);

    bool clipping = false;
    SDL_Rect clip{};
    for (const auto& command : list.commands) {
        if (command.clipped) {
            SDL_Rect wanted = Snap(command.clip);
            // An empty clip shows nothing; skipping the command avoids relying on how each renderer
            // treats a zero-sized clip rectangle.
            if (wanted.w <= 0 || wanted.h <= 0) continue;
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
    auto block = texts.Get(c.text, c.font, PixelSize(c.fontSize), wrap, Horizontal(c.align));
    if (!block) return;
    float x = c.rect.x, y = c.rect.y;
    switch (Horizontal(c.align)) {
        case TextCache::LineAlign::Left:
            break;
        case TextCache::LineAlign::Center:
            x += (c.rect.w - static_cast<float>(block->width)) / 2;
            break;
        case TextCache::LineAlign::Right:
            x += c.rect.w - static_cast<float>(block->width);
            break;
    }
    if (Vertical(c.align) == 1) y += (c.rect.h - static_cast<float>(block->height)) / 2;
    if (Vertical(c.align) == 2) y += c.rect.h - static_cast<float>(block->height);
    // Whole-pixel placement keeps the glyphs exactly as rasterised.
    SDL_Rect at{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), block->width,
                block->height};
    SDL_SetTextureColorMod(block->texture, Channel(c.color.r), Channel(c.color.g), Channel(c.color.b));
    SDL_SetTextureAlphaMod(block->texture, Channel(c.color.a));
    SDL_RenderCopy(renderer.get(), block->texture, nullptr, &at);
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
    sprites.DropTextures();
    texts.DropTextures();
}

}  // namespace engine
