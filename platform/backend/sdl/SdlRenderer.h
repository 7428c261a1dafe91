// Draws a DrawList with an SDL renderer: filled rectangles, tinted sprites and text, each optionally
// clipped, blended back to front. Both the window and the headless backend draw through it.
//
// Commands that lie wholly outside the screen or their clip are skipped, so content waiting off screen
// costs nothing to draw; their sprites, and those the list names as hidden, are prepared ahead instead.
// The SVG rasters a frame needs are made all at once on the sprite cache's workers before it is drawn.
//
// Under a modal dialog's dimmer (a translucent fill over the whole screen) the picture usually stands
// still while the dialog is open: what lies under the last such fill, with the fill itself, is drawn once
// into a texture and copied from there in the frames after, for as long as those commands stay the
// same, so a frame with a dialog costs about what the dialog costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

    // Whether what lies under a dimmer is kept between frames (on unless a test compares without).
    void SetReuseUnderDimmer(bool on);
    // Frames whose part under a dimmer was copied from the last one rather than drawn.
    std::uint64_t UnderDimmerReused() const { return underReused; }

private:
    // Whether any pixel of the command would be drawn on a screen of `screen` pixels.
    bool Visible(const DrawCommand& command, const SDL_Rect& screen);
    void DrawFill(const DrawCommand& command);
    void DrawSprite(const DrawCommand& command);
    void DrawText(const DrawCommand& command);
    // Prepares and draws the commands [begin, end) onto the current target.
    void DrawRange(const DrawList& list, std::size_t begin, std::size_t end, bool clear);
    // The index of the last full-screen translucent fill with enough under it to be worth keeping, or
    // the list's size when there is none.
    std::size_t FindDimmer(const DrawList& list, Size output) const;
    void PrepareAhead(std::string_view sprite, Size size);

    // Declared first so that it is destroyed last: the caches' textures belong to it.
    RendererPtr renderer;
    FontCache fonts;
    SpriteCache sprites;
    TextCache texts;
    std::vector<char> visible;                 // per command of the frame being drawn
    std::vector<SpriteCache::Use> spriteUses;  // the sprites it draws, in order
    // What lies under the dimmer, as last drawn.
    bool reuseUnderDimmer = true;
    TexturePtr under;
    Size underSize;
    std::uint64_t underFingerprint = 0;
    std::uint64_t underReused = 0;
    // The sprites under it that were prepared ahead when it was drawn, asked for again in each frame that
    // reuses it, so their background rasters go on.
    std::vector<std::pair<std::string, Size>> underAhead;
    bool recordingAhead = false;
};

}  // namespace engine
