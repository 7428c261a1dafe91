// Rasters of SVG artwork kept on disk between runs, so that a start needs to read its pictures rather
// than rasterise them. An entry is keyed by a hash of the SVG file's bytes (and their length), the size
// it was drawn at and the renderer's largest texture, which together decide every pixel; a changed
// picture simply has another key. Each entry carries its key and a checksum of its header and pixels,
// and one that does not match in every respect (changed, cut short, corrupt, another version) is never
// used: it is deleted and the raster is made afresh. The folder is bounded: past the limit the entries
// used longest ago are deleted.
//
// Entries are written to a temporary name and renamed into place, so another process reading at the
// same time sees a whole entry or none.
//
// Thread safety: every function may be called from any thread at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/backend/sdl/SdlHandles.h"

namespace engine {

class RasterDiskCache {
public:
    struct Key {
        std::uint64_t contentHash = 0;  // ContentHash (platform/base) of the SVG file's bytes
        std::uint64_t contentBytes = 0;
        int drawnW = 0, drawnH = 0;  // the size the raster was made for
        int maxTextureSize = 0;
    };
    struct Counters {
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;   // no entry
        std::uint64_t refused = 0;  // an entry that did not check out, deleted
        std::uint64_t written = 0;
        std::uint64_t evicted = 0;  // entries deleted to stay within the bound
    };

    // Entries live in `folder` (created on the first write) and take at most `maxBytes` together.
    explicit RasterDiskCache(std::filesystem::path folder, std::uint64_t maxBytes = defaultMaxBytes);

    // $XDG_CACHE_HOME/pulvano/rasters, or ~/.cache/pulvano/rasters; empty when neither is set.
    static std::filesystem::path DefaultFolder();

    // The raster for `key`, which must be `w` x `h` pixels, when a sound entry holds it; null otherwise.
    SurfacePtr Read(const Key& key, int w, int h);
    // Whether an entry for `key` of `w` x `h` pixels is there with a sound header and the right length:
    // a look that reads no pixels (Read checks them when it reads them). One that does not check out is
    // deleted, as by Read.
    bool Holds(const Key& key, int w, int h);
    // Stores a raster; failures are silent: the cache is only ever a shortcut. The raster's pixels are in
    // `pixelFormat` (32 bits a pixel), which the caller knows from making the surface: the shared
    // SDL_PixelFormat a surface points to is never read here, since SDL hands one out to every thread under a
    // lock of its own that a worker thread cannot be seen to have taken.
    // Whether the entry is now on disk.
    bool Write(const Key& key, const SDL_Surface& raster, std::uint32_t pixelFormat = SDL_PIXELFORMAT_RGBA32);

    Counters Stats() const;
    const std::filesystem::path& Folder() const { return folder; }
    // The file an entry for `key` lives in.
    std::filesystem::path EntryPath(const Key& key) const;

    static constexpr std::uint64_t defaultMaxBytes = std::uint64_t{256} << 20;

private:
    void Refuse(const std::filesystem::path& file);
    // Deletes the oldest entries until the folder is within the bound. Called with `trimMutex` held.
    void TrimLocked();

    const std::filesystem::path folder;
    const std::uint64_t maxBytes;
    std::atomic<std::uint64_t> hits{0}, misses{0}, refused{0}, written{0}, evicted{0};
    std::atomic<std::uint64_t> tempCounter{0};
    std::mutex trimMutex;
    bool sized = false;             // guarded by trimMutex: `bytesOnDisk` has been counted
    std::uint64_t bytesOnDisk = 0;  // guarded by trimMutex
};

}  // namespace engine
