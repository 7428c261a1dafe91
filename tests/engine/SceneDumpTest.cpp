// The scene dump of the engine's own component types: each adds its keys to its object's entry (an
// image its colour, a label its text, a canvas its sort order, a button its click binding), beside the
// object's path, rectangle, component types and pointer bindings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestAssets.h"
#include "platform/runtime/SceneDump.h"
#include "platform/ui/SceneView.h"

namespace {

using nlohmann::json;

// Loads one scene, lays it out, dumps it to JSON text and parses that text back, so the checks see
// what a reader of the dump would see. Entry picks an object's part of the dump by its full path,
// and the test compares the keys found there with the scene it wrote.
class SceneDumpTest : public enginetest::AssetFolder {
protected:
    // Gives back a copy of the entry. An absent path is recorded with ADD_FAILURE, since a fatal
    // assertion cannot be used in a function that returns a value.
    json Entry(const json& doc, const std::string& path) {
        for (const json& entry : doc["objects"])
            if (entry["path"] == path) return entry;
        ADD_FAILURE() << "no entry for " << path;
        return json::object();
    }
};

TEST_F(SceneDumpTest, EachComponentTypeAddsItsKeys) {
    // The object "ok" has a blue label and a red image, so the dumped colour tells which of the
    // two supplied it.
    Write("s.json", R"({"reference": [400, 200], "objects": [
      {"name": "Layer", "rect": "stretch", "components": [{"type": "Canvas", "sortOrder": 3}], "children": [
        {"name": "ok", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [10, 20], "size": [100, 50]},
         "components": [{"type": "TextLabel", "text": "OK", "color": [0, 0, 1, 1]},
                        {"type": "Image", "color": [1, 0, 0, 1]}, {"type": "Button"}, {"type": "Recorder"}],
         "on": {"click": "Recorder.Clicked", "pointer-down": "Recorder.Down"}},
        {"name": "caption", "active": false,
         "components": [{"type": "TextLabel", "text": "Hello", "color": [0, 1, 0, 1]}]}]}]})");
    engine::Scene scene;
    auto loaded = scene.Load("s.json");
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    engine::SceneView view;
    // The layout has to run before the dump, which reports screen rectangles. Screen and reference
    // are both 400 x 200, so one unit is one pixel.
    view.Update(scene, {400, 200}, {400, 200});
    const json doc = json::parse(engine::SceneDumpJson(scene, {400, 200}));
    EXPECT_EQ(doc["screen"], (json{{"w", 400}, {"h", 200}}));

    const json layer = Entry(doc, "Layer");
    EXPECT_EQ(layer["sortOrder"], 3);
    EXPECT_EQ(layer["components"], json::array({"Canvas"}));
    // Without an "on" block the key is left out, not written as an empty object.
    EXPECT_FALSE(layer.contains("bindings"));

    const json ok = Entry(doc, "Layer/ok");
    EXPECT_EQ(ok["rect"], json::array({10, 20, 100, 50}));
    EXPECT_EQ(ok["text"], "OK");
    EXPECT_EQ(ok["color"], json::array({1, 0, 0, 1})) << "the image gives the object's colour";
    EXPECT_FALSE(ok.contains("sprite")) << "a plain colour has no sprite";
    EXPECT_EQ(ok["components"], json::array({"TextLabel", "Image", "Button", "Recorder"}));
    EXPECT_EQ(ok["bindings"], (json{{"click", "Recorder.Clicked"}, {"pointer-down", "Recorder.Down"}}));

    // An inactive object is still dumped, and with no image beside it the label's own colour is
    // used.
    const json caption = Entry(doc, "Layer/caption");
    EXPECT_EQ(caption["active"], false);
    EXPECT_EQ(caption["text"], "Hello");
    EXPECT_EQ(caption["color"], json::array({0, 1, 0, 1}));
}

}  // namespace
