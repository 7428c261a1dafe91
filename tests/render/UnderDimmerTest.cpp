// A frame with a dialog open: what lies under the dimmer, with the dimmer, is drawn once and copied in
// the frames after, with exactly the pixels of drawing it all again, until something under it (or the
// dimmer) changes; without a dimmer, or with too little under it, every command is drawn as before.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl/HeadlessBackend.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using engine::Color;
using engine::DrawList;
using namespace rendertest;

bool SamePixels(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h || a.format->format != b.format->format) return false;
    for (int y = 0; y < a.h; ++y)
        if (std::memcmp(static_cast<const char*>(a.pixels) + static_cast<std::ptrdiff_t>(y) * a.pitch,
                        static_cast<const char*>(b.pixels) + static_cast<std::ptrdiff_t>(y) * b.pitch,
                        static_cast<std::size_t>(a.w) * a.format->BytesPerPixel) != 0)
            return false;
    return true;
}

// A scene of tiles, texts and a picture, with (optionally) a dimmer and a dialog over it; `shift` moves
// one tile under the dimmer.
DrawList Scene(bool dialog, float shift, float dimmerAlpha = 0.6f) {
    DrawList list;
    list.clearColor = {0.1f, 0.2f, 0.3f, 1};
    for (int i = 0; i < 12; ++i)
        list.commands.push_back(
            Fill({10.0f + 25 * i + (i == 3 ? shift : 0), 20, 20, 60}, {0.9f, 0.1f * i, 0.4f, 0.8f}));
    list.commands.push_back(Sprite({200, 120, 80, 80}, "Art/disc.svg"));
    list.commands.push_back(Text({0, 160, 320, 40}, "Under the dimmer", 18));
    if (dialog) {
        list.commands.push_back(Fill({0, 0, 320, 240}, {0, 0, 0, dimmerAlpha}));
        list.commands.push_back(Fill({60, 60, 200, 120}, {0.2f, 0.2f, 0.25f, 1}));
        list.commands.push_back(Text({60, 80, 200, 40}, "OK?", 24));
    }
    return list;
}

class UnderDimmer : public ::testing::Test {
protected:
    void SetUp() override {
        assets.Write("Art/disc.svg",
                     "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><circle cx='5' cy='5' "
                     "r='4' fill='#30c060'/></svg>");
        kept = engine::HeadlessBackend::Create({320, 240});
        plain = engine::HeadlessBackend::Create({320, 240});
        ASSERT_TRUE(kept && plain);
        plain->SetReuseUnderDimmer(false);
    }

    // Draws the list on both backends and checks that they show the same pixels.
    void ExpectSame(const DrawList& list, const char* what) {
        kept->Present(list);
        plain->Present(list);
        auto a = CaptureFrame(*kept, std::string("kept ") + what);
        auto b = CaptureFrame(*plain, std::string("plain ") + what);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(SamePixels(*a, *b)) << what;
    }

    ScratchAssets assets{"under dimmer"};
    std::unique_ptr<engine::HeadlessBackend> kept, plain;
};

TEST_F(UnderDimmer, IsDrawnOnceAndReusedWithThePixelsOfDrawingItAll) {
    ExpectSame(Scene(true, 0), "first frame with the dialog");
    EXPECT_EQ(kept->UnderDimmerReused(), 0u);
    ExpectSame(Scene(true, 0), "second frame");
    ExpectSame(Scene(true, 0), "third frame");
    EXPECT_EQ(kept->UnderDimmerReused(), 2u);
    // The dialog changing costs nothing under it.
    DrawList moved = Scene(true, 0);
    moved.commands.back().rect.x += 9;
    moved.commands[moved.commands.size() - 2].color = {0.3f, 0.1f, 0.1f, 1};
    ExpectSame(moved, "the dialog changed");
    EXPECT_EQ(kept->UnderDimmerReused(), 3u);
    // The dimmer is kept with what it covers: while it fades, it is drawn anew.
    ExpectSame(Scene(true, 0, 0.3f), "the dimmer half faded");
    EXPECT_EQ(kept->UnderDimmerReused(), 3u);
    ExpectSame(Scene(true, 0, 0.3f), "and holding");
    EXPECT_EQ(kept->UnderDimmerReused(), 4u);
    EXPECT_EQ(plain->UnderDimmerReused(), 0u);
}

TEST_F(UnderDimmer, IsDrawnAgainWhenSomethingUnderItChanges) {
    ExpectSame(Scene(true, 0), "first frame");
    ExpectSame(Scene(true, 7), "a tile under the dimmer moved");
    EXPECT_EQ(kept->UnderDimmerReused(), 0u);
    ExpectSame(Scene(true, 7), "it stays");
    EXPECT_EQ(kept->UnderDimmerReused(), 1u);
    ExpectSame(Scene(false, 7), "the dialog closed");
    ExpectSame(Scene(true, 7), "open again");
    EXPECT_EQ(kept->UnderDimmerReused(), 1u) << "a dialog opened anew draws what is under it";
}

TEST_F(UnderDimmer, NeedsAFullScreenTranslucentFill) {
    DrawList opaque = Scene(true, 0, 1.0f);
    DrawList partial = Scene(true, 0);
    partial.commands[14].rect = {0, 0, 320, 200};  // the dimmer leaves a strip uncovered
    for (int frame = 0; frame < 2; ++frame) {
        ExpectSame(opaque, "an opaque cover is no dimmer");
        ExpectSame(partial, "a fill short of the screen is no dimmer");
    }
    EXPECT_EQ(kept->UnderDimmerReused(), 0u);
}

}  // namespace
