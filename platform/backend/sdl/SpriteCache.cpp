// Loads sprites with SDL_image: SVG through IMG_LoadSizedSVG_RW at the drawn size, on worker threads,
// other formats as they are.
#include "platform/backend/sdl/SpriteCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/backend/sdl/SvgRasterJob.h"
#include "platform/base/AssetFile.h"
#include "platform/base/ContentHash.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"

namespace engine {
namespace {

// Supplies SDL textures for sprite paths, loading each non-SVG picture once and rasterising SVGs
// at or near the size they are drawn. BeginFrame must come first in a frame, as the size history
// and the staleness of hints are counted in frames; PrepareAhead then queues background rasters,
// Prepare makes what the frame lacks, and Get hands out textures. An SVG goes through Resolve,
// which picks an existing raster or asks for one, then Plan, MakeRasters and Store. Workers only
// fill surfaces and job objects, while the maps, counters and textures are touched by the calling
// thread alone.
bool IsSvg(std::string_view path) {
    if (path.size() < 4) return false;
    std::string ext(path.substr(path.size() - 4));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

// Each side is compared on its own: at a tolerance of 2, 100x50 is near 102x48 but not 103x50.
// NearKey searches the same square of sizes.
bool Near(Size a, Size b, int tolerance) {
    return std::abs(a.w - b.w) <= tolerance && std::abs(a.h - b.h) <= tolerance;
}

// Counts four bytes a pixel whatever the surface's format, as PrepareAhead's estimate does, so
// 640x480 costs 1,228,800. The casts come before the multiplication so that it is not done in int.
std::size_t PixelBytes(const SDL_Surface& s) {
    return static_cast<std::size_t>(s.w) * static_cast<std::size_t>(s.h) * 4;
}

std::vector<RasterWorkers::Task> BandTasks(const std::shared_ptr<SvgRasterJob>& job) {
    std::vector<RasterWorkers::Task> tasks;
    tasks.reserve(static_cast<std::size_t>(job->BandCount()));
    for (int i = 0; i < job->BandCount(); ++i) tasks.push_back([job, i] { job->RasteriseBand(i); });
    return tasks;
}

}  // namespace

std::size_t SpriteCache::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::string>()(k.path);
    // Width and height are mixed in differently, so 64x32 and 32x64 of one picture get different
    // hashes.
    h ^= (static_cast<std::size_t>(k.size.w) * 0x9E3779B97F4A7C15ull) ^
         (static_cast<std::size_t>(k.size.h) << 20);
    return h;
}

SpriteCache::SpriteCache(SDL_Renderer* renderer, int workerThreads, std::size_t aheadBudget,
                         const std::filesystem::path& diskCacheFolder)
    : renderer(renderer),
      diskCache(diskCacheFolder.empty() ? nullptr : std::make_unique<RasterDiskCache>(diskCacheFolder)),
      aheadBudget(aheadBudget),
      prepared(256, aheadBudget),
      workers(workerThreads) {
    PinRasterFormats();
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0)
        maxTextureSize = std::min(info.max_texture_width, info.max_texture_height);
}

// A path that failed once is refused here before any file is touched, so a broken sprite does not
// cost a load attempt every frame. The drawn size matters only for SVG; other pictures have one
// texture that the renderer scales.
SDL_Texture* SpriteCache::Get(std::string_view path, Size drawnSize) {
    std::string key(path);
    if (failedPaths.contains(key)) return nullptr;
    return IsSvg(path) ? GetSvg(key, drawnSize) : GetImage(key);
}

void SpriteCache::BeginFrame() {
    // The counter moves first because both calls below and every later Record and hint work with
    // the new frame's number. Collecting before cancelling keeps a raster that has already
    // finished even if its hint has gone stale.
    ++frame;
    CollectAhead();
    CancelStaleAhead();
}

// The size states go too, since they name rasters whose textures are gone. Parsed sources and
// prepared surfaces stay: they belong to no renderer, so textures can be made again without
// reading the files.
void SpriteCache::DropTextures() {
    textures.Clear();
    svgStates.clear();
}

// Keeps the distinct sizes drawn in this frame and in the one before it. Prepare and GetSvg may
// both record the same size in one frame; the second call changes nothing.
void SpriteCache::SvgState::Record(std::uint64_t current, Size drawn) {
    if (frame != current) {
        // The earlier sizes count only if they come from the frame directly before. A picture last
        // drawn in frame 10 and again in frame 12 starts with no history, so Resolve does not take
        // it for an animation.
        beforeCount = frame + 1 == current ? nowCount : 0;
        before = now;
        nowCount = 0;
        frame = current;
    }
    for (int i = 0; i < nowCount; ++i)
        if (now[static_cast<std::size_t>(i)] == drawn) return;
    // A size that finds the array full is not remembered, so DrawnBefore answers false for it in
    // the next frame.
    if (nowCount < static_cast<int>(now.size())) now[static_cast<std::size_t>(nowCount++)] = drawn;
}

bool SpriteCache::SvgState::DrawnBefore(Size drawn) const {
    for (int i = 0; i < beforeCount; ++i)
        if (before[static_cast<std::size_t>(i)] == drawn) return true;
    return false;
}

// Each side is limited separately, so with a limit of 4096 a drawn 5000x100 becomes 4096x100; the
// renderer stretches the texture over the real rectangle. The lower bound of 1 keeps empty or
// negative sizes out of the keys.
Size SpriteCache::Clamp(Size drawn) const {
    return {std::clamp(drawn.w, 1, maxTextureSize), std::clamp(drawn.h, 1, maxTextureSize)};
}

// Finds a key within the tolerance for which contains answers true, or null. The result points at
// scratch, so it holds only until scratch is changed or goes away.
template <class Contains>
const SpriteCache::Key* SpriteCache::NearKey(const std::string& path, Size size, Contains contains,
                                             Key& scratch) const {
    // Nearest first, so that of several near rasters the one closest to the drawn size is used.
    scratch.path = path;
    // Distance is the sum of both sides' differences. For 100x50, distance 0 tries the exact size,
    // and distance 1 tries 99x50, 100x51, 100x49 and 101x50 in that order.
    for (int distance = 0; distance <= 2 * svgSizeTolerance; ++distance)
        for (int dw = -svgSizeTolerance; dw <= svgSizeTolerance; ++dw) {
            int dh = distance - std::abs(dw);
            if (dh < 0 || dh > svgSizeTolerance) continue;
            for (int sign : {1, -1}) {
                scratch.size = {size.w + dw, size.h + sign * dh};
                if (scratch.size.w > 0 && scratch.size.h > 0 && contains(scratch)) return &scratch;
                // With no height difference both signs give the same size, so the second lookup is
                // skipped.
                if (dh == 0) break;
            }
        }
    return nullptr;
}

// Picks the cheapest acceptable source for one drawn size and asks for a new raster only when none
// is left. With pending given, a raster already planned for this frame counts as found although
// its texture does not exist yet; with null, only finished work counts.
SpriteCache::Choice SpriteCache::Resolve(const std::string& path, Size drawn, SvgState& state,
                                         const PendingRasters* pending) {
    // Notes this raster as the picture's latest, the one later frames compare with and scale. A
    // null texture here means the raster is still only planned.
    auto use = [&](Size raster, SDL_Texture* texture) {
        state.raster = raster;
        state.hasRaster = true;
        return Choice{texture, texture == nullptr, false};
    };
    Key exact{path, drawn};
    if (TexturePtr* found = textures.Find(exact)) return use(drawn, found->get());
    if (pending && pending->contains(exact)) return use(drawn, nullptr);
    if (state.hasRaster) {
        // A raster made for a size a pixel or two away looks the same when scaled.
        if (Near(state.raster, drawn, svgSizeTolerance)) {
            // The state keeps the raster's own size, not the drawn one, so slow growth cannot
            // creep on unnoticed: at a tolerance of 2, a raster 100 wide serves 102 but not 104.
            Key latest{path, state.raster};
            if (TexturePtr* near = textures.Find(latest)) return Choice{near->get(), false, false};
            if (pending && pending->contains(latest)) return Choice{nullptr, true, false};
        }
    }
    // A raster prepared ahead at this size or near it becomes a texture now, which costs a copy of its
    // pixels rather than a rasterisation.
    Key scratch;
    const Key* ready = prepared.Contains(exact)
                           ? &exact
                           : NearKey(
                                 path, drawn, [this](const Key& k) { return prepared.Contains(k); }, scratch);
    if (ready) {
        Key key = *ready;
        // Take moves the surface out of the prepared set, and Store frees it once the texture
        // exists, so the pixels are not kept twice.
        std::optional<SurfacePtr> surface = prepared.Take(key);
        SDL_Texture* texture = Store(key, std::move(*surface));
        // Store has already recorded the failure; answering without a request to rasterise keeps
        // the caller from trying again.
        if (!texture) return Choice{};
        ++counters.preparedUsed;
        return use(key.size, texture);
    }
    // While the size changes from frame to frame (a scale animation), rasterising each frame would cost
    // more than the frame itself (milliseconds for a pad of a few hundred pixels); the latest raster is
    // scaled instead until the size holds for one frame, and then made sharp at that size.
    if (state.hasRaster && state.beforeCount > 0 && !state.DrawnBefore(drawn)) {
        // Sizes 100, 90, 80, 80 in successive frames draw the raster of 100 three times; in the
        // fourth frame 80 is found in the history, this branch is passed over and a raster of 80
        // is made.
        Key latest{path, state.raster};
        if (TexturePtr* found = textures.Find(latest)) return Choice{found->get(), false, false};
        if (pending && pending->contains(latest)) return Choice{nullptr, true, false};
    }
    return Choice{nullptr, false, true};
}

// After Prepare the first Resolve normally finds the texture. Otherwise the raster is planned and
// made on the spot for this one sprite, and the second Resolve looks up the result.
SDL_Texture* SpriteCache::GetSvg(const std::string& path, Size drawnSize) {
    Size drawn = Clamp(drawnSize);
    SvgState& state = svgStates[path];
    state.Record(frame, drawn);
    Choice choice = Resolve(path, drawn, state, nullptr);
    if (!choice.rasterise) return choice.texture;
    PendingRasters pending;
    std::vector<std::shared_ptr<RasterWorkers::Group>> waits;
    Plan(path, drawn, state, pending, waits);
    MakeRasters(pending, waits);
    if (failedPaths.contains(path)) return nullptr;
    Choice made = Resolve(path, drawn, state, nullptr);
    return made.texture;
}

// Plans every use before making anything, so all the frame's bands reach the workers together.
// Later uses see earlier plans: the same picture at 64x64 and then 65x65 needs one raster. Other
// formats are skipped here and loaded when drawn.
void SpriteCache::Prepare(const std::vector<Use>& uses) {
    PendingRasters pending;
    std::vector<std::shared_ptr<RasterWorkers::Group>> waits;
    std::string path;
    for (const Use& use : uses) {
        if (!IsSvg(use.path)) continue;
        path.assign(use.path);
        if (failedPaths.contains(path)) continue;
        Size drawn = Clamp(use.size);
        SvgState& state = svgStates[path];
        state.Record(frame, drawn);
        if (Resolve(path, drawn, state, &pending).rasterise) Plan(path, drawn, state, pending, waits);
    }
    if (!pending.empty() || !waits.empty()) MakeRasters(pending, waits);
}

void SpriteCache::Plan(const std::string& path, Size drawn, SvgState& state, PendingRasters& pending,
                       std::vector<std::shared_ptr<RasterWorkers::Group>>& waits) {
    // A raster of this picture near this size being made in the background is hurried along rather than
    // made a second time.
    Key exact{path, drawn}, scratch;
    auto live = [this](const Key& k) {
        auto found = ahead.find(k);
        return found != ahead.end() && !found->second.cancelled;
    };
    const Key* queued = live(exact) ? &exact : NearKey(path, drawn, live, scratch);
    if (queued) {
        const Ahead& entry = ahead.at(*queued);
        workers.Promote(entry.group);
        waits.push_back(entry.group);
        pending.emplace(*queued, nullptr);
        state.raster = queued->size;
        state.hasRaster = true;
        return;
    }
    // A raster prepared ahead and left on disk is read back at the size it was made for.
    Size size = drawn;
    auto stored = [this](const Key& k) { return onDisk.contains(k); };
    if (const Key* kept = stored(exact) ? &exact : NearKey(path, drawn, stored, scratch)) {
        size = kept->size;
        readBack.insert(*kept);
        onDisk.erase(*kept);
    }
    const SvgSource* source = LoadSvgSource(path);
    if (!source) return;
    auto job = std::make_shared<SvgRasterJob>(source->document, source->natural, size, maxTextureSize);
    if (diskCache) job->UseCache(diskCache.get(), source->contentHash, source->document->Bytes().size());
    pending.emplace(Key{path, size}, std::move(job));
    state.raster = size;
    state.hasRaster = true;
}

void SpriteCache::MakeRasters(PendingRasters& pending,
                              std::vector<std::shared_ptr<RasterWorkers::Group>>& waits) {
    struct Band {
        std::shared_ptr<SvgRasterJob> job;
        int index;
        long cost;
    };
    std::vector<Band> bands;
    std::vector<RasterWorkers::Task> tasks;
    auto group = workers.NewGroup();
    RasterWorkers* pool = &workers;
    for (auto& [key, job] : pending) {
        if (!job) continue;
        if (job->HasCache()) {
            // The disk first; only a raster it does not hold is rasterised, in bands queued behind.
            tasks.push_back([pool, group, job = job] {
                if (!job->LoadCached()) pool->Add(group, RasterWorkers::Lane::Frame, BandTasks(job));
            });
            continue;
        }
        for (int i = 0; i < job->BandCount(); ++i)
            bands.push_back({job, i, static_cast<long>(job->BandRows(i)) * job->Covered().w});
    }
    if (!bands.empty() || !tasks.empty()) {
        // The largest first, so the frame does not end waiting on one large band started last.
        std::stable_sort(bands.begin(), bands.end(),
                         [](const Band& a, const Band& b) { return a.cost > b.cost; });
        tasks.reserve(tasks.size() + bands.size());
        for (Band& band : bands)
            tasks.push_back([job = std::move(band.job), i = band.index] { job->RasteriseBand(i); });
        workers.Add(group, RasterWorkers::Lane::Frame, std::move(tasks));
        waits.push_back(std::move(group));
    }
    workers.Wait(waits);
    bool rasterised = false;
    for (auto& [key, job] : pending) {
        if (!job) continue;
        SurfacePtr surface = job->TakeSurface();
        if (!surface) {
            Fail(key.path, "it is not a readable SVG image: " + job->Error());
            continue;
        }
        if (readBack.erase(key) > 0 && job->FromCache())
            ++counters.preparedUsed;
        else
            ++counters.rasterisedForFrames;
        if (job->FromCache())
            ++counters.fromDisk;
        else
            rasterised = true;
        Store(key, std::move(surface));
    }
    readBack.clear();
    if (rasterised) ReleaseFreedMemory();
    // Background rasters hurried along for this frame are ready now.
    CollectAhead();
}

void SpriteCache::PrepareAhead(std::string_view path, Size drawnSize) {
    if (frame < 2 || !IsSvg(path)) return;
    std::string key(path);
    if (failedPaths.contains(key)) return;
    Size drawn = Clamp(drawnSize);
    Key exact{key, drawn}, scratch;
    auto covered = [&](const auto& has) -> const Key* {
        return has(exact) ? &exact : NearKey(key, drawn, has, scratch);
    };
    if (covered([this](const Key& k) { return textures.Contains(k); }) ||
        covered([this](const Key& k) { return prepared.Contains(k); }) ||
        covered([this](const Key& k) { return onDisk.contains(k); }))
        return;
    if (const Key* queued = covered([this](const Key& k) { return ahead.contains(k); })) {
        ahead.at(*queued).hinted = frame;
        return;
    }
    std::size_t estimate = static_cast<std::size_t>(drawn.w) * static_cast<std::size_t>(drawn.h) * 4;
    if (prepared.Cost() + aheadBytes + estimate > aheadBudget) return;

    auto job = std::make_shared<AheadJob>();
    job->path = key;
    job->size = drawn;
    job->maxTextureSize = maxTextureSize;
    if (auto source = svgSources.find(key); source != svgSources.end()) {
        job->known = source->second;
    } else {
        job->file = ResolveAsset(key);
        if (job->file.empty()) {
            Fail(key, "it is not a path inside the asset folder");
            return;
        }
    }
    auto group = workers.NewGroup();
    // The first task reads the file and plans the raster; its bands then queue behind it, in the
    // background lane, or in the frame lane if a frame has come to need them meanwhile.
    RasterWorkers* pool = &workers;
    RasterDiskCache* disk = diskCache.get();
    workers.Add(group, RasterWorkers::Lane::Background, {[pool, disk, group, job] {
                    if (job->known) {
                        job->source = *job->known;
                    } else if (!ReadSvgSource(job->file, job->source, job->failure)) {
                        return;
                    }
                    job->raster = std::make_shared<SvgRasterJob>(job->source.document, job->source.natural,
                                                                 job->size, job->maxTextureSize);
                    if (disk) {
                        job->raster->UseCache(disk, job->source.contentHash,
                                              job->source.document->Bytes().size());
                        // Left on disk until a frame draws it, rather than in memory meanwhile.
                        job->raster->KeepOnDiskOnly();
                        if (job->raster->LoadCached()) return;
                    }
                    pool->Add(group, RasterWorkers::Lane::Background, BandTasks(job->raster));
                }});
    ahead.emplace(std::move(exact), Ahead{std::move(job), std::move(group), estimate, frame, false});
    aheadBytes += estimate;
}

void SpriteCache::CancelStaleAhead() {
    for (auto& [key, entry] : ahead) {
        // A hint from this frame or the one before still counts. One given in frame 10 survives
        // the check of frame 11 and is stale in frame 12.
        if (entry.cancelled || entry.hinted + 1 >= frame) continue;
        // A raster that a frame is waiting for is never cancelled; one whose bands have started finishes
        // and is dropped then.
        if (workers.Cancel(entry.group)) {
            // The entry is only marked, since its group may not have finished; CollectAhead erases
            // it later. Its share of the budget is free at once.
            entry.cancelled = true;
            aheadBytes -= entry.estimate;
        }
    }
}

void SpriteCache::CollectAhead() {
    for (auto it = ahead.begin(); it != ahead.end();) {
        if (!workers.Finished(*it->second.group)) {
            ++it;
            continue;
        }
        AheadJob& job = *it->second.job;
        if (it->second.cancelled) {
            it = ahead.erase(it);
            continue;
        }
        aheadBytes -= it->second.estimate;
        if (!job.failure.empty()) {
            Fail(job.path, job.failure);
        } else if (job.raster && job.raster->OnDiskOnly()) {
            if (!svgSources.contains(job.path)) svgSources.emplace(job.path, job.source);
            // Only a note that it is there; a window resized again and again leaves many.
            if (onDisk.size() >= maxOnDisk) onDisk.clear();
            onDisk.insert(it->first);
            ++counters.preparedAhead;
            if (job.raster->FromCache()) ++counters.fromDisk;
        } else {
            if (!svgSources.contains(job.path)) svgSources.emplace(job.path, job.source);
            SurfacePtr surface = job.raster ? job.raster->TakeSurface() : nullptr;
            if (!surface) {
                Fail(job.path, "it is not a readable SVG image: " + (job.raster ? job.raster->Error() : ""));
            } else {
                std::size_t cost = PixelBytes(*surface);
                prepared.Insert(it->first, std::move(surface), cost);
                ++counters.preparedAhead;
                if (job.raster->FromCache()) ++counters.fromDisk;
            }
        }
        it = ahead.erase(it);
    }
}

SDL_Texture* SpriteCache::GetImage(const std::string& path) {
    // The empty size makes one key per file for all drawn sizes. It cannot meet an SVG's key,
    // whose sides are at least 1.
    if (TexturePtr* found = textures.Find({path, {}})) return found->get();
    auto file = ResolveAsset(path);
    if (file.empty()) {
        Fail(path, "it is not a path inside the asset folder");
        return nullptr;
    }
    // Checked before decoding, so a file that breaks the limit is never handed to SDL_image.
    if (std::string problem = AssetFileProblem(file, AssetLimits::imageBytes); !problem.empty()) {
        Fail(path, "the file " + problem);
        return nullptr;
    }
    SurfacePtr surface(IMG_Load(file.string().c_str()));
    if (!surface) {
        Fail(path, std::string("it cannot be loaded: ") + IMG_GetError());
        return nullptr;
    }
    return Store({path, {}}, std::move(surface));
}

bool SpriteCache::ReadSvgSource(const std::filesystem::path& file, SvgSource& source, std::string& why) {
    auto read = ReadAssetFile(file, AssetLimits::imageBytes);
    if (!read) {
        why = "the file " + read.ErrorText() + ": " + file.string();
        return false;
    }
    std::string bytes = std::move(read.Value());
    // SDL_image 2.6 leaks the parsed image of a file it then refuses for having no size, which is what
    // anything but SVG parses to; such files are turned away before it sees them.
    if (bytes.find("<svg") == std::string::npos) {
        why = "it is not an SVG image (no <svg> element)";
        return false;
    }
    source.contentHash = ContentHash(bytes.data(), bytes.size());
    auto document = std::make_shared<const SvgDocument>(std::move(bytes));
    if (auto declared = document->DeclaredSize()) {
        // What SDL_image makes of the declared size when asked for the artwork at its own scale.
        // Rasters are made at the artwork's aspect ratio; a declared size past this limit would cost
        // gigabytes, or seconds a frame for a sliver of picture.
        constexpr float side = AssetLimits::imageSide;
        if (!(declared->x <= side && declared->y <= side)) {
            why = "it declares a size of " + std::to_string(declared->x) + "x" + std::to_string(declared->y) +
                  ", over the limit of " + std::to_string(AssetLimits::imageSide) + " pixels a side";
            return false;
        }
        source.natural = {static_cast<int>(std::ceil(declared->x)), static_cast<int>(std::ceil(declared->y))};
    } else {
        // The root does not tell; rasterising once at the artwork's own size does.
        const std::string& svg = document->Bytes();
        RWopsPtr rw(SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size())));
        SurfacePtr natural(rw ? IMG_LoadSizedSVG_RW(rw.get(), 0, 0) : nullptr);
        if (!natural) {
            why = std::string("it is not a readable SVG image: ") + IMG_GetError();
            return false;
        }
        source.natural = {natural->w, natural->h};
    }
    if (source.natural.w <= 0 || source.natural.h <= 0) {
        why = "it is not a readable SVG image: it has no size";
        return false;
    }
    if (source.natural.w > AssetLimits::imageSide || source.natural.h > AssetLimits::imageSide) {
        why = "it declares a size of " + std::to_string(source.natural.w) + "x" +
              std::to_string(source.natural.h) + ", over the limit of " +
              std::to_string(AssetLimits::imageSide) + " pixels a side";
        return false;
    }
    source.document = std::move(document);
    return true;
}

// Reads on the calling thread the first time and answers from memory afterwards. Null means the
// failure has already been reported.
const SpriteCache::SvgSource* SpriteCache::LoadSvgSource(const std::string& path) {
    if (auto found = svgSources.find(path); found != svgSources.end()) return &found->second;
    auto file = ResolveAsset(path);
    if (file.empty()) {
        Fail(path, "it is not a path inside the asset folder");
        return nullptr;
    }
    SvgSource source;
    std::string why;
    if (!ReadSvgSource(file, source, why)) {
        Fail(path, why);
        return nullptr;
    }
    return &svgSources.emplace(path, std::move(source)).first->second;
}

SDL_Texture* SpriteCache::Store(Key key, SurfacePtr surface) {
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer, surface.get()));
    if (!texture) {
        // A refusal at one size marks the whole path, so the picture is not tried at other sizes
        // either.
        Fail(key.path, std::string("the renderer refused its texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    // Near-size rasters and animated sizes are stretched when drawn; linear filtering keeps that
    // smooth.
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    return textures.Insert(std::move(key), std::move(texture), PixelBytes(*surface)).get();
}

void SpriteCache::Fail(const std::string& path, const std::string& why) {
    // The insertion succeeds only the first time, so a path is logged once however often it fails.
    if (failedPaths.insert(path).second) LogError("sprite \"" + path + "\" cannot be drawn: " + why);
}

}  // namespace engine
