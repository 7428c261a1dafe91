// Pointer events as pads and buttons see them: touches beginning, sliding and ending, several fingers,
// mouse drags, clicks, and which object is hit when layers overlap.
#include <gtest/gtest.h>

#include "TestAssets.h"
#include "platform/input/InputState.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/SceneView.h"

using enginetest::Recorder;
using Log = std::vector<std::string>;

namespace {

// Two pads side by side on a 1000 x 1000 screen (one unit a pixel): a at x 100..300, b at x 400..600,
// both at y 100..300; a button at y 500..600; and an overlay canvas drawn above, over x 700..900.
const char* kScene = R"({"reference": [1000, 1000], "objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Overlay", "rect": "stretch", "components": [{"type": "Canvas", "sortOrder": 5}], "children": [
    {"name": "cover", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [700, 0], "size": [200, 1000]},
     "components": [{"type": "Image", "color": [0, 0, 0, 0.5]}, {"type": "Recorder"}],
     "on": {"pointer-down": "Recorder.Down"}}]},
  {"name": "Kit", "rect": "stretch",
   "components": [{"type": "Canvas", "sortOrder": 0}, {"type": "Recorder", "tag": "kit"}],
   "children": [
    {"name": "a", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [100, 100], "size": [200, 200]},
     "components": [{"type": "Image"}],
     "on": {"pointer-down": "Recorder.Down", "pointer-up": "Recorder.Up",
            "pointer-enter": "Recorder.Enter", "pointer-exit": "Recorder.Exit"}},
    {"name": "b", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [400, 100], "size": [200, 200]},
     "components": [{"type": "Image"}],
     "on": {"pointer-down": "Recorder.Down", "pointer-up": "Recorder.Up",
            "pointer-enter": "Recorder.Enter", "pointer-exit": "Recorder.Exit"}},
    {"name": "under", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [700, 100], "size": [200, 200]},
     "components": [{"type": "Image"}], "on": {"pointer-down": "Recorder.Down"}},
    {"name": "button",
     "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [100, 500], "size": [300, 100]},
     "components": [{"type": "Image"}, {"type": "Button"}], "on": {"click": "Recorder.Clicked"}}]}]})";

class PointerTest : public enginetest::AssetFolder {
protected:
    void SetUp() override {
        AssetFolder::SetUp();
        Write("s.json", kScene);
        auto loaded = scene.Load("s.json");
        ASSERT_TRUE(loaded) << loaded.ErrorText();
        scene.CreatePending();
        view.Update(scene, {1000, 1000}, {1000, 1000});
        scene.SetObjectRemovedListener([this](engine::SceneObject& o) { pointers.Forget(o); });
        Recorder::Log().clear();
    }

    // Dispatches and also notes the touch count each handler would have seen at the end.
    void Send(engine::InputEvent::Type type, float x, float y, std::int64_t id = 1) {
        engine::InputEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.pointerId = id;
        pointers.Dispatch(e);
    }

    engine::Scene scene;
    engine::SceneView view;
    engine::InputState input;
    engine::PointerDispatcher pointers{scene, view, input};
};

using T = engine::InputEvent::Type;

TEST_F(PointerTest, ATouchEntersAndPressesThenSlidesThenLiftsStillCounted) {
    Send(T::TouchDown, 200, 200);
    EXPECT_EQ(Recorder::Log(), (Log{"kit:enter", "kit:down"}));
    EXPECT_EQ(input.TouchCount(), 1);
    Recorder::Log().clear();
    Send(T::TouchMove, 500, 200);
    EXPECT_EQ(Recorder::Log(), (Log{"kit:exit", "kit:enter"}));
    Recorder::Log().clear();
    Send(T::TouchUp, 500, 200);
    // The up goes to the pad pressed and to the pad under the finger; then the finger leaves.
    EXPECT_EQ(Recorder::Log(), (Log{"kit:up", "kit:up", "kit:exit"}));
    EXPECT_EQ(input.TouchCount(), 1) << "the ending touch counts until the next frame";
    input.BeginFrame();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(PointerTest, TwoFingersPlayTwoPadsIndependently) {
    // Tags tell which pad got the event.
    scene.FindPath("Kit")->GetComponent<Recorder>()->tag = "";
    std::vector<std::string> seen;
    Send(T::TouchDown, 150, 150, 7);
    Send(T::TouchDown, 450, 150, 8);
    EXPECT_EQ(input.TouchCount(), 2);
    Send(T::TouchUp, 150, 150, 7);
    EXPECT_EQ(input.TouchCount(), 2);
    input.BeginFrame();
    EXPECT_EQ(input.TouchCount(), 1);
    Send(T::TouchMove, 460, 160, 8);  // moving within the same pad sends nothing
    EXPECT_EQ(Recorder::Log(), (Log{"Kit:enter", "Kit:down", "Kit:enter", "Kit:down", "Kit:up", "Kit:exit"}));
}

TEST_F(PointerTest, MouseHoverDragAndRelease) {
    Send(T::MouseMove, 200, 200);
    EXPECT_EQ(Recorder::Log(), (Log{"kit:enter"}));
    EXPECT_FALSE(input.MouseButtonHeld(0));
    Recorder::Log().clear();
    engine::InputEvent down{T::MouseDown};
    down.x = down.y = 200;
    pointers.Dispatch(down);
    EXPECT_TRUE(input.MouseButtonHeld(0));
    Send(T::MouseMove, 500, 200);  // dragged onto b
    engine::InputEvent up{T::MouseUp};
    up.x = 500;
    up.y = 200;
    pointers.Dispatch(up);
    EXPECT_FALSE(input.MouseButtonHeld(0));
    EXPECT_EQ(Recorder::Log(), (Log{"kit:down", "kit:exit", "kit:enter", "kit:up", "kit:up"}));
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(PointerTest, APressWhereTheMouseWasNotYetSeenEntersWithTheButtonUpThenPresses) {
    Recorder::WatchedInput() = &input;
    engine::InputEvent down{T::MouseDown};
    down.x = down.y = 200;
    pointers.Dispatch(down);
    // A pad playing on "enter with the button held" and on "down" must hear only one of them.
    EXPECT_EQ(Recorder::Log(), (Log{"kit:enter", "kit:down+held"}));
}

TEST_F(PointerTest, ClickNeedsDownAndUpOnTheSameButton) {
    engine::InputEvent e{T::MouseDown};
    e.x = 200;
    e.y = 550;
    pointers.Dispatch(e);
    e.type = T::MouseUp;
    pointers.Dispatch(e);
    EXPECT_EQ(Recorder::Log(), (Log{"kit:click"}));
    Recorder::Log().clear();
    e.type = T::MouseDown;
    pointers.Dispatch(e);
    e.type = T::MouseUp;
    e.y = 800;  // released off the button
    pointers.Dispatch(e);
    EXPECT_TRUE(Recorder::Log().empty());
}

TEST_F(PointerTest, TheHigherCanvasIsHitFirstWhateverTheHierarchyOrder) {
    Send(T::TouchDown, 800, 200);
    EXPECT_EQ(Recorder::Log(), (Log{"cover:down"}));
    // Without the overlay, the pad underneath is hit.
    Send(T::TouchUp, 800, 200);
    scene.FindPath("Overlay")->SetActive(false);
    view.Update(scene, {1000, 1000}, {1000, 1000});
    Recorder::Log().clear();
    Send(T::TouchDown, 800, 200, 2);
    EXPECT_EQ(Recorder::Log(), (Log{"kit:down"}));
}

TEST_F(PointerTest, NoEventSystemNoPointerEvents) {
    scene.FindPath("EventSystem")->SetActive(false);
    Send(T::TouchDown, 200, 200);
    EXPECT_TRUE(Recorder::Log().empty());
    EXPECT_EQ(input.TouchCount(), 1) << "the input facts still see the touch";
}

TEST_F(PointerTest, AnObjectDestroyedUnderAPointerIsForgotten) {
    Send(T::TouchDown, 200, 200);
    scene.FindPath("Kit/a")->Destroy();
    scene.FreeDestroyed();
    Recorder::Log().clear();
    Send(T::TouchMove, 500, 200);
    Send(T::TouchUp, 500, 200);
    EXPECT_EQ(Recorder::Log(), (Log{"kit:enter", "kit:up", "kit:exit"}));
}

}  // namespace
