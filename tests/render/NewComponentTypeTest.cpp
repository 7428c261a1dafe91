// A component type the engine has never heard of, defined here and registered like any other: because it
// implements the drawing, dump and pointer interfaces, the real headless engine draws it into the frame,
// lists it in the scene dump and hands it pointer presses, with no edit to the renderer, the dump or the
// pointer dispatcher.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlBackends.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/runtime/SceneDump.h"
#include "platform/scene/ComponentRegistry.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// A square of colour with a label that counts the clicks it takes.
class Swatch : public engine::Component,
               public engine::Drawable,
               public engine::Dumpable,
               public engine::PointerTarget {
public:
    engine::Color color = engine::Color::White();
    std::string label;
    int clicks = 0;
    // Set by OnPress and read by Draw, so a press becomes visible with the next frame drawn.
    bool pressed = false;

    // Fills the rectangle handed in by the site, black while pressed and in its own colour
    // otherwise. It changes no state: it only appends a command to the list.
    void Draw(const engine::DrawSite& site, engine::DrawList& list) const override {
        engine::DrawCommand cmd;
        cmd.kind = engine::DrawCommand::Kind::Fill;
        cmd.rect = site.rect;
        cmd.color = pressed ? engine::Color{0, 0, 0, 1} : color;
        list.commands.push_back(cmd);
    }
    bool CatchesPointers() const override { return true; }
    // Adds its keys to the entry that also holds the object's path and component names, so a new
    // key must not reuse one of those.
    void Dump(nlohmann::json& entry) const override {
        entry["swatch"] = label;
        entry["clicks"] = clicks;
    }
    bool TakesPress() const override { return true; }
    void OnPress(bool down) override { pressed = down; }
    // Counted apart from presses: a press that is not completed as a click changes the drawing but
    // not this number, which the tests read back through the dump.
    void OnClick() override { ++clicks; }

    // The name given here is what "type" in the scene file refers to. Only color and label can be
    // set from the scene; clicks and pressed are left out as state of the running object.
    static void Register() {
        engine::ComponentRegistry::Global()
            .Register<Swatch>("Swatch")
            .Field("color", &Swatch::color)
            .Field("label", &Swatch::label);
    }
};

class NewComponentTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineComponents();
        // Must come before the engine starts, because the scene written below names this type and
        // is loaded by then.
        Swatch::Register();
        // A swatch over the right half of a 200 x 100 screen, nothing else drawn.
        assets.Write("Scenes/Main.json", R"({"reference": [200, 100], "background": [0, 0, 1, 1], "objects": [
          {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
          {"name": "swatch",
           "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [100, 0], "size": [100, 100]},
           "components": [{"type": "Swatch", "color": [1, 0, 0, 1], "label": "red"}]}]})");
        engine::EngineOptions options;
        options.headless = true;
        options.fixedFps = 60;
        // Kept in the scratch folder, so settings stored by another test or by a real run have no
        // influence.
        options.settingsPath = assets.Root() / "settings.db";
        // The same as the scene's reference size, so scene units are pixels and the swatch covers
        // x 100 to 199.
        options.screen = {200, 100};
        auto backend = engine::CreateHeadlessBackend(options.screen);
        // The engine takes over the backend; the tests reach it through GetBackend from here on.
        e = std::make_unique<engine::Engine>(options, std::move(backend));
        auto started = e->Start();
        ASSERT_TRUE(started) << started.ErrorText();
        // Draws the first frame, so that a test can capture or dump right away without a step of
        // its own.
        e->Step();
    }
    // Dispatches the event without stepping, so a test must call Step before it looks for the
    // effect in a frame.
    void Mouse(engine::InputEvent::Type type, float x, float y) {
        engine::InputEvent ev;
        ev.type = type;
        ev.x = x;
        ev.y = y;
        ev.button = 0;
        e->Dispatch(ev);
    }
    // Makes a new dump on each call, so it shows the state of the moment, and returns a copy of
    // the entry. An unknown path gives a JSON null, which is why the dump test first checks for an
    // object.
    nlohmann::json DumpEntry(const std::string& path) {
        auto doc = nlohmann::json::parse(engine::SceneDumpJson(e->GetScene(), e->ScreenSize()));
        for (auto& entry : doc["objects"])
            if (entry["path"] == path) return entry;
        return nullptr;
    }

    // Declared before the engine so that it is destroyed after it, which keeps the asset root
    // valid while the engine shuts down.
    rendertest::ScratchAssets assets{"new-component-type"};
    std::unique_ptr<engine::Engine> e;
};

using T = engine::InputEvent::Type;

TEST_F(NewComponentTypeTest, ItIsDrawnIntoTheFrame) {
    auto frame = rendertest::CaptureFrame(e->GetBackend(), "new-component-type");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(rendertest::Near(rendertest::PixelAt(frame.get(), 150, 50), {255, 0, 0, 255}))
        << rendertest::ToString(rendertest::PixelAt(frame.get(), 150, 50));
    EXPECT_TRUE(rendertest::Near(rendertest::PixelAt(frame.get(), 50, 50), {0, 0, 255, 255}))
        << "the left half shows the background: "
        << rendertest::ToString(rendertest::PixelAt(frame.get(), 50, 50));
    // Taken against the blue background, the ink is the swatch itself, so this checks its exact
    // left edge and width, which the two probes above cannot.
    auto ink = rendertest::InkBounds(frame.get(), {0, 0, 255, 255});
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->x, 100);
    EXPECT_EQ(ink->w, 100);
}

TEST_F(NewComponentTypeTest, ItIsListedInTheDumpWithWhatItAdds) {
    auto entry = DumpEntry("swatch");
    ASSERT_TRUE(entry.is_object());
    EXPECT_EQ(entry["components"], nlohmann::json::array({"Swatch"}));
    EXPECT_EQ(entry["swatch"], "red");
    EXPECT_EQ(entry["clicks"], 0);
}

TEST_F(NewComponentTypeTest, ItTakesPressesAndClicksAndItsDrawingFollows) {
    Mouse(T::MouseDown, 150, 50);
    // Without this step the capture would still show the frame drawn before the press.
    e->Step();
    auto pressed = rendertest::CaptureFrame(e->GetBackend(), "new-component-type-pressed");
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(rendertest::Near(rendertest::PixelAt(pressed.get(), 150, 50), {0, 0, 0, 255}));
    Mouse(T::MouseUp, 150, 50);
    // A press outside it reaches nothing: the background catches no pointers.
    Mouse(T::MouseDown, 50, 50);
    // Released over the swatch although pressed outside it. That is no click, so the count stays
    // at the 1 from the first pair of events.
    Mouse(T::MouseUp, 150, 50);
    e->Step();
    EXPECT_EQ(DumpEntry("swatch")["clicks"], 1);
    auto released = rendertest::CaptureFrame(e->GetBackend(), "new-component-type-released");
    ASSERT_TRUE(released);
    // Red again, so the release has reached OnPress with false.
    EXPECT_TRUE(rendertest::Near(rendertest::PixelAt(released.get(), 150, 50), {255, 0, 0, 255}));
}

}  // namespace
