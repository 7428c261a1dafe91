// Rasters made in bands on several threads: the same pixels whichever threads make them and in whatever
// order, the same picture to the eye as one SDL_image call for the whole, and SDL_image's SVG path giving
// the same pixels when many threads call it at once.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/sdl/SdlHandles.h"
#include "platform/backend/sdl/SvgDocument.h"
#include "platform/backend/sdl/SvgRasterJob.h"
#include "platform/base/Paths.h"

namespace {

namespace fs = std::filesystem;
using engine::Size;
using engine::SurfacePtr;

fs::path ShippedAssets() {
    if (const char* env = std::getenv("PULVANO_ASSET_DIR"); env && *env) return env;
    return engine::AssetRoot();
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::shared_ptr<engine::SvgRasterJob> Job(const std::shared_ptr<const engine::SvgDocument>& document,
                                          Size drawn) {
    auto declared = document->DeclaredSize();
    Size natural{static_cast<int>(std::ceil(declared->x)), static_cast<int>(std::ceil(declared->y))};
    return std::make_shared<engine::SvgRasterJob>(document, natural, drawn, 4096);
}

SurfacePtr InOrder(engine::SvgRasterJob& job) {
    for (int i = 0; i < job.BandCount(); ++i) job.RasteriseBand(i);
    return job.TakeSurface();
}

// Bands taken last first by `threads` threads at once.
SurfacePtr OnThreads(engine::SvgRasterJob& job, int threads) {
    std::atomic<int> next{job.BandCount() - 1};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i; (i = next--) >= 0;) job.RasteriseBand(i);
        });
    for (auto& t : pool) t.join();
    return job.TakeSurface();
}

bool SameBytes(const SDL_Surface* a, const SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                        static_cast<const Uint8*>(b->pixels) + y * b->pitch,
                        static_cast<std::size_t>(a->w) * 4))
            return false;
    return true;
}

// The same colour in every pixel, whatever the order of the channels in memory (rasters leave in the
// renderers' own format, SDL_image's in another; the change between them loses nothing). Surfaces of
// one format are compared as they are: converting one changes its blit state, which threads share.
bool SamePixels(const SDL_Surface* a, const SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) return false;
    if (a->format->format == b->format->format) return SameBytes(a, b);
    SurfacePtr ca(SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(a), SDL_PIXELFORMAT_RGBA32, 0));
    SurfacePtr cb(SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(b), SDL_PIXELFORMAT_RGBA32, 0));
    return ca && cb && SameBytes(ca.get(), cb.get());
}

// The whole raster in one call, as the sprite cache made every raster before bands.
SurfacePtr OneCall(const std::string& svg, Size drawn, Size natural) {
    float aspect = static_cast<float>(natural.w) / static_cast<float>(natural.h);
    bool byWidth = static_cast<float>(drawn.w) / static_cast<float>(drawn.h) > aspect;
    engine::RWopsPtr rw(SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size())));
    return SurfacePtr(IMG_LoadSizedSVG_RW(rw.get(), byWidth ? drawn.w : 0, byWidth ? 0 : drawn.h));
}

struct Difference {
    int largest = 0;
    double mean = 0;
    double overEight = 0;  // share of channel values that differ by more than 8
};

// Over the area both cover, in RGBA bytes.
Difference Compare(const SDL_Surface* a, const SDL_Surface* b) {
    SurfacePtr ca(SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(a), SDL_PIXELFORMAT_RGBA32, 0));
    SurfacePtr cb(SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(b), SDL_PIXELFORMAT_RGBA32, 0));
    int w = std::min(a->w, b->w), h = std::min(a->h, b->h);
    Difference d;
    long over = 0, sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x) {
            int v = std::abs(static_cast<const Uint8*>(ca->pixels)[y * ca->pitch + x] -
                             static_cast<const Uint8*>(cb->pixels)[y * cb->pitch + x]);
            d.largest = std::max(d.largest, v);
            sum += v;
            over += v > 8;
        }
    double count = static_cast<double>(w) * h * 4;
    d.mean = static_cast<double>(sum) / count;
    d.overEight = static_cast<double>(over) / count;
    return d;
}

// The rasteriser keeps a little fixed-point drift along an edge from the row where the edge starts, so
// a band that starts lower puts a long slanted edge a fraction of a pixel elsewhere: a few antialiased
// pixels differ a little, and nothing else.
void ExpectSamePicture(const SDL_Surface* banded, const SDL_Surface* whole) {
    EXPECT_EQ(banded->w, whole->w);
    EXPECT_LE(std::abs(banded->h - whole->h), 1);
    Difference d = Compare(banded, whole);
    EXPECT_LE(d.largest, 64);
    EXPECT_LT(d.mean, 0.5);
    EXPECT_LT(d.overEight, 0.005);
}

const char* backgrounds[] = {"Art/Rock/background.svg", "Art/Jazz/background.svg",
                             "Art/Metal/background.svg"};

TEST(SvgRaster, BandsGiveTheSamePixelsOnAnyThreadsInAnyOrder) {
    for (const char* path : backgrounds) {
        SCOPED_TRACE(path);
        auto document = std::make_shared<const engine::SvgDocument>(ReadFile(ShippedAssets() / path));
        auto serial = Job(document, {1152, 720});
        auto parallel = Job(document, {1152, 720});
        ASSERT_GT(serial->BandCount(), 4) << "a screen-sized background is cut into bands";
        SurfacePtr one = InOrder(*serial);
        SurfacePtr many = OnThreads(*parallel, 8);
        ASSERT_TRUE(one && many) << serial->Error() << parallel->Error();
        EXPECT_EQ(one->w, 1152);
        EXPECT_EQ(one->h, 720);
        EXPECT_TRUE(SamePixels(one.get(), many.get()));
    }
}

TEST(SvgRaster, BandedKitBackgroundLooksAsOneCallMakesIt) {
    // Wider than the artwork, taller than it, and of odd sizes.
    const Size sizes[] = {{1152, 720}, {500, 720}, {937, 611}};
    for (const char* path : backgrounds) {
        const std::string svg = ReadFile(ShippedAssets() / path);
        auto document = std::make_shared<const engine::SvgDocument>(svg);
        EXPECT_GT(document->PrunableShapes(), 10u) << path;
        for (Size drawn : sizes) {
            SCOPED_TRACE(std::string(path) + " at " + std::to_string(drawn.w) + "x" +
                         std::to_string(drawn.h));
            auto job = Job(document, drawn);
            ASSERT_GT(job->BandCount(), 1);
            SurfacePtr banded = InOrder(*job);
            SurfacePtr whole = OneCall(svg, drawn, {1600, 1000});
            ASSERT_TRUE(banded && whole) << job->Error();
            ExpectSamePicture(banded.get(), whole.get());
        }
    }
}

// Opaque shapes in contrasting colours across every band edge, with thick strokes, caps and turns. A
// band that leaves out the shapes outside it must have exactly the pixels of one that keeps them all:
// a shape wrongly left out would leave a hole of another colour.
TEST(SvgRaster, BandsKeepEveryShapeThatReachesThem) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(0, 400), y(0, 600), r(1, 30), angle(0, 180);
    std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='1200' viewBox='0 0 400 600'>"
        "<rect width='400' height='600' fill='#000000'/>";
    const char* colours[] = {"#ff0000", "#00ff00", "#0000ff", "#ffffff", "#ffff00"};
    for (int i = 0; i < 240; ++i) {
        const char* colour = colours[i % 5];
        char shape[256];
        switch (i % 4) {
            case 0:
                std::snprintf(shape, sizeof shape, "<circle cx='%.2f' cy='%.2f' r='%.2f' fill='%s'/>",
                              x(random), y(random), r(random), colour);
                break;
            case 1:
                std::snprintf(shape, sizeof shape,
                              "<ellipse cx='%.2f' cy='%.2f' rx='%.2f' ry='2' fill='%s' "
                              "transform='rotate(%.1f %.2f %.2f)'/>",
                              200.f, y(random), 3 * r(random), colour, angle(random), 200.f, y(random));
                break;
            case 2:
                std::snprintf(shape, sizeof shape,
                              "<line x1='%.2f' y1='%.2f' x2='%.2f' y2='%.2f' stroke='%s' stroke-width='%.1f' "
                              "stroke-linecap='square'/>",
                              x(random), y(random), x(random), y(random), colour, r(random) / 3);
                break;
            default:
                std::snprintf(shape, sizeof shape,
                              "<rect x='%.2f' y='%.2f' width='%.2f' height='%.2f' fill='none' stroke='%s' "
                              "stroke-width='%.1f' transform='translate(3 -4) scale(1 1.5)'/>",
                              x(random), y(random) / 1.5f, r(random), r(random), colour, r(random) / 4);
                break;
        }
        svg += shape;
    }
    svg += "</svg>";
    engine::SvgDocument document(svg);
    ASSERT_TRUE(document.CanBand());
    EXPECT_EQ(document.PrunableShapes(), 241u);
    for (int width : {800, 517}) {
        const float scale = static_cast<float>(width) / 800.f;
        const int rows = static_cast<int>(std::lround(1200 * scale));
        for (int band = 0; band < 9; ++band) {
            SCOPED_TRACE("width " + std::to_string(width) + ", band " + std::to_string(band));
            int first = rows * band / 9, end = rows * (band + 1) / 9;
            float top = static_cast<float>(first) / scale, height = static_cast<float>(end - first) / scale;
            std::string pruned = document.Band(top, height, 2.f / scale);
            std::string everything = document.Band(top, height, 1e30f);
            EXPECT_LT(pruned.size(), everything.size());
            auto raster = [&](const std::string& text) {
                engine::RWopsPtr rw(SDL_RWFromConstMem(text.data(), static_cast<int>(text.size())));
                return SurfacePtr(IMG_LoadSizedSVG_RW(rw.get(), width, 0));
            };
            SurfacePtr a = raster(pruned), b = raster(everything);
            ASSERT_TRUE(a && b);
            EXPECT_TRUE(SamePixels(a.get(), b.get()));
        }
    }
}

TEST(SvgRaster, SmallRasterIsOneCallExactly) {
    const std::string svg = ReadFile(ShippedAssets() / "Art/Rock/snare1_normal.svg");
    auto document = std::make_shared<const engine::SvgDocument>(svg);
    auto job = Job(document, {173, 173});
    EXPECT_EQ(job->BandCount(), 1);
    SurfacePtr made = InOrder(*job);
    SurfacePtr whole = OneCall(svg, {173, 173}, {240, 240});
    ASSERT_TRUE(made && whole);
    EXPECT_EQ(made->w, 173);
    EXPECT_EQ(made->h, 173);
    EXPECT_TRUE(SamePixels(made.get(), whole.get()));
}

// SDL_image's SVG path is called from several threads at once by the sprite cache; whatever it kept
// between calls would show as pixels that differ from a raster made alone.
TEST(SvgRaster, SdlImageGivesTheSamePixelsOnManyThreadsAtOnce) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(ShippedAssets() / "Art/Rock"))
        if (entry.path().extension() == ".svg" && entry.path().filename() != "background.svg")
            files.push_back(ReadFile(entry.path()));
    ASSERT_GT(files.size(), 10u);
    auto raster = [](const std::string& svg, int size) {
        engine::RWopsPtr rw(SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size())));
        return SurfacePtr(IMG_LoadSizedSVG_RW(rw.get(), size, 0));
    };
    std::vector<SurfacePtr> alone;
    for (std::size_t i = 0; i < files.size(); ++i)
        alone.push_back(raster(files[i], 60 + static_cast<int>(i)));
    constexpr int threads = 8;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round)
                for (std::size_t k = 0; k < files.size(); ++k) {
                    std::size_t i = (k + static_cast<std::size_t>(t) * 3) % files.size();
                    SurfacePtr made = raster(files[i], 60 + static_cast<int>(i));
                    if (!made || !alone[i] || !SamePixels(made.get(), alone[i].get())) ++mismatches;
                }
        });
    for (auto& t : pool) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
