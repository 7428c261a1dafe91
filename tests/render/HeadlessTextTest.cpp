// Text through the headless backend: it lands inside its rectangle, alignment places it, wrapping
// breaks it at the rectangle's width, and MeasureText agrees with what is drawn.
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
using engine::TextAlign;
using namespace rendertest;

// The draw lists in this file set no clear colour, and the tests take black as the empty
// background when they look for ink.
constexpr Rgba black{0, 0, 0, 255};
// Relative to the asset root, which the fixture's ScratchAssets points at a folder holding copies
// of the fonts.
constexpr const char* font = "Fonts/DejaVuSans.ttf";

// Gives each test its own 400 x 300 backend and its own asset root. Tests draw through Draw, then
// probe the returned pixels with InkBounds and PixelAt.
class HeadlessText : public ::testing::Test {
protected:
    void SetUp() override {
        backend = engine::CreateHeadlessBackend({400, 300});
        // A fatal failure in SetUp keeps the test body from running, so the tests use the backend
        // without checking it again.
        ASSERT_TRUE(backend);
    }

    // Presents one frame made of just these commands and reads it back through a capture named
    // after the running test. The result is null when the capture fails, so callers assert it
    // before probing.
    engine::SurfacePtr Draw(std::vector<DrawCommand> commands) {
        DrawList list;
        list.commands = std::move(commands);
        backend->Present(list);
        return CaptureFrame(*backend, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Declared before the backend, so it is built first and destroyed last: the scratch asset root
    // stays in place for the backend's whole life.
    ScratchAssets assets{"text"};
    std::unique_ptr<engine::Backend> backend;
};

TEST_F(HeadlessText, DrawsInItsColourInsideItsRectangleOnly) {
    // Spans x 40 to 280 and y 40 to 100, the limits the ink is held to below.
    RectF rect{40, 40, 240, 60};
    auto frame = Draw({Text(rect, "Pulvano 123 é", 24, TextAlign::Center, {1, 0, 0, 1})});
    ASSERT_TRUE(frame);
    auto ink = InkBounds(frame.get(), black);
    ASSERT_TRUE(ink) << "the text must draw something";
    EXPECT_GE(ink->x, 40);
    EXPECT_GE(ink->y, 40);
    EXPECT_LE(ink->x + ink->w, 280);
    EXPECT_LE(ink->y + ink->h, 100);
    EXPECT_GT(ink->w, 100) << "a dozen characters at 24 pixels";
    int strongest = 0;
    // Red text blended over black can vary in the red channel alone, so green or blue above the
    // small tolerance means a wrong colour, even on a smoothed edge.
    for (int y = ink->y; y < ink->y + ink->h; ++y)
        for (int x = ink->x; x < ink->x + ink->w; ++x) {
            Rgba p = PixelAt(frame.get(), x, y);
            EXPECT_LE(p.g, 2);
            EXPECT_LE(p.b, 2);
            strongest = std::max(strongest, p.r);
        }
    EXPECT_GE(strongest, 250) << "glyph cores are fully in the text colour";
}

TEST_F(HeadlessText, AlignmentPlacesTheTextInsideTheRectangle) {
    // Spans x 20 to 380 and y 20 to 280, so its centre is at (200, 150). The checks below measure
    // from these numbers.
    const RectF rect{20, 20, 360, 260};
    struct Case {
        TextAlign align;
        int column;  // 0 left, 1 centre, 2 right
        int row;     // 0 top, 1 middle, 2 bottom
    };
    const std::vector<Case> cases = {
        {TextAlign::TopLeft, 0, 0},    {TextAlign::Top, 1, 0},    {TextAlign::TopRight, 2, 0},
        {TextAlign::Left, 0, 1},       {TextAlign::Center, 1, 1}, {TextAlign::Right, 2, 1},
        {TextAlign::BottomLeft, 0, 2}, {TextAlign::Bottom, 1, 2}, {TextAlign::BottomRight, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        auto frame = Draw({Text(rect, "Kick", 32, c.align)});
        ASSERT_TRUE(frame);
        auto ink = InkBounds(frame.get(), black);
        ASSERT_TRUE(ink);
        float centreX = static_cast<float>(ink->x) + static_cast<float>(ink->w) / 2;
        float centreY = static_cast<float>(ink->y) + static_cast<float>(ink->h) / 2;
        // The gaps allow a few pixels because the ink of a glyph need not start or end exactly
        // where its advance does.
        if (c.column == 0) {
            EXPECT_LE(ink->x - 20, 6);
        }
        if (c.column == 1) {
            EXPECT_NEAR(centreX, 200, 4);
        }
        if (c.column == 2) {
            EXPECT_LE(380 - (ink->x + ink->w), 6);
        }
        // Vertically a line has room above and below its ink for accents and descenders.
        if (c.row == 0) {
            EXPECT_LE(ink->y - 20, 12);
        }
        if (c.row == 1) {
            EXPECT_NEAR(centreY, 150, 6);
        }
        if (c.row == 2) {
            EXPECT_LE(280 - (ink->y + ink->h), 12);
        }
    }
}

TEST_F(HeadlessText, EachWrappedLineFollowsTheAlignment) {
    const RectF rect{20, 20, 360, 200};
    auto frame = Draw({Text(rect, "A much longer first line\nab", 24, TextAlign::TopRight)});
    ASSERT_TRUE(frame);
    // The frame is split at y 46, a little over one 24 pixel line below the top of the rectangle
    // at 20. The first area covers rows 0 to 45, the second rows 46 to 105.
    auto first = InkBounds(frame.get(), black, {0, 0, 400, 46});
    auto second = InkBounds(frame.get(), black, {0, 46, 400, 60});
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_LE(380 - (first->x + first->w), 6);
    EXPECT_LE(380 - (second->x + second->w), 6) << "the short line is right aligned too";
    // If the block were moved right as a whole with its lines left aligned inside it, both lines
    // would start at about the same x. The short one must start well to the right.
    EXPECT_GT(second->x, first->x + 100);
}

TEST_F(HeadlessText, WrapBreaksAtTheRectangleWidthAndNoWrapOverflows) {
    const std::string sentence = "Four drums and a cymbal under your fingers";
    // The right edge is at 20 + 150 = 170, the limit for wrapped text and the mark unwrapped text
    // must pass.
    const RectF rect{20, 20, 150, 260};
    DrawCommand wrapped = Text(rect, sentence, 20, TextAlign::TopLeft);
    auto frame = Draw({wrapped});
    ASSERT_TRUE(frame);
    auto ink = InkBounds(frame.get(), black);
    ASSERT_TRUE(ink);
    EXPECT_LE(ink->x + ink->w, 170);
    EXPECT_GT(ink->h, 3 * 20) << "several lines";

    // A copy that differs in the wrap flag alone, so the change in shape can come from nothing
    // else.
    DrawCommand single = wrapped;
    single.wrap = false;
    frame = Draw({single});
    ASSERT_TRUE(frame);
    ink = InkBounds(frame.get(), black);
    ASSERT_TRUE(ink);
    EXPECT_GT(ink->x + ink->w, 170) << "unwrapped text runs past the rectangle";
    // Two lines of 20 pixel text would need more than 30 pixels, so this rules out a second line.
    EXPECT_LT(ink->h, 30) << "on one line";
}

TEST_F(HeadlessText, MeasureGrowsWithTheTextAndWraps) {
    auto& b = *backend;
    // A wrap width of 0 means no wrapping. The height of one line is the unit for the line counts
    // below.
    const float lineHeight = b.MeasureText("a", font, 20, 0).y;
    ASSERT_GT(lineHeight, 15);
    EXPECT_EQ(b.MeasureText("", font, 20, 0), (engine::Vec2{0, 0}));

    std::vector<float> widths;
    for (const char* text : {"a", "ab", "abcd", "abcdefgh"})
        widths.push_back(b.MeasureText(text, font, 20, 0).x);
    for (std::size_t i = 1; i < widths.size(); ++i) EXPECT_GT(widths[i], widths[i - 1]);
    // Twice the font size should give about twice the width. The factor is 1.8 rather than 2 to
    // leave room for rounding of glyph widths.
    EXPECT_GT(b.MeasureText("abcd", font, 40, 0).x, 1.8f * b.MeasureText("abcd", font, 20, 0).x);

    const std::string sentence = "Four drums and a cymbal under your fingers";
    engine::Vec2 oneLine = b.MeasureText(sentence, font, 20, 0);
    // At 150 pixels the sentence needs at least three lines. The width returned is that of the
    // widest line, so it lies between 100 and 150 and is not simply the wrap width.
    engine::Vec2 wrapped = b.MeasureText(sentence, font, 20, 150);
    EXPECT_GT(oneLine.x, 150);
    EXPECT_EQ(oneLine.y, lineHeight);
    EXPECT_LE(wrapped.x, 150);
    EXPECT_GT(wrapped.x, 100) << "the widest line, not the wrap width or less";
    EXPECT_GE(wrapped.y, 3 * lineHeight);
    EXPECT_GT(b.MeasureText(sentence, font, 20, 1000).x, 150) << "a wide wrap keeps one line";
    EXPECT_EQ(b.MeasureText(sentence, font, 20, 1000).y, lineHeight);

    engine::Vec2 twoLines = b.MeasureText("first\nsecond", font, 20, 0);
    EXPECT_GT(twoLines.y, 1.9f * lineHeight);
    // "second" is the wider of the two lines, so it alone sets the width, and the line break
    // itself adds nothing.
    EXPECT_EQ(twoLines.x, b.MeasureText("second", font, 20, 0).x);

    // A word wider than the line is cut between letters rather than overflowing.
    engine::Vec2 longWord = b.MeasureText("Supercalifragilistic", font, 20, 60);
    EXPECT_LE(longWord.x, 60);
    EXPECT_GE(longWord.y, 3 * lineHeight);
}

TEST_F(HeadlessText, MeasuredSizeHoldsTheDrawnText) {
    const std::string text = "Reverb and lag optimisation settings";
    // Measured with the same size and wrap width as the rectangle drawn below, so both must break
    // the lines at the same places.
    engine::Vec2 size = backend->MeasureText(text, font, 22, 180);
    auto frame = Draw({Text({30, 30, 180, 240}, text, 22, TextAlign::TopLeft)});
    ASSERT_TRUE(frame);
    auto ink = InkBounds(frame.get(), black);
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->x, 30);
    EXPECT_GE(ink->y, 30);
    // The rectangle starts at (30, 30), so the measured size puts the far corner at 30 + size. Ink
    // beyond it would mean that a layout based on MeasureText cuts text off.
    EXPECT_LE(static_cast<float>(ink->x + ink->w), 30 + size.x);
    EXPECT_LE(static_cast<float>(ink->y + ink->h), 30 + size.y);
    // The other side of the bound: a measurement that is merely generous would pass the checks
    // above, so the ink must come within 8 pixels of it.
    EXPECT_GT(static_cast<float>(ink->x + ink->w), 30 + size.x - 8)
        << "the widest line reaches the measured width";
}

TEST_F(HeadlessText, MissingFontMeasuresNothingAndIsReportedOnce) {
    engine::LogCapture log;
    // Asked three times, the font must give a zero size each time, yet the failure may be logged
    // just once. Text is measured often, and a repeated error would flood the log.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(backend->MeasureText("Hello", "Fonts/Nowhere.ttf", 20, 0), (engine::Vec2{0, 0}));
    int errors = 0;
    for (const auto& line : log.Lines())
        if (line.level == engine::LogLevel::Error && line.text.find("Fonts/Nowhere.ttf") != std::string::npos)
            ++errors;
    EXPECT_EQ(errors, 1);
}

}  // namespace

namespace {

// Whether two frames have the same pixels.
bool SamePixels(SDL_Surface* a, SDL_Surface* b) {
    // Comparing sizes first also keeps the probes below inside both surfaces.
    if (a->w != b->w || a->h != b->h) return false;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (!Near(PixelAt(a, x, y), PixelAt(b, x, y), 0)) return false;
    return true;
}

TEST_F(HeadlessText, EachIllFormedSequenceIsDrawnAsOneReplacementCharacter) {
    const RectF rect{20, 20, 360, 260};
    struct Case {
        std::string bad, shown;
    };
    // The literals are split before "b" because a hex escape takes in as many hex digits as
    // follow: "\xffb" would be read as one escape, not as a byte and a letter.
    const Case cases[] = {
        {"a\xff"
         "b",
         "a\uFFFD"
         "b"},  // a byte that never starts a sequence
        {"a\xe2\x82"
         "b",
         "a\uFFFD"
         "b"},  // a sequence cut short is one replacement
        {"a\x80\x80"
         "b",
         "a\uFFFD\uFFFD"
         "b"},  // each stray continuation byte is one
        {"a\xc0\xaf"
         "b",
         "a\uFFFD\uFFFD"
         "b"},  // an overlong form
        {"a\xed\xa0\x80"
         "b",
         "a\uFFFD\uFFFD\uFFFD"
         "b"},  // a surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        auto bad = Draw({Text(rect, c.bad, 28, TextAlign::TopLeft)});
        auto shown = Draw({Text(rect, c.shown, 28, TextAlign::TopLeft)});
        ASSERT_TRUE(bad && shown);
        // Two blank frames would compare equal as well, so the ill-formed text must be seen to
        // draw something.
        EXPECT_TRUE(InkBounds(bad.get(), black));
        EXPECT_TRUE(SamePixels(bad.get(), shown.get()));
    }
}

TEST_F(HeadlessText, TextTallerThanAnyTextureIsDrawnWhereItIsSeen) {
    // Forty thousand lines: far taller than a renderer's largest texture, drawn in bands on screen only.
    std::string tall;
    for (int i = 0; i < 40000; ++i) tall += "line " + std::to_string(i) + "\n";
    const engine::Vec2 size = backend->MeasureText(tall, font, 20, 360);
    EXPECT_GT(size.y, 40000 * 20);
    // The start, the middle and the end of the text. The last offset puts the bottom of the text
    // at 20 + 200 = 220, inside the clip that ends at 280, so its final lines are on screen.
    for (float scrolled : {0.f, -size.y / 2, -size.y + 200}) {
        SCOPED_TRACE(scrolled);
        // The rectangle keeps the full height of the text and is moved up by the scroll, as a
        // scrolled view would do. The clip stays where it is on the screen.
        DrawCommand c = Text({20, 20 + scrolled, 360, size.y}, tall, 20, TextAlign::TopLeft);
        c.clipped = true;
        c.clip = {20, 20, 360, 260};
        auto frame = Draw({c});
        ASSERT_TRUE(frame);
        auto ink = InkBounds(frame.get(), black);
        ASSERT_TRUE(ink) << "the lines in the clip are drawn";
        EXPECT_GE(ink->y, 20);
        EXPECT_LE(ink->y + ink->h, 280);
    }
    // A band of the same text at the same place draws the same pixels as the text on its own.
    auto whole = Draw({Text({20, 20, 360, 260}, "line 0\nline 1\nline 2", 20, TextAlign::TopLeft)});
    DrawCommand start = Text({20, 20, 360, size.y}, tall, 20, TextAlign::TopLeft);
    start.clipped = true;
    // The clip ends at 20 + 69 = 89, below the 60 rows that are compared, so its edge cannot
    // affect the result.
    start.clip = {0, 0, 400, 20 + 3 * 23};
    auto banded = Draw({start});
    ASSERT_TRUE(whole && banded);
    // Compared in the top rows alone, as the tall text goes on with further lines where the short
    // one has ended.
    auto inkWhole = InkBounds(whole.get(), black, {0, 0, 400, 60});
    auto inkBand = InkBounds(banded.get(), black, {0, 0, 400, 60});
    ASSERT_TRUE(inkWhole && inkBand);
    EXPECT_EQ(inkWhole->x, inkBand->x);
    EXPECT_EQ(inkWhole->y, inkBand->y);
}

TEST_F(HeadlessText, ARunWithoutSpacesFillsLineAfterLine) {
    const std::string run(200000, 'x');
    const engine::Vec2 size = backend->MeasureText(run, font, 20, 360);
    EXPECT_LE(size.x, 360);
    // At 360 pixels, 40 characters a line would leave 9 pixels for each. That makes 5000 lines of
    // 20 pixels, so the height must pass 100000.
    EXPECT_GT(size.y, 200000 / 40 * 20) << "cut between characters into many full lines";
}

}  // namespace
