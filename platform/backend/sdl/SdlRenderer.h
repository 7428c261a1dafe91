// Draws a DrawList with an SDL renderer: filled rectangles, tinted sprites and text, each optionally
// clipped, blended back to front. Both the window and the headless backend draw through it.
//
// Commands that lie wholly outside the screen or their clip are skipped, so content waiting off screen
// costs nothing to draw; their sprites, and those the list names as hidden, are prepared ahead instead.
// The SVG rasters a frame needs are made all at once on the sprite cache's workers before it is drawn.
#pragma once

#include <string_view>
#include <vector>

#include "platform/backend/sdl/FontCache.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SpriteCache.h"
#include "platform/backend/sdl/TextCache.h"
#include "platform/base/Geometry.h"
#include "platform/render/DrawList.h"

namespace engine {

class SdlRenderer {
public:
    explicit SdlRenderer(RendererPtr renderer);
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears to the list's colour and draws its commands in order, without presenting. Main thread.
    void Draw(const DrawList& list);

    // Main thread.
    Vec2 MeasureText(std::string_view text, std::string_view font, float fontSize, float wrapWidth);

    // The pixels of the current render target as opaque RGB, or null (with the reason in SDL_GetError).
    SurfacePtr ReadPixels();

    Size OutputSize() const;
    SDL_Renderer* Native() const { return renderer.get(); }

    // Forgets every cached texture, for when the device has lost them.
    void DropTextures();

    SpriteCache& Sprites() { return sprites; }

private:
    // Whether any pixel of the command would be drawn on a screen of `screen` pixels.
    bool Visible(const DrawCommand& command, const SDL_Rect& screen);
    void DrawFill(const DrawCommand& command);
    void DrawSprite(const DrawCommand& command);
    void DrawText(const DrawCommand& command);

    // Declared first so that it is destroyed last: the caches' textures belong to it.
    RendererPtr renderer;
    FontCache fonts;
    SpriteCache sprites;
    TextCache texts;
    std::vector<char> visible;                 // per command of the frame being drawn
    std::vector<SpriteCache::Use> spriteUses;  // the sprites it draws, in order
};

}  // namespace engine
