// How the renderer spends its rasterising: commands wholly off screen or outside their clip are not
// drawn and cost no raster, partly visible ones are drawn; a frame's rasters made at once on many workers
// have the pixels of rasters made one after another; sprites hidden or off screen are prepared ahead in
// the background, within a memory bound (or left in the disk cache), and drawn from there when they come
// on screen.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl/HeadlessBackend.h"
#include "platform/backend/sdl/SpriteCache.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using engine::Color;
using engine::DrawCommand;
using engine::DrawList;
using engine::RectF;
using engine::Size;
using namespace rendertest;

constexpr Rgba black{0, 0, 0, 255};

// A square of one colour, at 100 x 100 units.
std::string Square(const char* colour) {
    return std::string(
               "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>") +
           "<rect x='0' y='0' width='100' height='100' fill='" + colour + "'/></svg>";
}

// Left half one colour, right half another, so that a stretched small raster shows as a soft edge.
std::string Halves(const char* left, const char* right) {
    return std::string(
               "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>") +
           "<rect x='0' y='0' width='50' height='100' fill='" + left + "'/>" +
           "<rect x='50' y='0' width='50' " + "height='100' fill='" + right + "'/></svg>";
}

DrawList List(std::vector<DrawCommand> commands, std::vector<DrawCommand> ahead = {}) {
    DrawList list;
    list.commands = std::move(commands);
    list.ahead = std::move(ahead);
    return list;
}

DrawCommand Hidden(RectF rect, std::string_view path) {
    return Sprite(rect, path, Color::Clear());
}

class SpritePreparation : public ::testing::Test {
protected:
    void SetUp() override {
        assets.Write("Art/left.svg", Square("#ff0000"));
        assets.Write("Art/right.svg", Square("#00ff00"));
        assets.Write("Art/below.svg", Square("#0000ff"));
        assets.Write("Art/clipped.svg", Square("#ffff00"));
        assets.Write("Art/part.svg", Square("#ff00ff"));
        assets.Write("Art/on.svg", Square("#00ffff"));
        assets.Write("Art/halves.svg", Halves("#ff0000", "#0000ff"));
        backend = engine::HeadlessBackend::Create({320, 240});
        ASSERT_TRUE(backend);
    }

    engine::SurfacePtr Draw(const DrawList& list, engine::HeadlessBackend& on) {
        on.Present(list);
        return CaptureFrame(on, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    engine::SurfacePtr Draw(const DrawList& list) { return Draw(list, *backend); }

    ScratchAssets assets{"preparation"};
    std::unique_ptr<engine::HeadlessBackend> backend;
};

TEST_F(SpritePreparation, CommandsWhollyOffScreenOrOutsideTheirClipCostNothing) {
    DrawCommand outsideClip = Sprite({100, 100, 50, 50}, "Art/clipped.svg");
    outsideClip.clipped = true;
    outsideClip.clip = {0, 0, 60, 60};
    auto frame = Draw(List({
        Sprite({-200, 0, 100, 100}, "Art/left.svg"),
        Sprite({320, 0, 100, 100}, "Art/right.svg"),  // starts at the first column past the screen
        Sprite({0, 240.4f, 100, 100}, "Art/below.svg"),
        outsideClip,
        Sprite({-50, 10, 100, 100}, "Art/part.svg"),
        Sprite({200, 150, 40, 40}, "Art/on.svg"),
    }));
    ASSERT_TRUE(frame);
    EXPECT_EQ(backend->SpriteStats().rasterisedForFrames, 2u)
        << "only the partly visible and the visible sprite";
    EXPECT_TRUE(Near(PixelAt(frame.get(), 0, 50), {255, 0, 255, 255}))
        << ToString(PixelAt(frame.get(), 0, 50));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 49, 50), {255, 0, 255, 255}));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 50, 50), black)) << "the partly visible sprite keeps its rectangle";
    EXPECT_TRUE(Near(PixelAt(frame.get(), 220, 170), {0, 255, 255, 255}));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 319, 5), black));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 120, 120), black));

    // A command partly inside its clip is drawn inside it.
    DrawCommand partlyInClip = outsideClip;
    partlyInClip.rect = {40, 40, 50, 50};
    frame = Draw(List({partlyInClip}));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(PixelAt(frame.get(), 50, 50), {255, 255, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 70, 70), black));
    EXPECT_EQ(backend->SpriteStats().rasterisedForFrames, 3u);
}

// Artwork that declares a size past any screen (a sliver of 100000000 x 1) is refused once, by name, and
// costs nothing in later frames; the other sprites of the frame are drawn.
TEST_F(SpritePreparation, AnSvgDeclaringAHugeSizeIsRefusedOnceAndTheRestIsDrawn) {
    assets.Write("Art/sliver.svg",
                 "<svg xmlns='http://www.w3.org/2000/svg' width='100000000' height='1'>"
                 "<rect width='100000000' height='1' fill='#ff0000'/></svg>");
    engine::LogCapture log;
    engine::SurfacePtr frame;
    for (int i = 0; i < 3; ++i)
        frame = Draw(
            List({Sprite({0, 0, 100, 100}, "Art/sliver.svg"), Sprite({200, 0, 100, 100}, "Art/on.svg")}));
    ASSERT_TRUE(frame);
    int refusals = 0;
    for (const auto& line : log.Lines())
        if (line.text.find("sprite \"Art/sliver.svg\" cannot be drawn: it declares a size of") !=
            std::string::npos)
            ++refusals;
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(InkBounds(frame.get(), black, {200, 0, 100, 100})) << "the other sprite is drawn";
    EXPECT_FALSE(InkBounds(frame.get(), black, {0, 0, 100, 100})) << "the sliver is not";
}

TEST_F(SpritePreparation, TextIsDrawnWhereverItsBlockReachesTheScreen) {
    // A line too wide for its box overflows it on both sides when centred; the box lies off screen.
    DrawCommand wide = Text({-400, 100, 300, 60}, "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 30);
    wide.wrap = false;
    DrawCommand away = Text({-400, 20, 300, 60}, "M", 30);
    auto frame = Draw(List({wide, away}));
    ASSERT_TRUE(frame);
    auto ink = InkBounds(frame.get(), black, {0, 90, 320, 80});
    ASSERT_TRUE(ink) << "the overflowing text reaches the screen";
    EXPECT_EQ(ink->x, 0);
    EXPECT_FALSE(InkBounds(frame.get(), black, {0, 0, 320, 90}));
}

TEST_F(SpritePreparation, HiddenAndOffScreenSpritesArePreparedAheadAndUsed) {
    const DrawList waiting =
        List({Sprite({10, 10, 60, 60}, "Art/on.svg"), Sprite({400, 100, 80, 80}, "Art/right.svg")},
             {Hidden({-330, 20, 100, 100}, "Art/halves.svg")});
    Draw(waiting);
    backend->WaitForPreparedSprites();
    Draw(waiting);
    EXPECT_EQ(backend->SpriteStats().preparedAhead, 0u) << "nothing is prepared ahead of the first frame";
    backend->WaitForPreparedSprites();
    Draw(waiting);
    auto before = backend->SpriteStats();
    EXPECT_EQ(before.preparedAhead, 2u);
    EXPECT_EQ(before.preparedUsed, 0u);
    EXPECT_EQ(before.rasterisedForFrames, 1u);

    // Both slide on screen at the size they were prepared at.
    const DrawList shown =
        List({Sprite({10, 10, 60, 60}, "Art/on.svg"), Sprite({220, 100, 80, 80}, "Art/right.svg"),
              Sprite({110, 20, 100, 100}, "Art/halves.svg")});
    auto frame = Draw(shown);
    ASSERT_TRUE(frame);
    auto after = backend->SpriteStats();
    EXPECT_EQ(after.preparedUsed, 2u);
    EXPECT_EQ(after.rasterisedForFrames, before.rasterisedForFrames) << "the frame waited for no raster";

    // The same pixels as rasterising them in that frame.
    auto fresh = engine::HeadlessBackend::Create({320, 240});
    ASSERT_TRUE(fresh);
    auto direct = Draw(shown, *fresh);
    ASSERT_TRUE(direct);
    EXPECT_EQ(fresh->SpriteStats().rasterisedForFrames, 3u);
    ASSERT_EQ(frame->pitch, direct->pitch);
    EXPECT_EQ(std::memcmp(frame->pixels, direct->pixels, static_cast<std::size_t>(frame->pitch * frame->h)),
              0);
}

TEST_F(SpritePreparation, PreparedRasterServesADrawOfANearSize) {
    const DrawList waiting = List({}, {Hidden({-200, 0, 100, 100}, "Art/halves.svg")});
    for (int i = 0; i < 2; ++i) Draw(waiting);
    backend->WaitForPreparedSprites();
    // The kit slides in a fraction of a pixel off the grid: its snapped size is a pixel away.
    auto frame = Draw(List({Sprite({20.6f, 20, 100, 101}, "Art/halves.svg")}));
    ASSERT_TRUE(frame);
    auto stats = backend->SpriteStats();
    EXPECT_EQ(stats.preparedUsed, 1u);
    EXPECT_EQ(stats.rasterisedForFrames, 0u);
    EXPECT_TRUE(Near(PixelAt(frame.get(), 30, 70), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 110, 70), {0, 0, 255, 255}));
}

TEST_F(SpritePreparation, AFrameTakesOverARasterStillBeingPreparedForIt) {
    assets.Write("Art/big.svg", ReadShipped("Art/Metal/background.svg"));
    const DrawList waiting = List({}, {Hidden({-400, 0, 300, 200}, "Art/big.svg")});
    Draw(waiting);
    Draw(waiting);  // queued in the background now
    auto frame = Draw(List({Sprite({0, 0, 300, 200}, "Art/big.svg")}));
    ASSERT_TRUE(frame);
    auto stats = backend->SpriteStats();
    EXPECT_EQ(stats.preparedUsed, 1u) << "the background raster is hurried along, not made twice";
    EXPECT_EQ(stats.rasterisedForFrames, 0u);
    EXPECT_FALSE(Near(PixelAt(frame.get(), 150, 100), black));
}

TEST_F(SpritePreparation, PreparationAheadStaysWithinItsMemory) {
    engine::SurfacePtr screen(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    engine::RendererPtr renderer(SDL_CreateSoftwareRenderer(screen.get()));
    ASSERT_TRUE(renderer);
    // Rasters of 200 x 200 take 160000 bytes: six fit in the bound, a seventh does not. Without a disk
    // cache, rasters prepared ahead wait in memory.
    engine::SpriteCache cache(renderer.get(), 2, 1000000, {});
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        paths.push_back("Art/square" + std::to_string(i) + ".svg");
        assets.Write(paths.back(), Square("#808080"));
    }
    cache.BeginFrame();
    cache.BeginFrame();
    for (const auto& p : paths) cache.PrepareAhead(p, {200, 200});
    cache.WaitForBackground();
    cache.BeginFrame();
    EXPECT_EQ(cache.Stats().preparedAhead, 6u);
    for (const auto& p : paths) cache.PrepareAhead(p, {200, 200});
    cache.WaitForBackground();
    cache.BeginFrame();
    EXPECT_EQ(cache.Stats().preparedAhead, 6u) << "the bound is full";

    // Drawing a prepared raster turns it into a texture, which makes room for one more.
    ASSERT_TRUE(cache.Get(paths[0], {200, 200}));
    EXPECT_EQ(cache.Stats().preparedUsed, 1u);
    for (const auto& p : paths) cache.PrepareAhead(p, {200, 200});
    cache.WaitForBackground();
    cache.BeginFrame();
    EXPECT_EQ(cache.Stats().preparedAhead, 7u);
}

// With a disk cache, a raster prepared ahead waits there rather than in memory too, so the bound does not
// hold back the others; the frame that draws one reads it back, and one that has gone from the disk
// meanwhile is made again.
TEST_F(SpritePreparation, WithADiskCachePreparedRastersWaitThereNotInMemory) {
    engine::SurfacePtr screen(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    engine::RendererPtr renderer(SDL_CreateSoftwareRenderer(screen.get()));
    ASSERT_TRUE(renderer);
    const auto disk = ScratchFolder("prepared on disk");
    std::filesystem::remove_all(disk);
    engine::SpriteCache cache(renderer.get(), 2, 1000000, disk);
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        paths.push_back("Art/disk" + std::to_string(i) + ".svg");
        // Each of its own content, so each has an entry of its own on disk.
        const std::string colour = i == 9 ? "#20c040" : "#8080" + std::to_string(10 + i);
        assets.Write(paths.back(), Square(colour.c_str()));
    }
    cache.BeginFrame();
    cache.BeginFrame();
    // Two rounds: the first is held back by the bound on rasters in flight, the second is not.
    for (int round = 0; round < 2; ++round) {
        for (const auto& p : paths) cache.PrepareAhead(p, {200, 200});
        cache.WaitForBackground();
        cache.BeginFrame();
    }
    EXPECT_EQ(cache.Stats().preparedAhead, 10u);
    EXPECT_EQ(cache.PreparedBytes(), 0u) << "nothing prepared waits in memory";
    EXPECT_EQ(cache.DiskStats().written, 10u);

    auto colourOf = [&](SDL_Texture* texture) {
        SDL_RenderClear(renderer.get());
        SDL_RenderCopy(renderer.get(), texture, nullptr, nullptr);
        SDL_RenderPresent(renderer.get());
        engine::SurfacePtr rgba(SDL_ConvertSurfaceFormat(screen.get(), SDL_PIXELFORMAT_RGBA32, 0));
        return PixelAt(rgba.get(), 32, 32);
    };
    const auto hits = cache.DiskStats().hits;
    SDL_Texture* first = cache.Get(paths[0], {200, 200});
    ASSERT_TRUE(first);
    EXPECT_TRUE(Near(colourOf(first), {128, 128, 16, 255})) << ToString(colourOf(first));
    EXPECT_EQ(cache.Stats().preparedUsed, 1u);
    EXPECT_EQ(cache.Stats().rasterisedForFrames, 0u);
    EXPECT_EQ(cache.DiskStats().hits, hits + 1) << "read back from the disk";

    // Gone from the disk before it is drawn: made for the frame instead.
    cache.BeginFrame();
    for (const auto& entry : std::filesystem::directory_iterator(disk)) std::filesystem::remove(entry.path());
    SDL_Texture* last = cache.Get(paths[9], {200, 200});
    ASSERT_TRUE(last);
    EXPECT_TRUE(Near(colourOf(last), {32, 192, 64, 255})) << ToString(colourOf(last));
    EXPECT_EQ(cache.Stats().preparedUsed, 1u);
    EXPECT_EQ(cache.Stats().rasterisedForFrames, 1u);
}

// While a window is resized, each frame asks for the hidden pictures at a new size; the sizes left behind
// are dropped before they are rasterised.
TEST_F(SpritePreparation, BackgroundRastersNoLongerAskedForAreDropped) {
    engine::SurfacePtr screen(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    engine::RendererPtr renderer(SDL_CreateSoftwareRenderer(screen.get()));
    ASSERT_TRUE(renderer);
    assets.Write("Art/big.svg", ReadShipped("Art/Metal/background.svg"));
    engine::SpriteCache cache(renderer.get(), 1);
    cache.BeginFrame();
    cache.BeginFrame();
    // Tens of milliseconds each on the one worker.
    for (int i = 0; i < 10; ++i) cache.PrepareAhead("Art/big.svg", {600 + 10 * i, 400 + 10 * i});
    cache.BeginFrame();
    cache.PrepareAhead("Art/big.svg", {690, 490});
    cache.BeginFrame();  // the nine sizes the last frame did not ask for are dropped
    cache.PrepareAhead("Art/big.svg", {690, 490});
    cache.WaitForBackground();
    cache.BeginFrame();
    EXPECT_GE(cache.Stats().preparedAhead, 1u);
    EXPECT_LE(cache.Stats().preparedAhead, 3u) << "at most those already started were made";
    ASSERT_TRUE(cache.Get("Art/big.svg", {690, 490}));
    EXPECT_EQ(cache.Stats().preparedUsed, 1u);
    EXPECT_EQ(cache.Stats().rasterisedForFrames, 0u);
}

// The rasters of a kit frame made at once on eight workers, and one after another as each is drawn.
TEST_F(SpritePreparation, RastersMadeAtOnceOnManyWorkersMatchThoseMadeInTurn) {
    engine::SetAssetRoot(ShippedAssetsRoot());
    const std::vector<engine::SpriteCache::Use> uses = {
        {"Art/Rock/background.svg", {1152, 720}},   {"Art/Rock/bassdrum_normal.svg", {288, 245}},
        {"Art/Rock/tom2_normal.svg", {194, 194}},   {"Art/Rock/snare1_normal.svg", {144, 144}},
        {"Art/Rock/snare1_normal.svg", {173, 173}}, {"Art/Rock/tom1_normal.svg", {173, 173}},
        {"Art/Rock/hihat_normal.svg", {194, 194}},  {"Art/Rock/crash1_normal.svg", {216, 216}},
        {"Art/Rock/ride_normal.svg", {238, 238}},   {"Art/Rock/china_normal.svg", {173, 173}},
    };
    auto drawAll = [&](int workers, bool atOnce, std::uint64_t& rasters) {
        engine::SurfacePtr screen(SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888));
        engine::RendererPtr renderer(SDL_CreateSoftwareRenderer(screen.get()));
        engine::SpriteCache cache(renderer.get(), workers);
        cache.BeginFrame();
        if (atOnce) cache.Prepare(uses);
        int x = 0;
        for (const auto& use : uses) {
            SDL_Texture* texture = cache.Get(use.path, use.size);
            EXPECT_TRUE(texture) << use.path;
            SDL_Rect at{x, 0, use.size.w, use.size.h};
            x = (x + 97) % 900;
            if (texture) SDL_RenderCopy(renderer.get(), texture, nullptr, &at);
        }
        engine::SurfacePtr pixels(SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32));
        EXPECT_EQ(SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_RGBA32, pixels->pixels,
                                       pixels->pitch),
                  0);
        rasters = cache.Stats().rasterisedForFrames;
        return pixels;
    };
    std::uint64_t inTurn = 0, atOnce = 0;
    auto one = drawAll(1, false, inTurn);
    auto many = drawAll(8, true, atOnce);
    EXPECT_EQ(inTurn, 10u);
    EXPECT_EQ(atOnce, 10u);
    EXPECT_EQ(std::memcmp(one->pixels, many->pixels, static_cast<std::size_t>(one->pitch * one->h)), 0);
}

}  // namespace
