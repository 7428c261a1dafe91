// Drawing through the headless backend, checked on captured frames: fills, blending, clipping, PNG and
// SVG sprites with tints, and what happens with files that are missing or broken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using engine::Color;
using engine::DrawCommand;
using engine::DrawList;
using engine::RectF;
using namespace rendertest;

constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba red{255, 0, 0, 255};
constexpr Rgba green{0, 255, 0, 255};
constexpr Rgba blue{0, 0, 255, 255};
constexpr Rgba white{255, 255, 255, 255};

// Left half red, right half blue, at 100 x 100 units.
constexpr const char* halfSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>"
    "<rect x='0' y='0' width='50' height='100' fill='#ff0000'/>"
    "<rect x='50' y='0' width='50' height='100' fill='#0000ff'/></svg>";

// Every test gets new scratch files and a new backend, so rasters and error reports from one test
// cannot affect another. Within a test the backend is shared by all Draw calls, and the SVG and
// error-report tests depend on that memory.
class HeadlessDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // Corners red, green / blue, white; and a plain white image for tints.
        assets.WritePng("Art/quad.png", 2, 2, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF});
        // Tinting multiplies, so a white image shows the tint itself as the result.
        assets.WritePng("Art/white.png", 4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF));
        assets.Write("Art/half.svg", halfSvg);
        // The coordinates in the tests below are chosen for this 320 x 240 screen. A smaller one
        // would put some of the sampled pixels out of range.
        backend = engine::CreateHeadlessBackend({320, 240});
        ASSERT_TRUE(backend);
    }

    // Each call presents exactly one frame, which matters wherever a test counts frames. The
    // capture is named after the running test, so several calls in one test share a name. The
    // default background is opaque black, which the InkBounds checks treat as empty.
    engine::SurfacePtr Draw(std::vector<DrawCommand> commands, Color clear = {0, 0, 0, 1}) {
        DrawList list;
        list.clearColor = clear;
        list.commands = std::move(commands);
        backend->Present(list);
        return CaptureFrame(*backend, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Members are destroyed in reverse order, so the assets, being declared first, outlive the
    // backend that reads them.
    ScratchAssets assets{"drawing"};
    std::unique_ptr<engine::Backend> backend;
};

TEST_F(HeadlessDrawing, FillsCoverTheirRectangleAndBlendByAlpha) {
    auto frame =
        Draw({Fill({10, 10, 50, 40}, {1, 0, 0, 1}), Fill({100, 100, 40, 40}, {1, 1, 1, 0.5f})}, {0, 0, 1, 1});
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->w, 320);
    EXPECT_EQ(frame->h, 240);
    EXPECT_TRUE(Near(PixelAt(frame.get(), 10, 10), red)) << ToString(PixelAt(frame.get(), 10, 10));
    // The fill starts at 10, 10 and is 50 x 40, so its last column is 59 and its last row is 49.
    // Columns from 60 and rows from 50 must still show the background.
    EXPECT_TRUE(Near(PixelAt(frame.get(), 59, 49), red));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 60, 49), blue)) << "a fill must stop at its right edge";
    EXPECT_TRUE(Near(PixelAt(frame.get(), 59, 50), blue)) << "a fill must stop at its bottom edge";
    // Half-transparent white over blue.
    EXPECT_TRUE(Near(PixelAt(frame.get(), 120, 120), {128, 128, 255, 255}))
        << ToString(PixelAt(frame.get(), 120, 120));
}

TEST_F(HeadlessDrawing, PngIsStretchedWithLinearFiltering) {
    auto frame = Draw({Sprite({0, 0, 100, 100}, "Art/quad.png")});
    ASSERT_TRUE(frame);
    // Each of the two texels per side covers 50 pixels, with centres at 25 and 75. Samples at 5
    // and 94 lie outside those centres, where there is no neighbour to mix with, so the corner
    // colours come out pure.
    EXPECT_TRUE(Near(PixelAt(frame.get(), 5, 5), red, 8)) << ToString(PixelAt(frame.get(), 5, 5));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 94, 5), green, 8)) << ToString(PixelAt(frame.get(), 94, 5));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 5, 94), blue, 8)) << ToString(PixelAt(frame.get(), 5, 94));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 94, 94), white, 8)) << ToString(PixelAt(frame.get(), 94, 94));
    // Between the four texels the colours mix, which nearest-pixel scaling would not do.
    Rgba middle = PixelAt(frame.get(), 50, 50);
    // At the centre all four texels weigh about the same, so each channel averages (255 + 255 + 0
    // + 0) / 4, near 128. Nearest-pixel scaling would give one texel's pure colour, and the bounds
    // on either side reject that.
    EXPECT_GT(middle.r, 60) << ToString(middle);
    EXPECT_LT(middle.r, 200) << ToString(middle);
    EXPECT_GT(middle.g, 60) << ToString(middle);
    EXPECT_GT(middle.b, 60) << ToString(middle);
    EXPECT_TRUE(Near(PixelAt(frame.get(), 100, 50), black)) << "the sprite must stop at its rectangle";
}

TEST_F(HeadlessDrawing, TintMultipliesColourAndAlphaBlends) {
    auto frame = Draw({
        Sprite({0, 0, 40, 40}, "Art/white.png", {1, 0.5f, 0, 1}),
        Sprite({50, 0, 40, 40}, "Art/white.png", {1, 1, 1, 0.5f}),
        Sprite({100, 0, 40, 40}, "Art/half.svg", {0.5f, 1, 1, 1}),
        Sprite({150, 0, 40, 40}, "Art/white.png", {1, 1, 1, 0}),
    });
    ASSERT_TRUE(frame);
    // White times 1, 0.5 and 0 gives 255, 128 and 0.
    EXPECT_TRUE(Near(PixelAt(frame.get(), 20, 20), {255, 128, 0, 255}))
        << ToString(PixelAt(frame.get(), 20, 20));
    // The tint's alpha scales the image's opacity: half-opaque white over the black background
    // leaves 128 in every colour channel.
    EXPECT_TRUE(Near(PixelAt(frame.get(), 70, 20), {128, 128, 128, 255}))
        << ToString(PixelAt(frame.get(), 70, 20));
    // Column 105 is in the left, red half of the SVG, so halving red gives 128. This shows that
    // tints work on SVG sprites as well as PNG ones.
    EXPECT_TRUE(Near(PixelAt(frame.get(), 105, 20), {128, 0, 0, 255}))
        << ToString(PixelAt(frame.get(), 105, 20));
    EXPECT_TRUE(Near(PixelAt(frame.get(), 170, 20), black)) << "a fully transparent tint draws nothing";
}

// An SVG must be rasterised at each size it is drawn at: a raster made for a small size and stretched
// would smear the red-blue edge over several pixels.
bool SharpAt(const SDL_Surface* frame, RectF rect) {
    // Five pixels on the middle row are enough: the first and last red, the first and last blue,
    // and the one just past the right edge. For {40, 10, 200, 200} these are columns 40, 139, 140,
    // 239 and 240 on row 110. The rectangle needs whole coordinates and an even width, with black
    // background to its right inside the frame.
    int x = static_cast<int>(rect.x), w = static_cast<int>(rect.w);
    int midY = static_cast<int>(rect.y + rect.h / 2);
    return Near(PixelAt(frame, x, midY), red, 6) && Near(PixelAt(frame, x + w / 2 - 1, midY), red, 6) &&
           Near(PixelAt(frame, x + w / 2, midY), blue, 6) && Near(PixelAt(frame, x + w - 1, midY), blue, 6) &&
           Near(PixelAt(frame, x + w, midY), black);
}

TEST_F(HeadlessDrawing, SvgIsSharpAtEverySizeItIsDrawn) {
    // The last rectangle is twice as wide as it is high, so the square artwork is stretched
    // unevenly and its colour edge must still fall exactly halfway across.
    for (RectF rect :
         {RectF{0, 0, 20, 20}, RectF{40, 10, 200, 200}, RectF{10, 30, 60, 60}, RectF{20, 20, 240, 120}}) {
        SCOPED_TRACE(std::to_string(rect.w) + "x" + std::to_string(rect.h));
        // A new size is made sharp once it holds for a frame (see the next test), so each is drawn twice.
        Draw({Sprite(rect, "Art/half.svg")});
        auto frame = Draw({Sprite(rect, "Art/half.svg")});
        ASSERT_TRUE(frame);
        EXPECT_TRUE(SharpAt(frame.get(), rect)) << ToString(PixelAt(
            frame.get(), static_cast<int>(rect.x + rect.w / 2 - 1), static_cast<int>(rect.y + rect.h / 2)));
    }
    // Two sizes of one file in the first frame it appears in are both rasterised at once.
    assets.Write("Art/half2.svg", halfSvg);
    // A new file name is needed because the loop above has already left rasters of half.svg in the
    // backend. Here a single Draw has to be enough for both sizes.
    auto frame = Draw({Sprite({0, 0, 40, 40}, "Art/half2.svg"), Sprite({60, 0, 160, 160}, "Art/half2.svg")});
    ASSERT_TRUE(frame);
    EXPECT_TRUE(SharpAt(frame.get(), {0, 0, 40, 40}));
    EXPECT_TRUE(SharpAt(frame.get(), {60, 0, 160, 160}));
}

// While a sprite's size changes every frame, its latest raster is scaled rather than the artwork being
// rasterised each frame; as soon as the size holds, it is rasterised sharp at that size.
TEST_F(HeadlessDrawing, SvgBeingScaledIsRasterisedWhenItsSizeHolds) {
    const RectF small{0, 0, 20, 20}, large{40, 10, 200, 200};
    // One frame is enough for the small size, since the file has not been drawn before. It leaves
    // the 20 pixel raster that the next frame stretches.
    Draw({Sprite(small, "Art/half.svg")});
    auto growing = Draw({Sprite(large, "Art/half.svg")});
    ASSERT_TRUE(growing);
    EXPECT_FALSE(SharpAt(growing.get(), large)) << "the 20 pixel raster, stretched";
    // Column 139 is the last one that would be pure red if the edge were sharp. Stretched tenfold,
    // the raster's pixels on either side of the edge are centred near columns 135 and 145, so this
    // column lies between them and holds both red and blue.
    Rgba edge = PixelAt(growing.get(), 139, 110);
    EXPECT_GT(edge.r, 20);
    EXPECT_GT(edge.b, 20);
    // The second frame in a row at the large size is the one that brings the sharp raster.
    auto settled = Draw({Sprite(large, "Art/half.svg")});
    ASSERT_TRUE(settled);
    EXPECT_TRUE(SharpAt(settled.get(), large));
}

TEST_F(HeadlessDrawing, ClipHidesEverythingOutsideItAndEndsWithTheCommand) {
    struct Case {
        const char* name;
        DrawCommand command;
    };
    // Each kind of command is large enough to reach well beyond the clip on all sides. The text is
    // three lines of wide letters at a big size so that some ink is sure to fall inside the small
    // clip.
    std::vector<Case> cases = {
        {"fill", Fill({0, 0, 320, 240}, {0, 1, 0, 1})},
        {"sprite", Sprite({0, 0, 320, 240}, "Art/white.png")},
        {"text",
         Text({0, 0, 320, 240}, "MMMMMMMMMMMMMMMMMMMM\nMMMMMMMMMMMMMMMMMMMM\nMMMMMMMMMMMMMMMMMMMM", 60)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawCommand clipped = c.command;
        clipped.clipped = true;
        clipped.clip = {100, 80, 40, 30};
        // The red fill lies outside the clip rectangle and follows the clipped command, so it
        // would vanish if the clip stayed in force.
        auto frame = Draw({clipped, Fill({0, 200, 10, 10}, {1, 0, 0, 1})});
        ASSERT_TRUE(frame);
        // The search stops at row 190 to leave out the red fill, which starts at row 200.
        auto ink = InkBounds(frame.get(), black, {0, 0, 320, 190});
        ASSERT_TRUE(ink) << "something must show inside the clip";
        // The clip runs from 100 to 140 across and from 80 to 110 down. The ink only has to stay
        // within those limits, not fill them, since letters leave gaps.
        EXPECT_GE(ink->x, 100);
        EXPECT_GE(ink->y, 80);
        EXPECT_LE(ink->x + ink->w, 140);
        EXPECT_LE(ink->y + ink->h, 110);
        EXPECT_TRUE(Near(PixelAt(frame.get(), 5, 205), red))
            << "the next, unclipped command must draw in full";
    }
    DrawCommand emptyClip = Fill({0, 0, 320, 240}, {0, 1, 0, 1});
    emptyClip.clipped = true;
    // A clip with no width but some height is still a clip. It must hide everything and not be
    // taken to mean that no clipping is wanted.
    emptyClip.clip = {50, 50, 0, 20};
    auto frame = Draw({emptyClip});
    ASSERT_TRUE(frame);
    EXPECT_FALSE(InkBounds(frame.get(), black)) << "an empty clip shows nothing";
}

// Missing and broken files are each reported once, by path, however many frames name them, and only
// the command naming them draws nothing.
TEST_F(HeadlessDrawing, UnusableFilesAreReportedOnceAndDrawNothing) {
    // These files exist but cannot be decoded, which is a different failure from the paths in the
    // table that name no file.
    assets.Write("Art/junk.svg", "this is not an svg");
    assets.Write("Art/junk.png", "this is not a png either");
    assets.Write("Fonts/junk.ttf", "nor a font");
    struct Case {
        std::string name;
        DrawCommand command;
    };
    // The table pairs absent files with undecodable ones for SVG, PNG and fonts, and adds a path
    // that leads out of the assets folder. All of them have to end the same way: one error and
    // nothing drawn.
    std::vector<Case> cases = {
        {"Art/none.svg", Sprite({0, 0, 100, 100}, "Art/none.svg")},
        {"Art/none.png", Sprite({0, 0, 100, 100}, "Art/none.png")},
        {"Art/junk.svg", Sprite({0, 0, 100, 100}, "Art/junk.svg")},
        {"Art/junk.png", Sprite({0, 0, 100, 100}, "Art/junk.png")},
        {"../outside.svg", Sprite({0, 0, 100, 100}, "../outside.svg")},
        {"Fonts/None.ttf",
         Text({0, 0, 200, 100}, "Hello", 20, engine::TextAlign::Center, Color::White(), "Fonts/None.ttf")},
        {"Fonts/junk.ttf",
         Text({0, 0, 200, 100}, "Hello", 20, engine::TextAlign::Center, Color::White(), "Fonts/junk.ttf")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case means that only this case's lines are counted.
        engine::LogCapture log;
        engine::SurfacePtr frame;
        // The backend has to remember a failure between frames: trying the file again each time
        // would log three errors. The green fill comes after the bad command to show that the rest
        // of the list is still carried out.
        for (int i = 0; i < 3; ++i) frame = Draw({c.command, Fill({300, 220, 10, 10}, {0, 1, 0, 1})});
        ASSERT_TRUE(frame);
        int errors = 0;
        for (const auto& line : log.Lines())
            if (line.level == engine::LogLevel::Error && line.text.find(c.name) != std::string::npos)
                ++errors;
        EXPECT_EQ(errors, 1) << "one error naming the path, not one per frame";
        // The searched area ends at column 300 and row 220, just where the green fill begins, so
        // any ink found would come from the unusable file.
        EXPECT_FALSE(InkBounds(frame.get(), black, {0, 0, 300, 220}))
            << "nothing drawn for the unusable file";
        EXPECT_TRUE(Near(PixelAt(frame.get(), 305, 225), green)) << "other commands still draw";
    }
}

TEST_F(HeadlessDrawing, ImageWithoutSpriteShowsItsColour) {
    auto frame = Draw({Sprite({10, 10, 20, 20}, "", {0, 1, 0, 1})});
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Near(PixelAt(frame.get(), 15, 15), green));
}

TEST(HeadlessCapture, FailsWithTheReasonWhenItCannotWrite) {
    auto backend = engine::CreateHeadlessBackend({64, 48});
    ASSERT_TRUE(backend);
    auto folder = ScratchFolder("capture-fail");
    engine::LogCapture log;
    // This must come before the first Present, as a capture copies a presented frame and there is
    // none yet.
    EXPECT_FALSE(backend->CaptureFrame(folder / "early.png")) << "nothing has been presented yet";
    EXPECT_TRUE(log.Contains((folder / "early.png").string(), engine::LogLevel::Error));

    // An empty list still produces a frame, so from here on only the target path can make a
    // capture fail.
    backend->Present(DrawList{});
    // The parent folder does not exist, and the capture is expected to fail instead of creating
    // it.
    auto unwritable = folder / "no-such-folder" / "frame.png";
    EXPECT_FALSE(backend->CaptureFrame(unwritable));
    EXPECT_TRUE(log.Contains(unwritable.string(), engine::LogLevel::Error));
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    // The same backend then writes to a usable path, so an earlier failure does not spoil later
    // captures.
    EXPECT_TRUE(backend->CaptureFrame(folder / "frame.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "frame.png"));
}

TEST(HeadlessCapture, RefusesAScreenWithoutPixels) {
    engine::LogCapture log;
    // One zero side is enough to be refused. The caller gets a null backend, and the log gives the
    // size as width x height.
    EXPECT_FALSE(engine::CreateHeadlessBackend({0, 240}));
    EXPECT_TRUE(log.Contains("0x240", engine::LogLevel::Error));
}

}  // namespace
