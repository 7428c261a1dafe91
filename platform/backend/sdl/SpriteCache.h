// Textures for sprites named by asset path. SVG artwork is rasterised at the size it is drawn, so it is
// sharp on every screen, and rasterised again when that size changes by more than a couple of pixels
// and then holds for a frame; PNG images are loaded once and scaled by the renderer. Unusable files
// are reported once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/backend/sdl/LruCache.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/core/Geometry.h"

namespace engine {

class SpriteCache {
public:
    explicit SpriteCache(SDL_Renderer* renderer);
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // A texture to stretch over a rectangle of `drawnSize` pixels, owned by the cache and valid until the
    // next call; nullptr when the file is missing or malformed (logged once per path). Main thread.
    SDL_Texture* Get(std::string_view path, Size drawnSize);

    // Marks the start of a frame; SVG sizes are compared from one frame to the next.
    void BeginFrame() { ++frame; }

    // Forgets every texture, for when the renderer has lost them.
    void DropTextures();

    // How far, in pixels, the drawn size may drift from a rasterised SVG before it is rasterised again.
    static constexpr int svgSizeTolerance = 2;

private:
    struct Key {
        std::string path;
        Size size;  // the drawn size an SVG was rasterised for; 0 x 0 for images loaded at their own size
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    // What is known of one SVG path's sizes: its latest raster, and the sizes it was drawn at in this
    // frame and the one before (a few, since one file may be drawn at several sizes).
    struct SvgState {
        Size raster;
        bool hasRaster = false;
        std::uint64_t frame = 0;
        std::array<Size, 4> now{};
        int nowCount = 0;
        std::array<Size, 4> before{};
        int beforeCount = 0;

        void Record(std::uint64_t current, Size drawn);
        bool DrawnBefore(Size drawn) const;
    };
    struct SvgSource {
        std::string bytes;  // the file, kept so a new size does not read the disk again
        float aspect = 1;   // width over height at the artwork's own size
    };

    SDL_Texture* GetSvg(const std::string& path, Size drawnSize);
    SDL_Texture* GetImage(const std::string& path);
    const SvgSource* LoadSvgSource(const std::string& path);
    SDL_Texture* Store(Key key, SurfacePtr surface);
    void Fail(const std::string& path, const std::string& why);

    SDL_Renderer* renderer;
    int maxTextureSize = 4096;
    LruCache<Key, TexturePtr, KeyHash> textures{256, std::size_t{192} << 20};
    std::unordered_map<std::string, SvgSource> svgSources;
    std::unordered_map<std::string, SvgState> svgStates;
    std::uint64_t frame = 0;
    std::unordered_set<std::string> failedPaths;
};

}  // namespace engine
