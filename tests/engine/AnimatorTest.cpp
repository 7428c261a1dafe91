// Animator states from data: key frames with easing, playback speed, clips that start where the object
// is, and replaying the current state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestAssets.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"

namespace {

class AnimatorTest : public enginetest::AssetFolder {
protected:
    // Builds a scene with one object, Kit, whose controller is the given text pasted in as raw
    // JSON: either an object or a quoted path. The reference returned points into the fixture's
    // scene, so it is good only while that scene keeps the object.
    engine::Animator& Make(const char* controller) {
        Write("s.json",
              std::string(
                  R"({"objects": [{"name": "Kit", "components": [{"type": "Animator", "controller": )") +
                  controller + "}]}]}");
        auto loaded = scene.Load("s.json");
        EXPECT_TRUE(loaded) << loaded.ErrorText();
        scene.CreatePending();
        return *scene.FindPath("Kit")->GetComponent<engine::Animator>();
    }
    engine::Scene scene;
};

// Offset keys are [time, x, y] and alpha keys are [time, value], with times in seconds. A null
// value takes the place the object is in when the state starts.
const char* kSlides = R"({"default": "Off", "states": {
  "Off": {"offsetFraction": [[0, -1, 0]]},
  "InScreen": {"offsetFraction": [[0, 0, 0]]},
  "SlideIn": {"length": 0.5, "offsetFraction": [[0, 1, 0], [0.5, 0, 0]]},
  "SlideOut": {"length": 0.5, "offsetFraction": [[0, null, null], [0.5, -1, 0]]},
  "FadeIn": {"length": 1, "ease": "in-quad", "alpha": [[0, 0], [1, 1]]}}})";

TEST_F(AnimatorTest, TheDefaultStateHoldsUntilAnotherIsPlayed) {
    engine::Animator& a = Make(kSlides);
    EXPECT_EQ(a.CurrentState(), "Off");
    EXPECT_FLOAT_EQ(a.Object().Rect().animOffsetFraction.x, -1);
    a.Play("InScreen");
    EXPECT_EQ(a.CurrentState(), "InScreen");
    EXPECT_FLOAT_EQ(a.Object().Rect().animOffsetFraction.x, 0);
}

TEST_F(AnimatorTest, KeyFramesInterpolateAndSpeedScalesTime) {
    engine::Animator& a = Make(kSlides);
    a.Play("SlideIn");
    // Half of the 0.5 s clip, so x is halfway from 1 to 0.
    a.Advance(0.25f);
    EXPECT_NEAR(a.Object().Rect().animOffsetFraction.x, 0.5f, 1e-5);
    // Runs well past the end of the clip: x stays on the last key and the state no longer counts
    // as playing.
    a.Advance(1.0f);
    EXPECT_FLOAT_EQ(a.Object().Rect().animOffsetFraction.x, 0) << "holds the last key";
    EXPECT_FALSE(a.IsPlaying());

    a.Play("FadeIn");
    // Speed multiplies the time passed to Advance: 0.25 s at speed 2 is clip time 0.5, and in-quad
    // squares it to 0.25. The clip is one second long, so it is still playing.
    a.speed = 2;
    a.Advance(0.25f);  // clip time 0.5, eased in-quad: 0.25
    EXPECT_NEAR(a.Object().Rect().animAlpha, 0.25f, 1e-5);
    EXPECT_TRUE(a.IsPlaying());
}

TEST_F(AnimatorTest, AStateWithoutStartKeysRunsFromWhereTheObjectIs) {
    engine::Animator& a = Make(kSlides);
    // Puts the object at x 0 first. From the default state it would start at -1, already where
    // SlideOut ends, and no movement would show.
    a.Play("InScreen");
    a.Play("SlideOut");
    a.Advance(0.25f);
    // From the captured 0 towards -1, half the clip gives -0.5.
    EXPECT_NEAR(a.Object().Rect().animOffsetFraction.x, -0.5f, 1e-5);
    // Completes the 0.5 s, leaving the object at x -1.
    a.Advance(0.25f);
    // Playing the current state again changes nothing: an object already out stays out.
    a.Play("SlideOut");
    a.Advance(0.1f);
    EXPECT_FLOAT_EQ(a.Object().Rect().animOffsetFraction.x, -1);
}

TEST_F(AnimatorTest, AnUnknownStateIsLoggedAndIgnored) {
    engine::Animator& a = Make(kSlides);
    engine::LogCapture log;
    a.Play("Wobble");
    // The failed request leaves the default state in place instead of clearing it.
    EXPECT_EQ(a.CurrentState(), "Off");
    EXPECT_TRUE(log.Contains("no state \"Wobble\"", engine::LogLevel::Error));
}

TEST_F(AnimatorTest, ControllersCanLiveInTheirOwnFile) {
    Write("Animations/Slides.json", kSlides);
    // The inner quotes belong to the argument, so the controller becomes a JSON string, read as a
    // path under the asset folder.
    engine::Animator& a = Make(R"("Animations/Slides.json")");
    EXPECT_EQ(a.CurrentState(), "Off");
    EXPECT_EQ(a.Controller().states.size(), 5u);
}

}  // namespace
