// Scroll views: a drag on the content moves it, the wheel steps it, it stops at both ends, a tap stays
// a tap, and what lies outside the viewport is neither drawn nor hit.
#include <gtest/gtest.h>

#include "TestAssets.h"
#include "platform/input/InputState.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/SceneView.h"
#include "platform/ui/ScrollView.h"

using enginetest::Recorder;

namespace {

// A 400-unit viewport over 1000 units of content made of ten 100-unit rows; one unit a pixel.
const char* kScene = R"({"reference": [1000, 1000], "objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Viewer", "rect": "stretch", "components": [{"type": "Recorder"},
      {"type": "ScrollView", "content": "viewport/content", "viewport": "viewport"}], "children": [
    {"name": "viewport",
     "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [100, 100], "size": [400, 400]},
     "components": [{"type": "Image", "color": [0, 0, 0, 1]}], "children": [
      {"name": "content", "rect": {"anchor": [0, 0], "pivot": [0, 0], "size": [400, 1000]}, "children": [
        {"name": "row0", "rect": {"anchor": [0, 0], "pivot": [0, 0], "size": [400, 100]},
         "components": [{"type": "Image"}],
         "on": {"pointer-down": "Recorder.Down"}},
        {"name": "row9",
         "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [0, 900], "size": [400, 100]},
         "components": [{"type": "Image"}], "on": {"pointer-down": "Recorder.Down"}}]}]}]}]})";

class ScrollViewTest : public enginetest::AssetFolder {
protected:
    void SetUp() override {
        AssetFolder::SetUp();
        Write("s.json", kScene);
        auto loaded = scene.Load("s.json");
        ASSERT_TRUE(loaded) << loaded.ErrorText();
        scene.CreatePending();
        Layout();
        Recorder::Log().clear();
    }
    void Layout() { view.Update(scene, {1000, 1000}, {1000, 1000}); }
    void Touch(engine::InputEvent::Type type, float x, float y) {
        engine::InputEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.pointerId = 1;
        pointers.Dispatch(e);
        Layout();
    }
    float ContentY() { return scene.FindPath("Viewer/viewport/content")->ScreenRect().y; }
    engine::ScrollView& Scroll() { return *scene.FindPath("Viewer")->GetComponent<engine::ScrollView>(); }

    engine::Scene scene;
    engine::SceneView view;
    engine::InputState input;
    engine::PointerDispatcher pointers{scene, view, input};
};

using T = engine::InputEvent::Type;

TEST_F(ScrollViewTest, DraggingMovesTheContentAndStopsAtBothEnds) {
    Touch(T::TouchDown, 200, 400);
    Touch(T::TouchMove, 200, 300);
    Touch(T::TouchMove, 200, 150);
    EXPECT_FLOAT_EQ(ContentY(), 100 - 250);
    Touch(T::TouchMove, 200, -2000);  // far past the end: 600 units can scroll
    EXPECT_FLOAT_EQ(ContentY(), 100 - 600);
    EXPECT_FLOAT_EQ(Scroll().NormalizedPosition().y, 1);
    Touch(T::TouchMove, 200, 3000);
    EXPECT_FLOAT_EQ(ContentY(), 100);
    Touch(T::TouchUp, 200, 3000);
    EXPECT_TRUE(Recorder::Log().empty()) << "a drag between rows presses none of them";
}

TEST_F(ScrollViewTest, TheWheelStepsAndATapStaysATap) {
    engine::InputEvent wheel;
    wheel.type = T::MouseWheel;
    wheel.x = wheel.y = 200;
    wheel.wheelY = -2;  // towards the user: down the content
    pointers.Dispatch(wheel);
    Layout();
    EXPECT_FLOAT_EQ(ContentY(), 100 - 120);
    Touch(T::TouchDown, 200, 150);
    Touch(T::TouchMove, 203, 152);  // a few pixels of wobble are not a drag
    EXPECT_FLOAT_EQ(ContentY(), 100 - 120);
}

TEST_F(ScrollViewTest, ContentOutsideTheViewportIsNeitherDrawnNorHit) {
    engine::DrawList list;
    view.BuildDrawList(list);
    for (auto& cmd : list.commands) {
        if (cmd.rect.y >= 900) {
            EXPECT_TRUE(cmd.clipped);
            EXPECT_FLOAT_EQ(cmd.clip.y + cmd.clip.h, 500);
        }
    }
    // row9 lies at y 1000..1100, below the viewport: a touch there reaches nothing.
    Touch(T::TouchDown, 200, 1050 - 100);
    EXPECT_TRUE(Recorder::Log().empty());
    Touch(T::TouchUp, 200, 950);
    // Scrolled to the end, row9 sits in the viewport and takes the touch.
    Scroll().SetNormalizedPosition({0, 1});
    Layout();
    Touch(T::TouchDown, 200, 450);
    EXPECT_EQ(Recorder::Log(), std::vector<std::string>{"Viewer:down"});
}

}  // namespace
