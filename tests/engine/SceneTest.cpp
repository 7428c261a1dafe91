// The scene's hierarchy and lifecycle: creation before first-frame steps, their order, finding objects,
// delayed destruction, templates and keeping objects across scene loads.
#include <gtest/gtest.h>

#include "TestAssets.h"
#include "platform/base/Log.h"

using enginetest::Recorder;

namespace {

// Runs a Scene by hand, with no frame loop: a test writes JSON into the scratch folder of its
// AssetFolder fixture, loads it, and then makes the creation, first-frame, delay and freeing calls
// itself in the order under test. Recorder components append "object:event" lines to one static
// log, so the sequence of lifecycle calls can be compared as a list. The fixture empties that log
// before each test, and tests clear it again midway so that a later check sees only what the last
// step added.
class SceneTest : public enginetest::AssetFolder {};

// Early stands last in the file but has first-frame order -100, so creation order and first-frame
// order differ and a mix-up of the two shows. Hidden gives an inactive object under an active
// parent.
const char* kTwoObjects = R"({"objects": [
  {"name": "A", "components": [{"type": "Recorder"}], "children": [
     {"name": "Hidden", "active": false, "components": [{"type": "Recorder"}]},
     {"name": "Shown", "components": [{"type": "Recorder"}]}]},
  {"name": "Early", "components": [{"type": "EarlyRecorder"}]}
]})";

TEST_F(SceneTest, EveryComponentIsCreatedBeforeAnyFirstFrameStepAndOrderedStepsComeFirst) {
    Write("s.json", kTwoObjects);
    engine::Scene scene;
    ASSERT_TRUE(scene.Load("s.json"));
    scene.CreatePending();
    scene.RunFirstFrameSteps();
    // The inactive object's component is neither created nor started.
    EXPECT_EQ(Recorder::Log(), (std::vector<std::string>{"A:create", "Shown:create", "Early:create",
                                                         "Early:first", "A:first", "Shown:first"}));
    Recorder::Log().clear();
    scene.RunFirstFrameSteps();
    EXPECT_TRUE(Recorder::Log().empty()) << "first-frame steps run once";

    scene.FindPath("A/Hidden")->SetActive(true);
    // CreatePending is not called again: a component activated late must still get its create
    // before its first step, and A, Shown and Early must not repeat theirs.
    scene.RunFirstFrameSteps();
    EXPECT_EQ(Recorder::Log(), (std::vector<std::string>{"Hidden:create", "Hidden:first"}));
}

// Hiding an object between creation and its first step must postpone that step, neither running it
// while hidden nor losing it.
TEST_F(SceneTest, AComponentHiddenBeforeItsFirstFrameStartsWhenShownAgain) {
    Write("s.json", kTwoObjects);
    engine::Scene scene;
    ASSERT_TRUE(scene.Load("s.json"));
    scene.FindPath("A/Shown")->SetActive(false);  // created, not yet started
    scene.RunFirstFrameSteps();
    Recorder::Log().clear();
    scene.RunFirstFrameSteps();  // nothing new: no step runs
    EXPECT_TRUE(Recorder::Log().empty());
    scene.FindPath("A/Shown")->SetActive(true);
    scene.RunFirstFrameSteps();
    // Only the first step is logged, so showing the object again does not create its component a
    // second time.
    EXPECT_EQ(Recorder::Log(), std::vector<std::string>{"Shown:first"});
}

TEST_F(SceneTest, FindByNameSkipsInactiveObjectsButFindChildDoesNot) {
    Write("s.json", kTwoObjects);
    engine::Scene scene;
    ASSERT_TRUE(scene.Load("s.json"));
    EXPECT_EQ(scene.Find("Hidden"), nullptr);
    EXPECT_NE(scene.Find("Shown"), nullptr);
    engine::SceneObject* a = scene.Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->FindChild("Hidden"), nullptr);
    a->SetActive(false);
    EXPECT_EQ(scene.Find("Shown"), nullptr) << "a child of an inactive parent is inactive in the hierarchy";
    // FindPath still reaches Shown although its parent is now inactive; unlike Find, it does not
    // filter by activity.
    EXPECT_EQ(scene.FindPath("A/Shown")->Path(), "A/Shown");
}

TEST_F(SceneTest, DestroyAfterADelayWaitsForTheFrameTimeToAddUp) {
    Write("s.json", kTwoObjects);
    engine::Scene scene;
    ASSERT_TRUE(scene.Load("s.json"));
    scene.CreatePending();
    scene.FindPath("A/Shown")->Destroy(0.2f);
    for (int i = 0; i < 11; ++i) {  // 11 frames at 1/60 s: 0.183 s
        scene.AdvanceDelayedDestroys(1 / 60.f);
        scene.FreeDestroyed();
    }
    EXPECT_NE(scene.FindPath("A/Shown"), nullptr);
    Recorder::Log().clear();
    // The twelfth frame brings the sum to 12/60 = 0.2 s, the delay itself, so reaching the delay
    // is enough and rounding in the float sum must not cost another frame.
    scene.AdvanceDelayedDestroys(1 / 60.f);
    scene.FreeDestroyed();
    EXPECT_EQ(scene.FindPath("A/Shown"), nullptr);
    EXPECT_EQ(Recorder::Log(), std::vector<std::string>{"Shown:destroy"});
    // The child left is Hidden: ChildCount includes inactive children.
    EXPECT_EQ(scene.FindPath("A")->ChildCount(), 1);
}

TEST_F(SceneTest, DestroyNowTakesTheObjectOutAtOnceEvenWithAPendingDelay) {
    Write("s.json", kTwoObjects);
    engine::Scene scene;
    ASSERT_TRUE(scene.Load("s.json"));
    engine::SceneObject* a = scene.FindPath("A");
    a->FindChild("Shown")->Destroy(1.0f);
    a->Destroy();
    EXPECT_EQ(scene.Find("A"), nullptr);
    // Checked before FreeDestroyed: A has already left the hierarchy, and only Early remains under
    // the root.
    EXPECT_EQ(scene.Root().ChildCount(), 1);
    scene.FreeDestroyed();
    // Two seconds is past Shown's 1.0 s delay, so an entry left behind would come due here, after
    // its object was freed.
    scene.AdvanceDelayedDestroys(2.0f);  // the delayed entry went with its ancestor
    scene.FreeDestroyed();
    EXPECT_EQ(scene.Root().ChildCount(), 1);
}

TEST_F(SceneTest, TemplatesBecomeTheLastChildWithComponentsCreatedAtOnce) {
    // Instantiate is given "Kit/Thing", without the Templates folder or the .json ending. The
    // component's "other" names a child of the template itself.
    Write("Templates/Kit/Thing.json",
          R"({"object": {"name": "Thing", "components": [{"type": "Recorder", "other": "Part"}],
        "children": [{"name": "Part"}]}})");
    Write("s.json", kTwoObjects);
    engine::Scene scene;
    ASSERT_TRUE(scene.Load("s.json"));
    scene.CreatePending();
    Recorder::Log().clear();
    engine::SceneObject* a = scene.FindPath("A");
    auto made = scene.Instantiate({"Kit/Thing"}, *a);
    ASSERT_TRUE(made) << made.ErrorText();
    EXPECT_EQ(a->Child(a->ChildCount() - 1), made.Value());
    EXPECT_EQ(Recorder::Log(), std::vector<std::string>{"Thing:create"});
    // References inside a template point into its own copy.
    auto* rec = made.Value()->GetComponent<Recorder>();
    EXPECT_EQ(rec->other, made.Value()->FindChild("Part"));
    auto second = scene.Instantiate({"Kit/Thing"}, *a);
    ASSERT_TRUE(second);
    // With two copies under the same parent, a reference resolved by name across the scene, or
    // shared between copies, would point at the first copy's Part.
    EXPECT_EQ(second.Value()->GetComponent<Recorder>()->other, second.Value()->FindChild("Part"));
    EXPECT_NE(second.Value(), made.Value());
    EXPECT_EQ(second.Value()->Name(), "Thing (2)") << "siblings keep distinct names";
    EXPECT_EQ(second.Value()->Path(), "A/Thing (2)");

    // A template that cannot be found yields a failed result whose text names it.
    auto missing = scene.Instantiate({"Kit/Nothing"}, *a);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.ErrorText().find("Kit/Nothing"), std::string::npos);
}

TEST_F(SceneTest, ObjectsKeptAcrossLoadsSurviveAndOthersAreDestroyed) {
    Write("s.json", kTwoObjects);
    Write("t.json", R"({"objects": [{"name": "B", "components": [{"type": "Recorder"}]}]})");
    engine::Scene scene;
    ASSERT_TRUE(scene.Load("s.json"));
    scene.CreatePending();
    scene.FindPath("A/Shown")->KeepAcrossLoads();  // keeps its top-level object, A
    Recorder::Log().clear();
    ASSERT_TRUE(scene.Load("t.json"));
    EXPECT_NE(scene.Find("A"), nullptr);
    EXPECT_NE(scene.Find("Shown"), nullptr);
    EXPECT_EQ(scene.Find("Early"), nullptr);
    EXPECT_NE(scene.Find("B"), nullptr);
    // A and Shown log nothing, so kept objects are neither destroyed nor created anew. B's create
    // appears without a CreatePending call after the load, and it follows the destruction of the
    // old scene's objects.
    EXPECT_EQ(Recorder::Log(), (std::vector<std::string>{"Early:destroy", "B:create"}));
}

TEST_F(SceneTest, AFailedLoadLeavesTheCurrentSceneAsItWas) {
    Write("s.json", kTwoObjects);
    // The JSON is well formed; the load fails because no component type is registered under that
    // name.
    Write("bad.json", R"({"objects": [{"name": "B", "components": [{"type": "NoSuchType"}]}]})");
    engine::Scene scene;
    ASSERT_TRUE(scene.Load("s.json"));
    EXPECT_FALSE(scene.Load("bad.json"));
    // The old scene must outlive the failure, so Load may not destroy it before the new file has
    // proved usable.
    EXPECT_NE(scene.Find("A"), nullptr);
    EXPECT_EQ(scene.Find("B"), nullptr);
}

}  // namespace
