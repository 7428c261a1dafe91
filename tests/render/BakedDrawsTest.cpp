// Tinted, faded and resized draws on the software renderer: drawn as they are in their first frame,
// baked into a copy of their own once they hold for a second frame and drawn from it after, showing what
// drawing them tinted shows; a fade is never baked; a copy goes when its draw goes; and under a dialog's
// dimmer the kept picture still shows exactly what drawing everything anew shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/backend/sdl/HeadlessBackend.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using engine::Color;
using engine::DrawList;
using namespace rendertest;

constexpr int W = 320, H = 240;

// The largest difference of any channel of any pixel; -1 when the sizes differ.
int LargestDifference(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h) return -1;
    int most = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const Rgba p = PixelAt(&a, x, y), q = PixelAt(&b, x, y);
            most = std::max({most, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    return most;
}

bool SamePixels(const SDL_Surface& a, const SDL_Surface& b) {
    return LargestDifference(a, b) == 0;
}

class BakedDraws : public ::testing::Test {
protected:
    void SetUp() override {
        // A disc with soft, translucent edges, and a picture drawn at other than its own size.
        assets.Write("Art/disc.svg",
                     "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><circle cx='5' cy='5' "
                     "r='4' fill='#f0f0f0' fill-opacity='0.8'/></svg>");
        assets.WritePng(
            "Art/checks.png", 4, 4,
            {0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffff80, 0x00ff00ff, 0x0000ffff, 0xffffff80, 0xff0000ff,
             0x0000ffff, 0xffffff80, 0xff0000ff, 0x00ff00ff, 0xffffff80, 0xff0000ff, 0x00ff00ff, 0x0000ffff});
        backend = engine::HeadlessBackend::Create({W, H});
        ASSERT_TRUE(backend);
    }

    // A backdrop, a tinted translucent disc, a tinted picture stretched, tinted text, and one plain
    // sprite drawn at its own size (which is never baked).
    static DrawList Scene(float discAlpha = 0.9f) {
        DrawList list;
        list.clearColor = {0.2f, 0.3f, 0.4f, 1};
        list.commands.push_back(Fill({0, 0, W, 120}, {0.9f, 0.8f, 0.1f, 1}));
        list.commands.push_back(Sprite({20, 20, 160, 160}, "Art/disc.svg", {0.3f, 0.6f, 0.9f, discAlpha}));
        list.commands.push_back(Sprite({200, 30, 100, 60}, "Art/checks.png", {1, 0.5f, 0.5f, 0.7f}));
        list.commands.push_back(
            Text({0, 180, W, 50}, "Baked text", 28, engine::TextAlign::Center, {0.8f, 0.2f, 0.3f, 0.85f}));
        list.commands.push_back(Sprite({240, 150, 40, 40}, "Art/disc.svg"));
        return list;
    }

    engine::SurfacePtr Frame(const DrawList& list, const std::string& name) {
        backend->Present(list);
        return CaptureFrame(*backend, name);
    }

    ScratchAssets assets{"baked draws"};
    std::unique_ptr<engine::HeadlessBackend> backend;
};

TEST_F(BakedDraws, AreBakedInTheirSecondFrameAndShowWhatTintedDrawingShows) {
    auto first = Frame(Scene(), "first");
    ASSERT_TRUE(first);
    EXPECT_EQ(backend->BakeStats().made, 0u) << "nothing is baked for a single frame";
    EXPECT_EQ(backend->BakeStats().draws, 0u);

    auto second = Frame(Scene(), "second");
    ASSERT_TRUE(second);
    // The disc, the picture and the text's band; not the plain sprite.
    EXPECT_EQ(backend->BakeStats().made, 3u);
    EXPECT_EQ(backend->BakeStats().draws, 3u);
    EXPECT_GT(backend->BakeStats().bytes, 0u);

    auto third = Frame(Scene(), "third");
    ASSERT_TRUE(third);
    EXPECT_EQ(backend->BakeStats().made, 3u) << "a baked copy is made once";
    EXPECT_EQ(backend->BakeStats().draws, 6u);

    // The same picture, within a level of rounding; and the tint is really there.
    EXPECT_LE(LargestDifference(*first, *third), 2);
    EXPECT_TRUE(SamePixels(*second, *third));
    const Rgba disc = PixelAt(third.get(), 100, 150);  // over the clear colour
    EXPECT_GT(disc.b, disc.r + 60) << ToString(disc);
    EXPECT_TRUE(InkBounds(third.get(), PixelAt(third.get(), 5, 235), {0, 180, W, 50})) << "the text is drawn";
}

TEST_F(BakedDraws, AFadeIsDrawnAsItIsAndACopyGoesWithItsDraw) {
    for (int frame = 0; frame < 6; ++frame) {
        // Only the disc's alpha changes: the others are baked, the disc never.
        auto shown = Frame(Scene(0.3f + 0.1f * static_cast<float>(frame)), "fading " + std::to_string(frame));
        ASSERT_TRUE(shown);
    }
    EXPECT_EQ(backend->BakeStats().made, 2u);
    EXPECT_EQ(backend->BakeStats().draws, 2u * 5);

    // The fade ends and holds: the disc too is baked, and still looks as drawn tinted.
    auto before = Frame(Scene(), "held");
    auto after = Frame(Scene(), "held again");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(backend->BakeStats().made, 3u);
    EXPECT_LE(LargestDifference(*before, *after), 2);

    // A frame without them drops every copy; drawn again, they wait for a second frame once more.
    DrawList empty;
    empty.clearColor = {0, 0, 0, 1};
    ASSERT_TRUE(Frame(empty, "nothing tinted"));
    EXPECT_EQ(backend->BakeStats().bytes, 0u);
    ASSERT_TRUE(Frame(Scene(), "back"));
    EXPECT_EQ(backend->BakeStats().made, 3u);
    ASSERT_TRUE(Frame(Scene(), "back and held"));
    EXPECT_EQ(backend->BakeStats().made, 6u);
}

TEST_F(BakedDraws, UnderADimmerTheKeptPictureIsWhatDrawingItAllShows) {
    auto plain = engine::HeadlessBackend::Create({W, H});
    ASSERT_TRUE(plain);
    plain->SetReuseUnderDimmer(false);
    auto withDialog = [](float dialogAlpha) {
        DrawList list = Scene();
        // Enough under the dimmer to be worth keeping.
        for (int i = 0; i < 8; ++i)
            list.commands.push_back(Fill({4.0f + 30 * i, 200, 20, 20}, {0.1f * i, 0.9f, 0.2f, 0.7f}));
        list.commands.push_back(Fill({0, 0, W, H}, {0, 0, 0, 0.5f}));
        list.commands.push_back(Sprite({60, 50, 200, 140}, "Art/disc.svg", {0.2f, 0.2f, 0.3f, dialogAlpha}));
        list.commands.push_back(
            Text({60, 90, 200, 40}, "OK?", 24, engine::TextAlign::Center, {0.9f, 0.9f, 0.8f, dialogAlpha}));
        return list;
    };
    const float fade[] = {0.2f, 0.6f, 1, 1, 1, 1, 1};
    for (int frame = 0; frame < 7; ++frame) {
        const DrawList list = withDialog(fade[frame]);
        auto kept = Frame(list, "kept " + std::to_string(frame));
        plain->Present(list);
        auto drawn = CaptureFrame(*plain, "plain " + std::to_string(frame));
        ASSERT_TRUE(kept && drawn);
        EXPECT_TRUE(SamePixels(*kept, *drawn)) << "frame " << frame;
    }
    // Drawn in the first frame, drawn again in the second with its copies baked, kept from the third.
    EXPECT_EQ(backend->UnderDimmerReused(), 5u);
    EXPECT_EQ(backend->BakeStats().made, plain->BakeStats().made);
    EXPECT_LT(backend->BakeStats().draws, plain->BakeStats().draws) << "what is kept is not drawn again";
}

}  // namespace
