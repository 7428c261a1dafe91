// The disk cache of SVG rasters: an entry is read back exactly as written; one that was changed, cut
// short, moved under another key or written by another version is never used (refused and deleted); the
// folder stays within its bound, losing the entries used longest ago; and a sprite cache started afresh
// draws its pictures from the disk, but rasterises again, with the right pixels, when the entry is bad.
// Every cache lives in a scratch folder of the test's own.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/sdl/RasterDiskCache.h"
#include "platform/backend/sdl/SpriteCache.h"
#include "tests/render/RenderTestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::RasterDiskCache;
using engine::SurfacePtr;
using rendertest::Rgba;

// Fills a 32-bit surface with values worked out from position and seed, so a raster read back can
// be checked against the one written. The surface is not checked for null, so a failed SDL
// allocation would crash here rather than fail an expectation.
SurfacePtr Pattern(int w, int h, std::uint32_t seed) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The pitch is in bytes and may include padding after the last pixel, so each row is
            // found by pitch / 4 pixels rather than by w.
            auto* row =
                static_cast<std::uint32_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * (s->pitch / 4);
            // Unsigned arithmetic wraps instead of overflowing. Neighbouring columns differ by
            // 40503 and neighbouring rows by 9973, so rows or columns read back shifted would not
            // compare equal.
            row[x] = seed * 2654435761u + static_cast<std::uint32_t>(x * 40503 + y * 9973);
        }
    return s;
}

// Size and format are compared first, so the row comparison cannot run past the smaller surface.
// Rows are compared one by one over w * 4 bytes, which allows the two pitches to differ, ignores
// padding and requires 4-byte pixels.
bool SamePixels(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h || a.format->format != b.format->format) return false;
    for (int y = 0; y < a.h; ++y)
        if (std::memcmp(static_cast<const char*>(a.pixels) + static_cast<std::ptrdiff_t>(y) * a.pitch,
                        static_cast<const char*>(b.pixels) + static_cast<std::ptrdiff_t>(y) * b.pitch,
                        static_cast<std::size_t>(a.w) * 4) != 0)
            return false;
    return true;
}

// Derives the first two values from `content`, so keys for different pictures differ in both:
// content 7 at 37 x 21 gives {7, 1007, 37, 21, 4096}.
RasterDiskCache::Key KeyFor(std::uint64_t content, int w, int h) {
    return {content, 1000 + content, w, h, 4096};
}

// Members are initialised in the order they are declared, so `scratch` must stay above `folder`,
// whose path is built from its root. The spaces in both names put every test through paths that
// contain them.
class RasterCache : public ::testing::Test {
protected:
    rendertest::ScratchAssets scratch{"raster cache with space"};
    fs::path folder = scratch.Root() / "cache folder";
};

TEST_F(RasterCache, AnEntryReadsBackAsWrittenAndOnlyUnderItsOwnKey) {
    RasterDiskCache cache(folder);
    const SurfacePtr raster = Pattern(37, 21, 1);
    const auto key = KeyFor(7, 37, 21);
    EXPECT_FALSE(cache.Read(key, 37, 21)) << "nothing written yet";
    cache.Write(key, *raster);
    ASSERT_TRUE(fs::exists(cache.EntryPath(key)));
    const SurfacePtr back = cache.Read(key, 37, 21);
    ASSERT_TRUE(back);
    EXPECT_TRUE(SamePixels(*raster, *back));
    // Another picture, another size or another texture limit is another entry.
    EXPECT_FALSE(cache.Read(KeyFor(8, 37, 21), 37, 21));
    // Only the key's width changes, to 38; the size asked for stays 37 x 21. The miss therefore
    // comes from the key and not from the size arguments.
    EXPECT_FALSE(cache.Read(KeyFor(7, 38, 21), 37, 21));
    auto otherLimit = key;
    otherLimit.maxTextureSize = 2048;
    EXPECT_FALSE(cache.Read(otherLimit, 37, 21));
    // Of the five reads only the one after the write is a hit. The four misses found no entry at
    // all, which must not count as a refusal.
    EXPECT_EQ(cache.Stats().hits, 1u);
    EXPECT_EQ(cache.Stats().refused, 0u);
}

// One way of spoiling an entry on disk behind the cache's back, with the label that SCOPED_TRACE
// prints when a check fails.
struct Damage {
    const char* what;
    std::function<void(const fs::path& entry, const fs::path& folder)> apply;
};

// Reads the whole file, lets `change` alter the bytes in memory and writes them all back, so a
// change may also lengthen or shorten the file.
void Edit(const fs::path& file, const std::function<void(std::string&)>& change) {
    std::string bytes;
    {
        // The inner block closes this stream before the same file is opened again and truncated.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    change(bytes);
    // The stream is a temporary, flushed and closed at the end of the statement, so a Read
    // straight after Edit sees the new bytes.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(RasterCache, AChangedOrCorruptEntryIsNeverUsedAndIsDeleted) {
    const Damage damages[] = {
        {"a pixel changed",
         [](const fs::path& e, const fs::path&) {
             // XOR with a nonzero value is sure to change the byte, whatever it held. A 64 x 48
             // raster has 12288 bytes of pixels, so the middle of the file lies well inside them,
             // not in the header.
             Edit(e, [](std::string& b) { b[b.size() / 2] ^= 0x20; });
         }},
        {"the last pixel changed",
         [](const fs::path& e, const fs::path&) { Edit(e, [](std::string& b) { b.back() ^= 1; }); }},
        {"cut short",
         [](const fs::path& e, const fs::path&) { Edit(e, [](std::string& b) { b.resize(b.size() - 4); }); }},
        {"grown", [](const fs::path& e, const fs::path&) { Edit(e, [](std::string& b) { b += "more"; }); }},
        {"the header's size changed",
         [](const fs::path& e, const fs::path&) { Edit(e, [](std::string& b) { b[44] ^= 1; }); }},
        {"another version",
         [](const fs::path& e, const fs::path&) { Edit(e, [](std::string& b) { b[8] ^= 0x7f; }); }},
        {"not an entry at all",
         [](const fs::path& e, const fs::path&) { std::ofstream(e, std::ios::trunc) << "<svg>no</svg>"; }},
        {"an empty file", [](const fs::path& e, const fs::path&) { std::ofstream(e, std::ios::trunc); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each kind of damage starts with an empty folder and a new cache, so the counters start
        // at zero and `refused` must be exactly 1 for this damage alone.
        fs::remove_all(folder);
        RasterDiskCache cache(folder);
        const SurfacePtr raster = Pattern(64, 48, 3);
        const auto key = KeyFor(11, 64, 48);
        cache.Write(key, *raster);
        damage.apply(cache.EntryPath(key), folder);
        EXPECT_FALSE(cache.Read(key, 64, 48));
        EXPECT_EQ(cache.Stats().refused, 1u);
        EXPECT_FALSE(fs::exists(cache.EntryPath(key))) << "a bad entry is deleted";
        // Written again, it is good again.
        cache.Write(key, *raster);
        // This second read shows that a refusal leaves nothing behind that would block the same
        // key from being written and used again.
        const SurfacePtr back = cache.Read(key, 64, 48);
        ASSERT_TRUE(back);
        EXPECT_TRUE(SamePixels(*raster, *back));
    }
}

TEST_F(RasterCache, AnEntryMovedUnderAnotherKeyIsRefused) {
    RasterDiskCache cache(folder);
    const auto first = KeyFor(21, 16, 16), second = KeyFor(22, 16, 16);
    cache.Write(first, *Pattern(16, 16, 5));
    // The copy is whole and undamaged, so only comparing the key in its header with the key asked
    // for can expose it. copy_file throws if the target exists, which holds off here because
    // `second` was never written.
    fs::copy_file(cache.EntryPath(first), cache.EntryPath(second));
    EXPECT_FALSE(cache.Read(second, 16, 16)) << "its header names another picture";
    EXPECT_EQ(cache.Stats().refused, 1u);
    EXPECT_TRUE(cache.Read(first, 16, 16));
    // The key matches this time, but the caller asks for height 15 where the entry holds 16, so a
    // matching key alone is not enough.
    EXPECT_FALSE(cache.Read(first, 16, 15)) << "a raster of another size than the one asked for";
}

TEST_F(RasterCache, TheFolderStaysWithinItsBoundLosingTheEntriesUsedLongestAgo) {
    // A 72-byte header plus 32 x 32 pixels of 4 bytes is 4168 bytes, so the bound of four entries
    // is 16672. If the entry's header changes size, this number must follow.
    const std::uint64_t entryBytes = 72 + 32 * 32 * 4;
    RasterDiskCache cache(folder, 4 * entryBytes);
    const SurfacePtr raster = Pattern(32, 32, 9);
    for (std::uint64_t i = 0; i < 4; ++i) cache.Write(KeyFor(100 + i, 32, 32), *raster);
    // Entry 100 is used now, so 101 is the one used longest ago.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The four writes happen too close together to rely on their file times, so the times are set
    // by hand: an hour ago plus 0, 1, 2 and 3 minutes. Entry 100 is the oldest until the read
    // below, which has to renew its time.
    for (std::uint64_t i = 0; i < 4; ++i)
        fs::last_write_time(cache.EntryPath(KeyFor(100 + i, 32, 32)), old + std::chrono::minutes(i));
    ASSERT_TRUE(cache.Read(KeyFor(100, 32, 32), 32, 32));
    // Six more entries make ten written, 41680 bytes against a bound of 16672, so at least six
    // have to go.
    for (std::uint64_t i = 4; i < 10; ++i) cache.Write(KeyFor(100 + i, 32, 32), *raster);
    std::uint64_t total = 0;
    // The sizes are summed from the folder itself, so the bound is checked on what is really on
    // disk and not on the cache's own count.
    for (const auto& entry : fs::directory_iterator(folder)) total += entry.file_size();
    EXPECT_LE(total, 4 * entryBytes);
    EXPECT_GT(cache.Stats().evicted, 0u);
    EXPECT_TRUE(fs::exists(cache.EntryPath(KeyFor(109, 32, 32)))) << "the newest stays";
    EXPECT_FALSE(fs::exists(cache.EntryPath(KeyFor(101, 32, 32)))) << "the one used longest ago goes first";
}

// Four threads each write and read one key 20 times. All write the same pixels, so it does not
// matter whose entry a reader gets, as long as it is whole.
TEST_F(RasterCache, ConcurrentWritersAndReadersSeeWholeEntriesOnly) {
    RasterDiskCache cache(folder);
    const SurfacePtr raster = Pattern(128, 128, 13);
    const auto key = KeyFor(300, 128, 128);
    std::vector<std::thread> threads;
    // Atomic because all four threads may add to it; the expectations wait until the threads are
    // joined.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                cache.Write(key, *raster);
                // A read that returns nothing is let through here, as only wrong pixels count; the
                // check on `refused` below catches entries that were found but rejected.
                if (SurfacePtr back = cache.Read(key, 128, 128); back && !SamePixels(*raster, *back)) wrong++;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(cache.Stats().refused, 0u) << "no reader saw a half-written entry";
}

// Draws `path` through a fresh sprite cache on a software renderer and returns what was drawn.
SurfacePtr DrawFresh(const fs::path& folder, const std::string& path, engine::SpriteCache::Counters& counters,
                     RasterDiskCache::Counters& disk) {
    // The software renderer draws straight into this surface, so the result can be returned
    // without reading pixels back. It has to outlive the renderer.
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 120, 90, 32, SDL_PIXELFORMAT_RGBA32));
    engine::RendererPtr renderer(SDL_CreateSoftwareRenderer(target.get()));
    {
        // The inner block destroys the sprite cache, and the textures it made, while their
        // renderer still exists.
        engine::SpriteCache sprites(renderer.get(), 2, engine::SpriteCache::defaultAheadBudget, folder);
        sprites.BeginFrame();
        SDL_Texture* texture = sprites.Get(path, {120, 90});
        if (!texture) return nullptr;
        SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer.get());
        SDL_RenderCopy(renderer.get(), texture, nullptr, nullptr);
        // SDL may queue draw calls; presenting makes sure they have reached the target surface.
        SDL_RenderPresent(renderer.get());
        counters = sprites.Stats();
        disk = sprites.DiskStats();
    }
    renderer.reset();
    return target;
}

TEST_F(RasterCache, ASpriteCacheStartedAfreshDrawsFromDiskAndRasterisesAgainWhenTheEntryIsBad) {
    // Drawn at 120 x 90, three times its own size, the colours meet at x = 60, so the probes at x
    // = 20 and x = 100 lie well away from the edge.
    scratch.Write("Art/flag.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30' viewBox='0 0 40 30'>"
                  "<rect width='20' height='30' fill='#ff0000'/><rect x='20' width='20' height='30' "
                  "fill='#0000ff'/></svg>");
    engine::SpriteCache::Counters counters;
    RasterDiskCache::Counters disk;
    const SurfacePtr first = DrawFresh(folder, "Art/flag.svg", counters, disk);
    ASSERT_TRUE(first);
    EXPECT_EQ(counters.fromDisk, 0u);
    EXPECT_EQ(disk.written, 1u);
    EXPECT_TRUE(rendertest::Near(rendertest::PixelAt(first.get(), 20, 45), {255, 0, 0, 255}));
    EXPECT_TRUE(rendertest::Near(rendertest::PixelAt(first.get(), 100, 45), {0, 0, 255, 255}));

    // A new sprite cache on the same folder holds nothing in memory, as after a restart. The
    // counters are overwritten by each call, so they describe this run alone.
    const SurfacePtr second = DrawFresh(folder, "Art/flag.svg", counters, disk);
    ASSERT_TRUE(second);
    EXPECT_EQ(counters.fromDisk, 1u) << "the second start reads the raster";
    EXPECT_EQ(disk.hits, 1u);
    EXPECT_TRUE(SamePixels(*first, *second));

    // Every entry damaged: the next start refuses it and rasterises, with the right pixels.
    for (const auto& entry : fs::directory_iterator(folder))
        Edit(entry.path(), [](std::string& b) { b[b.size() - 100] ^= 0x55; });
    // The changed byte lies 100 from the end, inside the 43200 bytes of pixels, so the header
    // still reads well and only a check of the pixels can refuse the entry.
    const SurfacePtr third = DrawFresh(folder, "Art/flag.svg", counters, disk);
    ASSERT_TRUE(third);
    EXPECT_EQ(counters.fromDisk, 0u);
    EXPECT_EQ(disk.refused, 1u);
    EXPECT_TRUE(SamePixels(*first, *third));

    // The picture changed: its old raster is not used.
    scratch.Write("Art/flag.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30' viewBox='0 0 40 30'>"
                  "<rect width='40' height='30' fill='#00ff00'/></svg>");
    // Path and size are the same as before, so reading nothing from disk shows that the key
    // follows the file's content.
    const SurfacePtr changed = DrawFresh(folder, "Art/flag.svg", counters, disk);
    ASSERT_TRUE(changed);
    EXPECT_EQ(counters.fromDisk, 0u);
    EXPECT_TRUE(rendertest::Near(rendertest::PixelAt(changed.get(), 20, 45), {0, 255, 0, 255}));
}

TEST(RasterCacheFolder, FollowsTheXdgCacheHome) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned. Unset and
    // empty both give "" here, so the restore below tests `saved` for null to tell them apart.
    const std::string keep = saved ? saved : "";
    setenv("XDG_CACHE_HOME", "/some where/cache", 1);
    // The environment belongs to the whole process, so these checks are EXPECT and not ASSERT: a
    // failure must still reach the restore at the end.
    EXPECT_EQ(RasterDiskCache::DefaultFolder(), fs::path("/some where/cache/pulvano/rasters"));
    unsetenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(RasterDiskCache::DefaultFolder(), fs::path(home) / ".cache/pulvano/rasters");
    }
    if (saved)
        setenv("XDG_CACHE_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

}  // namespace
