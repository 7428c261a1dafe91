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
// same, so a frame with a dialog costs about what the dialog costs. That texture is made in the screen's
// own pixel format, so copying it back is a copy of rows.
//
// SDL's software renderer blends a tinted, faded or resized texture several times slower than a plain
// one. On it, a sprite or text drawn with the same tint at the same size in two frames running is baked
// once into a texture of its own, tint and size applied, and drawn plainly from then on; a fade or a
// size that changes every frame is drawn as it is, so nothing is baked for one frame only. A baked copy
// goes as soon as a frame no longer draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // `screenFormat`: the pixel format of the surface a software renderer draws into, when it is not a
    // window's (whose surface the renderer is asked for).
    explicit SdlRenderer(RendererPtr renderer, Uint32 screenFormat = SDL_PIXELFORMAT_UNKNOWN);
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
    struct BakeCounters {
        std::uint64_t draws = 0;  // draws made from a baked copy
        std::uint64_t made = 0;   // copies baked so far
        std::size_t bytes = 0;    // pixels the copies hold now
    };
    BakeCounters BakeStats() const { return {bakedDraws, bakesMade, bakedBytes}; }

    // The most the baked copies hold; draws beyond it stay tinted as they are.
    static constexpr std::size_t bakedBudget = std::size_t{64} << 20;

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
    // Keeps the picture of the commands [0, kept) in `under`, drawn anew only when they or what is baked
    // among them changed; false when there is no picture to draw from.
    bool KeepUnder(const DrawList& list, std::size_t kept, Size output);
    // A new `under` of the output's size, in the screen's format where known, else the renderer's own.
    void MakeUnderTexture(Size output);
    // The list's hidden sprites, prepared ahead of the frames that will draw them.
    void PrepareListAhead(const DrawList& list);
    void PrepareAhead(std::string_view sprite, Size size);

    // One draw of a texture that a baked copy may stand for: what the texture shows (with `source`
    // itself, so that a texture made anew is baked anew), the size it is drawn at and its tint.
    struct BakeKey {
        std::uint64_t identity = 0;
        const SDL_Texture* source = nullptr;
        int w = 0, h = 0;
        Uint32 tint = 0;  // r, g, b, a bytes
        bool operator==(const BakeKey&) const = default;
    };
    struct BakeKeyHash {
        std::size_t operator()(const BakeKey& k) const;
    };
    struct Baked {
        TexturePtr texture;    // null until it has been drawn in two frames running
        bool refused = false;  // the renderer would not make it: drawn as it is while it lasts
        std::size_t bytes = 0;
        std::uint64_t frame = 0;  // the last frame that drew it
    };
    // Copies `texture` (which shows `identity`) over `to` with the command's tint.
    void DrawTexture(SDL_Texture* texture, std::uint64_t identity, const SDL_Rect& to, Color color);
    // The baked copy for this draw, made now if the draw was made in the frame before too; null when
    // it is drawn as it is.
    SDL_Texture* Bake(const BakeKey& key, SDL_Texture* texture);
    TexturePtr MakeBaked(const BakeKey& key, SDL_Texture* texture);
    // Whether Bake would answer with a baked copy for a draw made in the last frame.
    bool WouldBake(const BakeKey& key) const;
    // Drops the baked copies that this frame did not draw.
    void EndBakedFrame();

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
    // The pixel format of the screen, for the texture kept under a dimmer (unknown: the renderer's own).
    Uint32 screenFormat = SDL_PIXELFORMAT_UNKNOWN;
    // Baked copies (software renderer only).
    bool bakeDraws = false;
    std::unordered_map<BakeKey, Baked, BakeKeyHash> baked;
    std::size_t bakedBytes = 0;
    std::uint64_t frameNumber = 0;
    std::uint64_t bakedDraws = 0;
    std::uint64_t bakesMade = 0;
    // The draws under the dimmer that could be baked, and whether they were drawn baked, when it was
    // last drawn: once one of them would be drawn otherwise, what lies under is drawn again, so that it
    // shows exactly what drawing everything anew would.
    std::vector<std::pair<BakeKey, bool>> underBakes;
};

}  // namespace engine
