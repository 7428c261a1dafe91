// One raster of an SVG picture at one drawn size, made by SDL_image in horizontal bands that different
// threads may rasterise at the same time. A small raster is one band, rasterised exactly as a single
// call would; a large one of a picture that SvgDocument can cut is several bands of about
// `bandPixels` each, chosen from the raster's size alone, so a raster has the same pixels whichever
// threads made it.
//
// Thread safety: SDL_image's SVG path (its built-in rasteriser) writes to no state shared between calls:
// the code IMG_LoadSizedSVG_RW reaches in the installed library touches none of the library's writable
// data and calls only SDL's reentrant helpers (memory, maths, string and sorting functions, SDL_SetError,
// which keeps one message per thread). Each band writes only its own rows of the result.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/sdl/RasterDiskCache.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SvgDocument.h"
#include "platform/base/Geometry.h"

namespace engine {

// The allocator keeps what a thread frees in that thread's own pool, and rasterising frees tens of
// megabytes on the workers (the rasteriser's own buffers, rasters handed on or left on disk); this hands
// the free pages back to the system, so that a start with an empty disk cache does not keep them. Any
// thread; it costs a walk over the allocator's pools, so it is called after rasterising, not per draw.
void ReleaseFreedMemory();

// SDL shares one SDL_PixelFormat among all surfaces of a format, made with the first and freed with the
// last under a lock of SDL's own that a thread checker cannot see. The formats rasters pass through are
// made once, here, and kept for the process's life, so that workers never make or free them. Any thread.
void PinRasterFormats();

class SvgRasterJob {
public:
    // Plans a raster of `document` that covers `drawn` at the picture's aspect ratio (that of `natural`,
    // its size at its own scale), no side larger than `maxTextureSize`, cut into bands when it is large.
    // Any thread.
    SvgRasterJob(std::shared_ptr<const SvgDocument> document, Size natural, Size drawn, int maxTextureSize);
    SvgRasterJob(const SvgRasterJob&) = delete;
    SvgRasterJob& operator=(const SvgRasterJob&) = delete;

    // Keeps the raster in `cache` under the picture's content hash and length, the drawn size and the
    // largest texture: LoadCached then looks there first, and the band that finishes the raster writes it
    // there. Before any other call.
    void UseCache(RasterDiskCache* cache, std::uint64_t contentHash, std::uint64_t contentBytes);
    bool HasCache() const { return cache != nullptr; }
    // Takes the raster from the disk cache when a sound entry holds it: then no band needs to run. Any
    // thread; once, before any band.
    bool LoadCached();
    bool FromCache() const { return fromCache; }
    // For a raster made ahead of its draw, wanted on disk only (after UseCache, before LoadCached):
    // LoadCached then only looks that the disk holds a sound entry, and the band that finishes the
    // raster drops it once it is written there.
    void KeepOnDiskOnly() { diskOnly = true; }
    // Whether the raster is in the disk cache and not in memory (disk-only jobs). After every band.
    bool OnDiskOnly() const { return onDiskOnly; }

    int BandCount() const { return static_cast<int>(bands.size()); }
    // Rows of the raster band `index` covers; a measure of its cost.
    int BandRows(int index) const;

    // Rasterises one band into the result. Any thread; each band once, different bands at once.
    void RasteriseBand(int index);

    // After every band has been rasterised (and seen to be by the caller's synchronisation): the raster,
    // or null when it failed, with Error() telling why. Once.
    SurfacePtr TakeSurface();
    std::string Error() const;

    // The raster's size.
    Size Covered() const { return cover; }

    static constexpr int bandPixels = 128 * 1024;
    static constexpr int maxBands = 16;
    static constexpr int minBandRows = 32;

private:
    struct Band {
        int firstRow = 0, endRow = 0;
        std::string error;  // written by the thread that rasterised the band
    };

    void RasteriseOwnBand(int index);

    std::shared_ptr<const SvgDocument> document;
    float aspect = 1;
    int requestW = 0, requestH = 0;  // what a single-band raster asks SDL_image for (one of them 0)
    bool byWidth = true;
    float scale = 1;  // raster pixels per picture pixel, as SDL_image computes it
    Size cover;
    std::vector<Band> bands;
    std::atomic<int> bandsLeft{0};
    RasterDiskCache* cache = nullptr;
    RasterDiskCache::Key cacheKey;
    bool fromCache = false;
    bool diskOnly = false;
    bool onDiskOnly = false;  // written by LoadCached, or by the band that finishes the raster
    Size drawnSize;
    int textureLimit = 0;
    SurfacePtr surface;          // the result; made by the only band, or by the first of several to start
    std::once_flag surfaceMade;  // the first of several bands makes the surface they share
};

}  // namespace engine
