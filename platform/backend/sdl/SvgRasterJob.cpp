// Plans a raster's size as the sprite cache always has, and makes it in one call or in bands.
#include "platform/backend/sdl/SvgRasterJob.h"

#include <SDL_image.h>

// glibc's malloc_trim walks glibc's own heap; under a sanitizer, which brings its own allocator, that heap
// was never set up and the walk crashes.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PULVANO_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PULVANO_SANITIZER_ALLOCATOR 1
#endif
#if defined(__GLIBC__) && !defined(PULVANO_SANITIZER_ALLOCATOR)
#define PULVANO_TRIM_HEAP 1
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// SDL_image sizes its raster with a rounding-up that float error can push one pixel past the scaled
// artwork, leaving a transparent last row or column that would blur the edge once stretched. The
// raster is cut back to the size the artwork covers.
// Every raster leaves in `rasterFormat`, so the disk cache is told its format rather than reading the
// SDL_PixelFormat the surface shares with other threads' surfaces. It is the format SDL's renderers take
// as it is (the software renderer's own), so turning a raster into a texture, from the rasteriser or from
// the disk, is a copy of rows rather than a conversion of every pixel on the thread that draws.
constexpr Uint32 rasterFormat = SDL_PIXELFORMAT_ARGB8888;

SurfacePtr CropTo(SurfacePtr surface, int w, int h) {
    SurfacePtr cropped(SDL_CreateRGBSurfaceWithFormat(0, std::min(w, surface->w), std::min(h, surface->h), 32,
                                                      rasterFormat));
    if (!cropped) return nullptr;
    SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_NONE);
    SDL_BlitSurface(surface.get(), nullptr, cropped.get(), nullptr);
    return cropped;
}

SurfacePtr Rasterise(std::string_view svg, int w, int h, std::string& error) {
    RWopsPtr rw(SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size())));
    SurfacePtr raster(rw ? IMG_LoadSizedSVG_RW(rw.get(), w, h) : nullptr);
    if (!raster) error = IMG_GetError();
    return raster;
}

}  // namespace

void PinRasterFormats() {
    static const bool pinned = [] {
        // Never freed: a format pinned for good is not a leak, and no surface outlives it.
        static SDL_PixelFormat* const formats[] = {SDL_AllocFormat(rasterFormat),
                                                   SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32)};
        return formats[0] && formats[1];
    }();
    (void)pinned;
}

void ReleaseFreedMemory() {
#if defined(PULVANO_TRIM_HEAP)
    malloc_trim(0);
#endif
}

SvgRasterJob::SvgRasterJob(std::shared_ptr<const SvgDocument> doc, Size natural, Size drawn,
                           int maxTextureSize)
    : document(std::move(doc)), drawnSize(drawn), textureLimit(maxTextureSize) {
    PinRasterFormats();
    aspect = static_cast<float>(std::max(1, natural.w)) / static_cast<float>(std::max(1, natural.h));
    // The raster covers the drawn rectangle at the artwork's own aspect ratio (SDL_image keeps it), so
    // stretching to a rectangle of another shape only ever scales down, which stays sharp.
    float rasterW = static_cast<float>(std::max(1, drawn.w)),
          rasterH = static_cast<float>(std::max(1, drawn.h));
    byWidth = rasterW / rasterH > aspect;
    if (byWidth)
        rasterH = rasterW / aspect;
    else
        rasterW = rasterH * aspect;
    // Beyond the renderer's largest texture the raster is made as large as fits and scaled up instead.
    float shrink = std::min(1.f, static_cast<float>(maxTextureSize) / std::max(rasterW, rasterH));
    requestW = byWidth ? std::max(1, static_cast<int>(rasterW * shrink)) : 0;
    requestH = byWidth ? 0 : std::max(1, static_cast<int>(rasterH * shrink));
    cover.w = byWidth ? requestW
                      : std::max(1, static_cast<int>(std::lround(static_cast<float>(requestH) * aspect)));
    cover.h = byWidth ? std::max(1, static_cast<int>(std::lround(static_cast<float>(requestW) / aspect)))
                      : requestH;

    int count = 1;
    auto declared = document->DeclaredSize();
    long pixels = static_cast<long>(cover.w) * cover.h;
    if (document->CanBand() && declared && pixels >= 2L * bandPixels) {
        count = static_cast<int>((pixels + bandPixels - 1) / bandPixels);
        count = std::clamp(count, 1, std::min(maxBands, std::max(1, cover.h / minBandRows)));
    }
    if (count > 1) {
        // SDL_image scales the picture's own size by the requested side over the picture's side.
        scale =
            byWidth ? static_cast<float>(requestW) / declared->x : static_cast<float>(requestH) / declared->y;
    }
    bands.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        bands[static_cast<std::size_t>(i)].firstRow =
            static_cast<int>(static_cast<long>(cover.h) * i / count);
        bands[static_cast<std::size_t>(i)].endRow =
            static_cast<int>(static_cast<long>(cover.h) * (i + 1) / count);
    }
    bandsLeft.store(count, std::memory_order_relaxed);
}

void SvgRasterJob::UseCache(RasterDiskCache* diskCache, std::uint64_t contentHash,
                            std::uint64_t contentBytes) {
    cache = diskCache;
    cacheKey = {contentHash, contentBytes, drawnSize.w, drawnSize.h, textureLimit};
}

bool SvgRasterJob::LoadCached() {
    if (!cache) return false;
    if (diskOnly) {
        if (!cache->Holds(cacheKey, cover.w, cover.h)) return false;
        fromCache = true;
        onDiskOnly = true;
        for (Band& band : bands) band.error.clear();
        return true;
    }
    SurfacePtr cached = cache->Read(cacheKey, cover.w, cover.h);
    if (!cached) return false;
    surface = std::move(cached);
    fromCache = true;
    for (Band& band : bands) band.error.clear();
    return true;
}

int SvgRasterJob::BandRows(int index) const {
    const Band& band = bands[static_cast<std::size_t>(index)];
    return band.endRow - band.firstRow;
}

void SvgRasterJob::RasteriseBand(int index) {
    if (fromCache) return;
    RasteriseOwnBand(index);
    // The band that finishes the raster keeps it on disk for the next start; the other bands' rows are
    // seen through the count.
    if (bandsLeft.fetch_sub(1, std::memory_order_acq_rel) != 1 || !cache || !surface) return;
    for (const Band& b : bands)
        if (!b.error.empty()) return;
    if (cache->Write(cacheKey, *surface, rasterFormat) && diskOnly) {
        surface.reset();
        onDiskOnly = true;
        ReleaseFreedMemory();
    }
}

void SvgRasterJob::RasteriseOwnBand(int index) {
    Band& band = bands[static_cast<std::size_t>(index)];
    if (bands.size() == 1) {
        SurfacePtr raster = Rasterise(document->Bytes(), requestW, requestH, band.error);
        if (raster) {
            surface = CropTo(std::move(raster), cover.w, cover.h);
            if (!surface) band.error = std::string("the raster cannot be copied: ") + SDL_GetError();
        }
        return;
    }
    // Made by the first band to start, not when the job is planned: a raster found on disk needs none.
    std::call_once(surfaceMade, [this] {
        surface.reset(SDL_CreateRGBSurfaceWithFormat(0, cover.w, cover.h, 32, rasterFormat));
    });
    if (!surface) {
        band.error = std::string("no memory for the raster: ") + SDL_GetError();
        return;
    }
    const int rows = band.endRow - band.firstRow;
    // The band's rows in the picture's own pixels, widened by two raster pixels so that shapes whose
    // antialiased edge reaches into the band are kept.
    const float top = static_cast<float>(band.firstRow) / scale;
    const float height = static_cast<float>(rows) / scale;
    std::string svg = document->Band(top, height, 2.f / scale);
    // Asked for by the same side as the whole raster, SDL_image scales the band as it would the whole.
    SurfacePtr raster = Rasterise(svg, byWidth ? requestW : 0, byWidth ? 0 : rows, band.error);
    if (!raster) return;
    // SDL_image's rasters come in another format. (The surfaces' shared format records are not read.)
    raster.reset(SDL_ConvertSurfaceFormat(raster.get(), rasterFormat, 0));
    if (!raster) {
        band.error = std::string("a band cannot be converted: ") + SDL_GetError();
        return;
    }
    const int copyRows = std::min(rows, raster->h);
    const std::size_t rowBytes = static_cast<std::size_t>(std::min(cover.w, raster->w)) * 4;
    for (int y = 0; y < copyRows; ++y)
        std::memcpy(
            static_cast<Uint8*>(surface->pixels) +
                static_cast<std::ptrdiff_t>(band.firstRow + y) * surface->pitch,
            static_cast<const Uint8*>(raster->pixels) + static_cast<std::ptrdiff_t>(y) * raster->pitch,
            rowBytes);
}

SurfacePtr SvgRasterJob::TakeSurface() {
    for (const Band& band : bands)
        if (!band.error.empty()) return nullptr;
    return std::move(surface);
}

std::string SvgRasterJob::Error() const {
    for (const Band& band : bands)
        if (!band.error.empty()) return band.error;
    return surface ? std::string() : std::string("no raster was made");
}

}  // namespace engine
