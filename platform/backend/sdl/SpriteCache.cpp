// Loads sprites with SDL_image: SVG through IMG_LoadSizedSVG_RW at the drawn size, other formats as they are.
#include "platform/backend/sdl/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace engine {
namespace {

bool IsSvg(std::string_view path) {
    if (path.size() < 4) return false;
    std::string ext(path.substr(path.size() - 4));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

bool Near(Size a, Size b, int tolerance) {
    return std::abs(a.w - b.w) <= tolerance && std::abs(a.h - b.h) <= tolerance;
}

// SDL_image sizes its raster with a rounding-up that float error can push one pixel past the scaled
// artwork, leaving a transparent last row or column that would blur the edge once stretched. The
// raster is cut back to the size the artwork covers.
SurfacePtr CropTo(SurfacePtr surface, int w, int h) {
    if (surface->w <= w && surface->h <= h) return surface;
    SurfacePtr cropped(SDL_CreateRGBSurfaceWithFormat(0, std::min(w, surface->w), std::min(h, surface->h), 32,
                                                      surface->format->format));
    if (!cropped) return surface;
    SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_NONE);
    SDL_BlitSurface(surface.get(), nullptr, cropped.get(), nullptr);
    return cropped;
}

}  // namespace

std::size_t SpriteCache::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::string>()(k.path);
    h ^= (static_cast<std::size_t>(k.size.w) * 0x9E3779B97F4A7C15ull) ^
         (static_cast<std::size_t>(k.size.h) << 20);
    return h;
}

SpriteCache::SpriteCache(SDL_Renderer* renderer) : renderer(renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0)
        maxTextureSize = std::min(info.max_texture_width, info.max_texture_height);
}

SDL_Texture* SpriteCache::Get(std::string_view path, Size drawnSize) {
    std::string key(path);
    if (failedPaths.contains(key)) return nullptr;
    return IsSvg(path) ? GetSvg(key, drawnSize) : GetImage(key);
}

void SpriteCache::DropTextures() {
    textures.Clear();
    svgStates.clear();
}

void SpriteCache::SvgState::Record(std::uint64_t current, Size drawn) {
    if (frame != current) {
        beforeCount = frame + 1 == current ? nowCount : 0;
        before = now;
        nowCount = 0;
        frame = current;
    }
    for (int i = 0; i < nowCount; ++i)
        if (now[static_cast<std::size_t>(i)] == drawn) return;
    if (nowCount < static_cast<int>(now.size())) now[static_cast<std::size_t>(nowCount++)] = drawn;
}

bool SpriteCache::SvgState::DrawnBefore(Size drawn) const {
    for (int i = 0; i < beforeCount; ++i)
        if (before[static_cast<std::size_t>(i)] == drawn) return true;
    return false;
}

SDL_Texture* SpriteCache::GetSvg(const std::string& path, Size drawnSize) {
    drawnSize = {std::clamp(drawnSize.w, 1, maxTextureSize), std::clamp(drawnSize.h, 1, maxTextureSize)};
    SvgState& state = svgStates[path];
    state.Record(frame, drawnSize);
    if (TexturePtr* exact = textures.Find({path, drawnSize})) {
        state.raster = drawnSize;
        state.hasRaster = true;
        return exact->get();
    }
    if (state.hasRaster) {
        // A raster made for a size a pixel or two away looks the same when scaled.
        if (Near(state.raster, drawnSize, svgSizeTolerance))
            if (TexturePtr* near = textures.Find({path, state.raster})) return near->get();
        // While the size changes from frame to frame (a scale animation), rasterising each frame would
        // cost more than the frame itself (milliseconds for a pad of a few hundred pixels); the latest
        // raster is scaled instead until the size holds for one frame, and then made sharp at that size.
        if (state.beforeCount > 0 && !state.DrawnBefore(drawnSize))
            if (TexturePtr* latest = textures.Find({path, state.raster})) return latest->get();
    }

    const SvgSource* source = LoadSvgSource(path);
    if (!source) return nullptr;
    // The raster covers the drawn rectangle at the artwork's own aspect ratio (SDL_image keeps it), so
    // stretching to a rectangle of another shape only ever scales down, which stays sharp.
    float rasterW = static_cast<float>(drawnSize.w), rasterH = static_cast<float>(drawnSize.h);
    bool byWidth = rasterW / rasterH > source->aspect;
    if (byWidth)
        rasterH = rasterW / source->aspect;
    else
        rasterW = rasterH * source->aspect;
    // Beyond the renderer's largest texture the raster is made as large as fits and scaled up instead.
    float shrink = std::min(1.f, static_cast<float>(maxTextureSize) / std::max(rasterW, rasterH));
    int w = byWidth ? std::max(1, static_cast<int>(rasterW * shrink)) : 0;
    int h = byWidth ? 0 : std::max(1, static_cast<int>(rasterH * shrink));
    RWopsPtr rw(SDL_RWFromConstMem(source->bytes.data(), static_cast<int>(source->bytes.size())));
    SurfacePtr surface(rw ? IMG_LoadSizedSVG_RW(rw.get(), w, h) : nullptr);
    if (!surface) {
        Fail(path, std::string("it is not a readable SVG image: ") + IMG_GetError());
        return nullptr;
    }
    int coverW =
        byWidth ? w : std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * source->aspect)));
    int coverH =
        byWidth ? std::max(1, static_cast<int>(std::lround(static_cast<float>(w) / source->aspect))) : h;
    surface = CropTo(std::move(surface), coverW, coverH);
    state.raster = drawnSize;
    state.hasRaster = true;
    return Store({path, drawnSize}, std::move(surface));
}

SDL_Texture* SpriteCache::GetImage(const std::string& path) {
    if (TexturePtr* found = textures.Find({path, {}})) return found->get();
    auto file = ResolveAsset(path);
    if (file.empty()) {
        Fail(path, "it is not a path inside the asset folder");
        return nullptr;
    }
    SurfacePtr surface(IMG_Load(file.string().c_str()));
    if (!surface) {
        Fail(path, std::string("it cannot be loaded: ") + IMG_GetError());
        return nullptr;
    }
    return Store({path, {}}, std::move(surface));
}

const SpriteCache::SvgSource* SpriteCache::LoadSvgSource(const std::string& path) {
    if (auto found = svgSources.find(path); found != svgSources.end()) return &found->second;
    auto file = ResolveAsset(path);
    if (file.empty()) {
        Fail(path, "it is not a path inside the asset folder");
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Fail(path, "the file cannot be opened: " + file.string());
        return nullptr;
    }
    SvgSource source;
    source.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // SDL_image 2.6 leaks the parsed image of a file it then refuses for having no size, which is what
    // anything but SVG parses to; such files are turned away before it sees them.
    if (source.bytes.find("<svg") == std::string::npos) {
        Fail(path, "it is not an SVG image (no <svg> element)");
        return nullptr;
    }
    // Rasterising once at the artwork's own size tells its aspect ratio and whether it parses at all.
    RWopsPtr rw(SDL_RWFromConstMem(source.bytes.data(), static_cast<int>(source.bytes.size())));
    SurfacePtr natural(rw ? IMG_LoadSizedSVG_RW(rw.get(), 0, 0) : nullptr);
    if (!natural || natural->w <= 0 || natural->h <= 0) {
        Fail(path, std::string("it is not a readable SVG image: ") + IMG_GetError());
        return nullptr;
    }
    source.aspect = static_cast<float>(natural->w) / static_cast<float>(natural->h);
    return &svgSources.emplace(path, std::move(source)).first->second;
}

SDL_Texture* SpriteCache::Store(Key key, SurfacePtr surface) {
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer, surface.get()));
    if (!texture) {
        Fail(key.path, std::string("the renderer refused its texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    std::size_t cost = static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h) * 4;
    return textures.Insert(std::move(key), std::move(texture), cost).get();
}

void SpriteCache::Fail(const std::string& path, const std::string& why) {
    if (failedPaths.insert(path).second) LogError("sprite \"" + path + "\" cannot be drawn: " + why);
}

}  // namespace engine
