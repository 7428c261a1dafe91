// Textures for sprites named by asset path. SVG artwork is rasterised at the size it is drawn, so it is
// sharp on every screen, and rasterised again when that size changes by more than a couple of pixels
// and then holds for a frame; PNG images are loaded once and scaled by the renderer. Unusable files
// are reported once.
//
// Rasters are made on worker threads: all those a frame needs at once (Prepare), so the frame waits for
// the slowest rather than for all in turn, and, once the first frame is drawn, those of pictures that
// are hidden or off screen now at the size they will be drawn (PrepareAhead), in the background, so
// they are ready when they come on screen. Textures are made only on the thread that owns the renderer.
//
// Threads: every function on the renderer's thread (the one that draws).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/backend/sdl/LruCache.h"
#include "platform/backend/sdl/RasterDiskCache.h"
#include "platform/backend/sdl/RasterWorkers.h"
#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SvgDocument.h"
#include "platform/base/Geometry.h"

namespace engine {

class SvgRasterJob;

class SpriteCache {
public:
    // One draw of a sprite: its asset path (valid for the call) and the size it is drawn at.
    struct Use {
        std::string_view path;
        Size size;
    };

    // What the cache has rasterised, for tests and benchmarks. A raster prepared ahead and left in the
    // disk cache counts as prepared ahead, and as used when a frame reads it back.
    struct Counters {
        std::uint64_t rasterisedForFrames = 0;  // SVG rasters that a frame waited for
        std::uint64_t preparedAhead = 0;        // SVG rasters made in the background, ahead of their draw
        std::uint64_t preparedUsed = 0;         // of those, the ones drawn
        std::uint64_t fromDisk = 0;             // SVG rasters (for frames or ahead) read from the disk cache
    };

    // `workerThreads` rasterise, by default one fewer than the machine's cores; rasters prepared ahead and
    // not drawn yet take at most `aheadBudget` bytes. SVG rasters are kept on disk in `diskCacheFolder`
    // (none when it is empty), by default the user's cache folder.
    explicit SpriteCache(SDL_Renderer* renderer, int workerThreads = RasterWorkers::DefaultThreads(),
                         std::size_t aheadBudget = defaultAheadBudget,
                         const std::filesystem::path& diskCacheFolder = RasterDiskCache::DefaultFolder());
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // A texture to stretch over a rectangle of `drawnSize` pixels, owned by the cache and valid until the
    // next call; nullptr when the file is missing or malformed (logged once per path).
    SDL_Texture* Get(std::string_view path, Size drawnSize);

    // Makes, spread over the workers, every SVG raster that Get would make for these draws, in this
    // order, in this frame; Get then finds them. Returns when they are all made.
    void Prepare(const std::vector<Use>& uses);

    // Queues the raster of an SVG at the size it will be drawn, to be made in the background, unless one
    // near that size is made or queued already. From the second frame on, so that neither the first
    // frame nor an exit right after it waits for such work; within a bound on memory, so that prepared
    // rasters never push drawn textures out. Cheap when there is nothing to do: call it every frame.
    void PrepareAhead(std::string_view path, Size drawnSize);

    // Marks the start of a frame; SVG sizes are compared from one frame to the next. Takes in the rasters
    // finished in the background since the last frame and cancels those no longer asked for.
    void BeginFrame();

    // Forgets every texture, for when the renderer has lost them. Prepared rasters are kept.
    void DropTextures();

    // Returns once no background raster is queued or being made. They are taken in at the next frame.
    // Any thread.
    void WaitForBackground() { workers.WaitForBackground(); }
    // Starts the rasterising threads now, so the first frame does not start them. Any thread.
    void StartWorkers() { workers.Start(); }

    const Counters& Stats() const { return counters; }
    // The bytes of pixels that rasters prepared ahead and not drawn yet hold in memory.
    std::size_t PreparedBytes() const { return prepared.Cost(); }
    // The disk cache's own figures (all zero without one).
    RasterDiskCache::Counters DiskStats() const {
        return diskCache ? diskCache->Stats() : RasterDiskCache::Counters{};
    }

    // How far, in pixels, the drawn size may drift from a rasterised SVG before it is rasterised again.
    static constexpr int svgSizeTolerance = 2;
    // The memory that rasters prepared ahead may take by default, not counting those already drawn: the
    // hidden kits' pictures on a 4K screen.
    static constexpr std::size_t defaultAheadBudget = std::size_t{128} << 20;
    // The most rasters prepared ahead that are known to be on disk at once.
    static constexpr std::size_t maxOnDisk = 1024;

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
        std::shared_ptr<const SvgDocument> document;  // shared with the workers, never changed
        Size natural;                                 // the artwork's size at its own scale
        std::uint64_t contentHash = 0;                // of the file's bytes, for the disk cache
    };
    // A raster being made in the background. The worker writes `loaded`, `source`, `failure` and `raster`
    // before its group finishes; the renderer's thread reads them only after.
    struct AheadJob {
        std::string path;
        Size size;
        std::filesystem::path file;
        std::optional<SvgSource> known;  // the source when it was loaded already
        int maxTextureSize = 0;
        SvgSource source;
        std::string failure;
        std::shared_ptr<SvgRasterJob> raster;
    };
    struct Ahead {
        std::shared_ptr<AheadJob> job;
        std::shared_ptr<RasterWorkers::Group> group;
        std::size_t estimate = 0;  // bytes
        std::uint64_t hinted = 0;  // the last frame that asked for it
        bool cancelled = false;    // no longer asked for: its result is dropped
    };
    // How Get would serve one draw of an SVG.
    struct Choice {
        SDL_Texture* texture = nullptr;  // a texture to draw
        bool pending = false;            // a raster that this frame's Prepare is making
        bool rasterise = false;          // nothing usable: a raster at the drawn size is needed
    };
    using PendingRasters = std::unordered_map<Key, std::shared_ptr<SvgRasterJob>, KeyHash>;

    SDL_Texture* GetSvg(const std::string& path, Size drawnSize);
    SDL_Texture* GetImage(const std::string& path);
    Size Clamp(Size drawn) const;
    Choice Resolve(const std::string& path, Size drawn, SvgState& state, const PendingRasters* pending);
    // The key of a raster of `path` whose size is within the tolerance of `size` in `contains`, or null.
    template <class Contains>
    const Key* NearKey(const std::string& path, Size size, Contains contains, Key& scratch) const;
    // Plans the raster a draw needs into `pending`, or promotes a background raster near it into `waits`.
    void Plan(const std::string& path, Size drawn, SvgState& state, PendingRasters& pending,
              std::vector<std::shared_ptr<RasterWorkers::Group>>& waits);
    void MakeRasters(PendingRasters& pending, std::vector<std::shared_ptr<RasterWorkers::Group>>& waits);
    const SvgSource* LoadSvgSource(const std::string& path);
    // Reads and indexes an SVG file, or says why it cannot be used. Any thread.
    static bool ReadSvgSource(const std::filesystem::path& file, SvgSource& source, std::string& why);
    void CollectAhead();
    // Cancels the background rasters that the last frame did not ask for (a size left behind while the
    // window is resized, a picture no longer hidden), so obsolete work neither runs nor holds the bound.
    void CancelStaleAhead();
    SDL_Texture* Store(Key key, SurfacePtr surface);
    void Fail(const std::string& path, const std::string& why);

    SDL_Renderer* renderer;
    int maxTextureSize = 4096;
    std::unique_ptr<RasterDiskCache> diskCache;  // null: none
    LruCache<Key, TexturePtr, KeyHash> textures{256, std::size_t{192} << 20};
    // Rasters made ahead and not drawn yet. They stay across a lost renderer, being only pixels.
    const std::size_t aheadBudget;
    LruCache<Key, SurfacePtr, KeyHash> prepared;
    std::unordered_map<Key, Ahead, KeyHash> ahead;
    // Rasters prepared ahead that the disk cache holds (read from it or written to it): they are not kept
    // in memory as well, since the frame that first draws one reads it back in a moment.
    std::unordered_set<Key, KeyHash> onDisk;
    // Those of them that the frame being prepared reads back.
    std::unordered_set<Key, KeyHash> readBack;
    std::size_t aheadBytes = 0;  // estimated size of the rasters in `ahead`
    std::unordered_map<std::string, SvgSource> svgSources;
    std::unordered_map<std::string, SvgState> svgStates;
    std::uint64_t frame = 0;
    std::unordered_set<std::string> failedPaths;
    Counters counters;
    // Declared last, so it is destroyed first: no task outlives what it reads.
    RasterWorkers workers;
};

}  // namespace engine
