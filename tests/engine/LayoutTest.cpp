// Layout against the reference resolution: anchors, pivots, kept aspect ratios, animated offsets and
// scale, and the drawing order of canvases.
#include <gtest/gtest.h>

#include "TestAssets.h"
#include "platform/ui/SceneView.h"

namespace {

// Lays out small scenes written as JSON and compares the screen rectangles and draw lists with
// values worked out by hand. A test calls Load, may then change objects, calls view.Update with
// the scene, the screen size and the reference size, and after that reads rectangles through At or
// commands through BuildDrawList. Each later change is followed by another Update before anything
// is read. googletest builds a new fixture for each test, so scene and view are not shared between
// tests, but changes made within one test last until it undoes them.
class LayoutTest : public enginetest::AssetFolder {
protected:
    // objects must be a JSON array, since it is pasted in as the value of that key. The ASSERT
    // leaves only this helper, so after a failed load the test body carries on without the objects
    // having been created.
    void Load(const char* objects) {
        Write("s.json", std::string(R"({"reference": [1600, 1000], "objects": )") + objects + "}");
        auto loaded = scene.Load("s.json");
        ASSERT_TRUE(loaded) << loaded.ErrorText();
        scene.CreatePending();
    }
    // The path has to name an object of the loaded scene, as the result of FindPath is used
    // unchecked.
    engine::RectF At(const char* path) { return scene.FindPath(path)->ScreenRect(); }
    engine::Scene scene;
    engine::SceneView view;
};

// The Kit is anchored to all of its parent, and keepAspect then reduces it to the largest centred
// box of 1600 to 1000. The pad's numbers count in the kit's own 1600 by 1000 units from its top
// left corner.
const char* kKit =
    R"([{"name": "Kit",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0], "keepAspect": [1600, 1000]},
  "children": [{"name": "pad",
                "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [400, 500], "size": [200, 200]},
                "components": [{"type": "Image"}]}]}])";

TEST_F(LayoutTest, AKitKeepsItsShapeOnLandscapePortraitAndSquareScreens) {
    Load(kKit);
    struct Case {
        engine::Size screen;
        // Expected x, y, width and height. On 1000 by 1000 the width is the limit: the kit is 1000
        // * 1000 / 1600 = 625 high, with (1000 - 625) / 2 = 187.5 above it.
        engine::RectF kit;
    };
    // The reference 1600 x 1000 scales by sqrt(w/1600 * h/1000); the kit then fits inside the screen.
    const Case cases[] = {
        {{1600, 1000}, {0, 0, 1600, 1000}},
        {{800, 500}, {0, 0, 800, 500}},
        {{1000, 1000}, {0, 187.5f, 1000, 625}},
        {{500, 1000}, {0, 343.75f, 500, 312.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.w) + "x" + std::to_string(c.screen.h));
        view.Update(scene, c.screen, {1600, 1000});
        engine::RectF kit = At("Kit");
        EXPECT_NEAR(kit.x, c.kit.x, 0.01);
        EXPECT_NEAR(kit.y, c.kit.y, 0.01);
        EXPECT_NEAR(kit.w, c.kit.w, 0.01);
        EXPECT_NEAR(kit.h, c.kit.h, 0.01);
        // The pad scales with the kit: a quarter of the kit's width from its left, half its height down.
        engine::RectF pad = At("Kit/pad");
        EXPECT_NEAR(pad.x, kit.x + 400 * kit.w / 1600, 0.01);
        EXPECT_NEAR(pad.y, kit.y + 500 * kit.h / 1000, 0.01);
        // The pad follows the size the kit ended up with, not the general screen scale: on 1000 by
        // 1000 it is 200 * 1000 / 1600 = 125 wide, where the scale of about 0.79 would give 158.
        EXPECT_NEAR(pad.w, 200 * kit.w / 1600, 0.01);
        EXPECT_NEAR(pad.w / pad.h, 1, 1e-4);
    }
}

TEST_F(LayoutTest, AnimatedOffsetsAndScaleMoveTheObjectAndItsChildren) {
    Load(kKit);
    auto& rect = scene.FindPath("Kit")->Rect();
    rect.animOffsetFraction = {1, 0};  // one whole parent width to the right: off screen
    view.Update(scene, {1600, 1000}, {1600, 1000});
    EXPECT_FLOAT_EQ(At("Kit").x, 1600);
    EXPECT_FLOAT_EQ(At("Kit/pad").x, 2000);
    // The offset goes back to zero so that the scale is measured alone.
    rect.animOffsetFraction = {0, 0};
    rect.animScale = 0.5f;  // about the kit's centre (800, 500)
    view.Update(scene, {1600, 1000}, {1600, 1000});
    EXPECT_FLOAT_EQ(At("Kit").w, 800);
    EXPECT_FLOAT_EQ(At("Kit").x, 400);
    // The pad's distance from the kit's left edge is halved as well: 400 * 0.5 = 200, counted from
    // the new edge at 400.
    EXPECT_FLOAT_EQ(At("Kit/pad").x, 400 + 200);
    EXPECT_FLOAT_EQ(At("Kit/pad").w, 100);
}

TEST_F(LayoutTest, CanvasesDrawBySortOrderAndHierarchyWithin) {
    Load(
        R"([{"name": "Top", "rect": "stretch",
              "components": [{"type": "Canvas", "sortOrder": 999}, {"type": "Image"}]},
             {"name": "Bottom", "rect": "stretch",
              "components": [{"type": "Canvas", "sortOrder": 0}, {"type": "Image"}],
              "children": [{"name": "first", "components": [{"type": "Image"}]},
                           {"name": "second", "components": [{"type": "TextLabel", "text": "hi"}]}]}])");
    view.Update(scene, {1600, 1000}, {1600, 1000});
    std::vector<std::string> names;
    for (auto* o : view.DrawOrder()) names.push_back(o->Name());
    // Top comes first in the scene file but last here, as 999 sorts after 0. Within a canvas a
    // parent comes before its children, and siblings keep their order in the file.
    EXPECT_EQ(names, (std::vector<std::string>{"Bottom", "first", "second", "Top"}));
    engine::DrawList list;
    view.BuildDrawList(list);
    ASSERT_EQ(list.commands.size(), 4u);
    EXPECT_EQ(list.commands[2].kind, engine::DrawCommand::Kind::Text);
    EXPECT_EQ(list.commands[2].text, "hi");
}

}  // namespace

namespace {

TEST_F(LayoutTest, AlternatesAndFadedOutSpritesAreListedToPrepareAheadNotDrawn) {
    Write("Art/a.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
    Write("Art/b.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
    Load(R"([{"name": "pad", "rect": {"anchor": [0, 0], "pivot": [0, 0], "size": [200, 200]},
              "components": [{"type": "Image", "sprite": "Art/a.svg", "alternates": ["Art/b.svg"]}]},
             {"name": "gone", "rect": {"anchor": [0, 0], "pivot": [0, 0], "size": [100, 100]},
              "components": [{"type": "Image", "sprite": "Art/a.svg"}]}])");
    scene.FindPath("gone")->Rect().animAlpha = 0;
    view.Update(scene, {1600, 1000}, {1600, 1000});
    engine::DrawList list;
    view.BuildDrawList(list);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].sprite, "Art/a.svg");
    // First the pad's alternate, then the sprite of the object whose alpha is 0. a.svg is listed
    // although the pad draws it too; the entry has the width of its own object, 100 against the
    // pad's 200.
    ASSERT_EQ(list.ahead.size(), 2u);
    EXPECT_EQ(list.ahead[0].sprite, "Art/b.svg");
    EXPECT_EQ(list.ahead[0].rect, list.commands[0].rect);
    EXPECT_EQ(list.ahead[1].sprite, "Art/a.svg");
    EXPECT_FLOAT_EQ(list.ahead[1].rect.w, 100);
}

TEST_F(LayoutTest, ALayoutGroupCentresItsShownChildrenInARowOrAColumn) {
    Load(
        R"([{"name": "Row", "rect": {"size": [1000, 100]},
              "components": [{"type": "LayoutGroup", "spacing": 40}],
              "children": [{"name": "a", "rect": {"size": [300, 100]}},
                           {"name": "b", "rect": {"size": [200, 100]}},
                           {"name": "c", "rect": {"size": [300, 100]}}]},
             {"name": "Column", "rect": {"size": [100, 500]},
              "components": [{"type": "LayoutGroup", "vertical": true, "spacing": 10}],
              "children": [{"name": "a", "rect": {"size": [50, 100], "position": [20, 0]}},
                           {"name": "b", "rect": {"size": [50, 200]}}]}])");
    struct Case {
        std::vector<const char*> hidden;
        // With all shown the row is 300 + 200 + 300 plus two gaps of 40, so 880 long, and starts
        // 440 left of the centre. Without b it is 300 + 40 + 300 = 640 and starts 320 left: a
        // hidden child gives up both its width and its gap.
        std::vector<std::pair<const char*, float>> left;  // child and its left (or top) edge
    };
    // The row's centre is 800 across a 1600-unit screen; the column's is 500 down a 1000-unit one.
    const Case cases[] = {
        {{}, {{"Row/a", 800 - 440}, {"Row/b", 800 - 100}, {"Row/c", 800 + 140}}},
        {{"Row/b"}, {{"Row/a", 800 - 320}, {"Row/c", 800 + 20}}},
        {{"Row/b", "Row/c"}, {{"Row/a", 800 - 150}}},
    };
    for (const Case& c : cases) {
        // Children hidden by one case stay hidden in the next, so each case shows all three first.
        for (const char* name : {"Row/a", "Row/b", "Row/c"}) scene.FindPath(name)->SetActive(true);
        for (const char* name : c.hidden) scene.FindPath(name)->SetActive(false);
        view.Update(scene, {1600, 1000}, {1600, 1000});
        for (auto& [name, x] : c.left) {
            SCOPED_TRACE(std::string(name) + " with " + std::to_string(c.hidden.size()) + " hidden");
            EXPECT_FLOAT_EQ(At(name).x, x);
            EXPECT_FLOAT_EQ(At(name).y, 450) << "the other axis is the child's own";
        }
    }
    // A column stacks along y and leaves each child's own x.
    EXPECT_FLOAT_EQ(At("Column/a").y, 500 - 155);
    // The column is 100 + 10 + 200 = 310 high and starts 155 above its centre; b begins 110
    // further down, at 500 - 45.
    EXPECT_FLOAT_EQ(At("Column/b").y, 500 - 45);
    // 20 is the child's own position from the centre, and 25 is half its width.
    EXPECT_FLOAT_EQ(At("Column/a").x, 800 + 20 - 25);
}

}  // namespace

// A kit with a landscape drawing and an upright one: the pad moves, the stage changes shape and the
// background picture is the upright one on a screen that is not wider than it is high.
const char* kTurningKit =
    R"([{"name": "Kit",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0], "keepAspect": [1600, 1000],
           "portrait": {"keepAspect": [1000, 2000]}},
  "components": [{"type": "Image", "sprite": "wide.svg", "portraitSprite": "tall.svg"}],
  "children": [{"name": "pad",
                "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [400, 500], "size": [200, 200],
                         "portrait": {"position": [100, 1500], "size": [300, 300]}},
                "components": [{"type": "Image"}]}]}])";

TEST_F(LayoutTest, AnUprightScreenTakesThePortraitPlacementAtEveryLayout) {
    Write("wide.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="10"/>)");
    Write("tall.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20"/>)");
    Load(kTurningKit);
    struct Case {
        engine::Size screen;
        // True where the portrait values are expected. On 720 by 1280 the 1000 by 2000 stage is
        // limited by height and becomes 640 wide, so f below is 0.64 and the pad is 300 * 0.64 =
        // 192 wide. The final wide screen shows that the landscape values return after upright
        // layouts.
        bool upright;
    };
    // Wide, tall, square (upright by the orientation rule) and wide again: each layout decides afresh.
    const Case cases[] = {
        {{1600, 1000}, false}, {{720, 1280}, true}, {{1000, 1000}, true}, {{2400, 1080}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.w) + "x" + std::to_string(c.screen.h));
        view.Update(scene, c.screen, {1600, 1000});
        const engine::RectF kit = At("Kit"), pad = At("Kit/pad");
        const float stageW = c.upright ? 1000 : 1600, stageH = c.upright ? 2000 : 1000;
        EXPECT_NEAR(kit.w / kit.h, stageW / stageH, 1e-3);
        EXPECT_TRUE(kit.w <= c.screen.w + 0.01f && kit.h <= c.screen.h + 0.01f);
        const float f = kit.w / stageW;
        EXPECT_NEAR(pad.x, kit.x + (c.upright ? 100 : 400) * f, 0.01);
        EXPECT_NEAR(pad.y, kit.y + (c.upright ? 1500 : 500) * f, 0.01);
        EXPECT_NEAR(pad.w, (c.upright ? 300 : 200) * f, 0.01);

        engine::DrawList list;
        view.BuildDrawList(list);
        ASSERT_FALSE(list.commands.empty());
        // The kit's picture is the first command because a parent is drawn before its children.
        EXPECT_EQ(list.commands.front().sprite, c.upright ? "tall.svg" : "wide.svg");
    }
}

TEST_F(LayoutTest, APortraitPlacementIsCheckedLikeTheRectItAmends) {
    struct Case {
        const char* rect;
        const char* error;
    };
    // Faults inside "portrait" get the ordinary rect messages behind a prefix that says where they
    // are. A portrait within a portrait is refused as an unknown key, so the placement cannot
    // nest.
    const Case cases[] = {
        {R"({"size": [10, 10], "portrait": {"size": [1]}})",
         "rect \"portrait\": rect \"size\" must be [x, y]"},
        {R"({"size": [10, 10], "portrait": {"width": [1, 2]}})",
         "rect \"portrait\": unknown rect key \"width\""},
        {R"({"size": [10, 10], "portrait": {"portrait": {}}})",
         "rect \"portrait\": unknown rect key \"portrait\""},
        {R"({"size": [10, 10], "portrait": [1, 2]})", "rect \"portrait\" must be an object of rect keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect);
        Write("bad.json", std::string(R"({"objects": [{"name": "A", "rect": )") + c.rect + "}]}");
        engine::Scene bad;
        auto loaded = bad.Load("bad.json");
        ASSERT_FALSE(loaded);
        // Looks for the message as a part of the text, so whatever else the loader says around it
        // is left open.
        EXPECT_NE(loaded.ErrorText().find(c.error), std::string::npos) << loaded.ErrorText();
    }
}
