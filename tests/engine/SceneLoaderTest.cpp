// A scene with a mistake never loads half-way: the message names the file, the object and the field.
#include <gtest/gtest.h>

#include "TestAssets.h"
#include "platform/base/Log.h"

namespace {

// Writes small scene files into the asset folder, loads them and checks either the error text or
// the objects and references that result. The failing cases are tables of one mistake a row, run
// in a loop with a new Scene for each row, and they also check that the scene stays empty. The
// other tests follow references, bindings and included parts to the objects they should reach, and
// show that a missing sound is logged without stopping the load.
class SceneLoaderTest : public enginetest::AssetFolder {};

// The expected text is matched anywhere in the message, so a row can leave out the file name and
// what follows.
struct BadScene {
    const char* name;
    const char* objects;   // the "objects" list of the scene file
    const char* expected;  // a fragment the error must contain
};

// One mistake a row, with the rest of the scene valid, so that no other error can be reported in
// its place. The misspelt names such as "Imagee" and "lenght" are the mistakes being tested and
// must stay. The template rows also rely on the test: it registers Holder and writes
// Templates/Broken.json.
const BadScene kBadScenes[] = {
    {"unknown type", R"([{"name": "Pad", "components": [{"type": "Imagee"}]}])",
     "Pad: unknown component type \"Imagee\""},
    {"unknown field", R"([{"name": "Pad", "components": [{"type": "Image", "sprit": ""}]}])",
     "Pad: Image has no field \"sprit\""},
    {"wrong field kind", R"([{"name": "Pad", "components": [{"type": "Canvas", "sortOrder": "high"}]}])",
     "Pad Canvas.sortOrder: must be an integer"},
    {"missing sprite", R"([{"name": "Pad", "components": [{"type": "Image", "sprite": "Art/none.svg"}]}])",
     "Pad Image.sprite: sprite \"Art/none.svg\" not found"},
    {"missing alternate sprite",
     R"([{"name": "Pad", "components": [{"type": "Image", "alternates": ["Art/hit.svg"]}]}])",
     "Pad Image.alternates: sprite \"Art/hit.svg\" not found"},
    {"sprite outside the assets",
     R"([{"name": "Pad", "components": [{"type": "Image", "sprite": "../secret.svg"}]}])",
     "sprite \"../secret.svg\" is not a path inside the asset folder"},
    {"dangling reference", R"([{"name": "Kit", "components": [{"type": "Recorder", "other": "snare9"}]}])",
     "Kit Recorder.other: no object at \"snare9\""},
    {"unknown operation",
     R"([{"name": "Kit", "components": [{"type": "Recorder"}], )"
     R"("on": {"pointer-down": "Recorder.PlaySnare9"}}])",
     "Kit: binding \"pointer-down\": Recorder has no operation \"PlaySnare9\""},
    {"binding without its component", R"([{"name": "Pad", "on": {"pointer-up": "Recorder.Up"}}])",
     "no Recorder on this object or above it"},
    {"unknown event",
     R"([{"name": "Kit", "components": [{"type": "Recorder"}], "on": {"pointer-hover": "Recorder.Up"}}])",
     "unknown event \"pointer-hover\""},
    {"click without a button",
     R"([{"name": "Kit", "components": [{"type": "Recorder"}], "on": {"click": "Recorder.Up"}}])",
     "binding \"click\" needs a Button"},
    {"missing template",
     R"([{"name": "Kit", "components": [{"type": "Holder", "templ": "KestrowKit/Nope"}]}])",
     "template \"KestrowKit/Nope\" not found"},
    {"broken template", R"([{"name": "Kit", "components": [{"type": "Holder", "templ": "Broken"}]}])",
     "Templates/Broken.json: Part: unknown component type \"Nope\""},
    {"missing font",
     R"([{"name": "Title", "components": [{"type": "TextLabel", "font": "Fonts/Nope.ttf"}]}])",
     "Title TextLabel.font: file \"Fonts/Nope.ttf\" not found in the assets"},
    {"duplicate sibling names", R"([{"name": "Kit", "children": [{"name": "a"}, {"name": "a"}]}])",
     "two children are named \"a\""},
    {"unknown object key", R"([{"name": "Kit", "colour": [1, 1, 1]}])", "Kit: unknown key \"colour\""},
    {"bad animation",
     R"([{"name": "Kit", "components": [{"type": "Animator", )"
     R"("controller": {"states": {"In": {"lenght": 1}}}}]}])",
     "Kit Animator.controller: state \"In\" has a wrong or unknown key \"lenght\""},
};

// Gives the template rows a component with a template field.
class Holder : public engine::Component {
public:
    engine::TemplateRef templ;
};

TEST_F(SceneLoaderTest, EveryMistakeStopsTheLoadWithItsPlace) {
    // Must come before the loads: with Holder unregistered, the template rows would fail on an
    // unknown component type and never reach the template.
    engine::ComponentRegistry::Global().Register<Holder>("Holder").Field("templ", &Holder::templ);
    Write("Templates/Broken.json", R"({"object": {"name": "Part", "components": [{"type": "Nope"}]}})");
    for (const BadScene& bad : kBadScenes) {
        SCOPED_TRACE(bad.name);
        // The same file is overwritten for each row, which lets the check below expect one fixed
        // name at the start of the message.
        Write("bad.json", std::string(R"({"objects": )") + bad.objects + "}");
        engine::Scene scene;
        auto loaded = scene.Load("bad.json");
        ASSERT_FALSE(loaded);
        EXPECT_NE(loaded.ErrorText().find(bad.expected), std::string::npos) << loaded.ErrorText();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test. For the broken template the message opens with bad.json and names
        // Templates/Broken.json further on.
        EXPECT_EQ(loaded.ErrorText().rfind("bad.json", 0), 0u)
            << "the message starts with the file: " << loaded.ErrorText();
        // The root must have no children even when the mistake lies deep inside an object that was
        // otherwise well formed.
        EXPECT_EQ(scene.Root().ChildCount(), 0);
    }
}

TEST_F(SceneLoaderTest, AMissingSoundIsLoggedWithItsPlaceAndTheSceneStillLoads) {
    Write(
        "s.json",
        R"({"objects": [{"name": "Kit", "components": [{"type": "Recorder", "clip": "Audio/none.wav"}]}]})");
    // Has to exist before Load runs, so that it is there when the message is logged.
    engine::LogCapture log;
    engine::Scene scene;
    auto loaded = scene.Load("s.json");
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    EXPECT_TRUE(log.Contains("s.json: Kit Recorder.clip: clip \"Audio/none.wav\" not found",
                             engine::LogLevel::Error));
    // The field is left null, so code that plays a clip has to expect that.
    EXPECT_EQ(scene.FindPath("Kit")->GetComponent<enginetest::Recorder>()->clip, nullptr);
}

TEST_F(SceneLoaderTest, MissingOrMalformedFilesAreNamed) {
    engine::Scene scene;
    auto missing = scene.Load("Scenes/None.json");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.ErrorText().find("Scenes/None.json"), std::string::npos);
    // The text ends inside the open array, so the file is found and read but cannot be parsed.
    Write("broken.json", "{\"objects\": [");
    auto broken = scene.Load("broken.json");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.ErrorText().find("broken.json: is not valid JSON"), std::string::npos);
}

// Covers three forms of path: "snare" is looked up below the object itself, "/Main/Kit/snare"
// starts at the root, and "../Kit" goes up to Main and down to a sibling.
TEST_F(SceneLoaderTest, ReferencesResolveRelativeToTheObjectOrFromTheRoot) {
    Write("s.json", R"({"objects": [
      {"name": "Main", "children": [
        {"name": "Kit", "components": [{"type": "Recorder", "tag": "kit", "other": "snare"}],
         "children": [{"name": "snare", "on": {"pointer-down": "Recorder.Down"}}]},
        {"name": "Menu", "components": [{"type": "Recorder", "tag": "menu", "other": "/Main/Kit/snare"}]},
        {"name": "Up", "components": [{"type": "Recorder", "other": "../Kit"}]}]}]})");
    engine::Scene scene;
    auto loaded = scene.Load("s.json");
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    // The comparisons below are by address, so they show that both references reach this very
    // object and not an equal one.
    auto* snare = scene.FindPath("Main/Kit/snare");
    EXPECT_EQ(scene.FindPath("Main/Kit")->GetComponent<enginetest::Recorder>()->other, snare);
    EXPECT_EQ(scene.FindPath("Main/Menu")->GetComponent<enginetest::Recorder>()->other, snare);
    EXPECT_EQ(scene.FindPath("Main/Up")->GetComponent<enginetest::Recorder>()->other,
              scene.FindPath("Main/Kit"));
    // The binding went to the kit's component, the nearest one above the pad.
    const engine::Binding* b = snare->BindingFor(engine::PointerEvent::Down);
    // Fatal, because the lines below read through the pointer.
    ASSERT_NE(b, nullptr);
    // The pad has no Recorder of its own, so the search went up to its parent.
    EXPECT_EQ(b->target, scene.FindPath("Main/Kit")->GetComponent<enginetest::Recorder>());
    EXPECT_EQ(b->label, "Recorder.Down");
}

// The included objects take the place of the include entry, with no level added: Kit becomes a
// child of Main. The part and the scene refer to each other, and Kit names Menu, which comes later
// in the file, so references can be settled only once the objects of both files are known.
TEST_F(SceneLoaderTest, IncludedPartsBuildInPlaceAndReferToTheWholeScene) {
    Write("Scenes/Kits.json", R"({"objects": [
      {"name": "Kit", "components": [{"type": "Recorder", "other": "/Main/Menu"}],
       "children": [{"name": "snare", "on": {"pointer-down": "Recorder.Down"}}]}]})");
    Write("s.json", R"({"objects": [{"name": "Main", "children": [
      {"include": "Scenes/Kits.json"},
      {"name": "Menu", "components": [{"type": "Recorder", "other": "/Main/Kit/snare"}]}]}]})");
    engine::Scene scene;
    auto loaded = scene.Load("s.json");
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    // Fatal, since with a missing snare the last comparison could pass as null against null.
    ASSERT_NE(scene.FindPath("Main/Kit/snare"), nullptr);
    EXPECT_EQ(scene.FindPath("Main/Kit")->GetComponent<enginetest::Recorder>()->other,
              scene.FindPath("Main/Menu"));
    EXPECT_EQ(scene.FindPath("Main/Menu")->GetComponent<enginetest::Recorder>()->other,
              scene.FindPath("Main/Kit/snare"));
}

// A mistake inside the part is reported under the part's file name but with the object's path in
// the whole scene, as in "Scenes/Part.json: Main/Kit". When the part cannot be found, the message
// names the including file and object instead.
TEST_F(SceneLoaderTest, AMistakeInAnIncludedPartNamesThePart) {
    struct Case {
        const char* name;
        const char* part;  // Scenes/Part.json, or nullptr for none
        const char* expected;
    };
    // The "not a part" row has the top-level "object" key of a template where a part needs
    // "objects". In the last row each file is valid alone, and the names clash only once the
    // part's Menu joins the Menu already under Main.
    const Case cases[] = {
        {"missing part", nullptr, "s.json: Main: include \"Scenes/Part.json\": "},
        {"field in the part",
         R"({"objects": [{"name": "Kit", "components": [{"type": "Recorder", "other": "nope"}]}]})",
         "Scenes/Part.json: Main/Kit Recorder.other: no object at \"nope\""},
        {"not a part", R"({"object": {"name": "Kit"}})",
         "Scenes/Part.json: top level: an included part must be"},
        {"part includes itself", R"({"objects": [{"include": "Scenes/Part.json"}]})",
         "\"Scenes/Part.json\" includes itself"},
        {"duplicate names across the part", R"({"objects": [{"name": "Menu"}]})",
         "two children are named \"Menu\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the part left by the previous row, so the row without one finds no file wherever
        // it stands in the table. Removing a file that does not exist is no error.
        std::filesystem::remove(root / "Scenes/Part.json");
        if (c.part) Write("Scenes/Part.json", c.part);
        Write("s.json", R"({"objects": [{"name": "Main", )"
                        R"("children": [{"name": "Menu"}, {"include": "Scenes/Part.json"}]}]})");
        engine::Scene scene;
        auto loaded = scene.Load("s.json");
        ASSERT_FALSE(loaded);
        EXPECT_NE(loaded.ErrorText().find(c.expected), std::string::npos) << loaded.ErrorText();
        EXPECT_EQ(scene.Root().ChildCount(), 0);
    }
}

}  // namespace
