// The jazz kit: fourteen pads, five toms and four cymbals beside the ride and hi-hat. Its pads' handlers, the
// loading of its samples into the low-latency pool, and the slides that move it on and off the screen.
#pragma once

#include <cstdint>

#include "kits/DrumPad.h"
#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

namespace engine {
class Animator;
class AudioSource;
class SceneObject;
}  // namespace engine

// Scene fields are in the order the scene format lists them; every one is set by the scene.
class Jazzset : public engine::Component {
public:
    // The pads on screen, each an object with an image.
    engine::SceneObject* bassdrum = nullptr;
    engine::SceneObject* china = nullptr;
    engine::SceneObject* crash1 = nullptr;
    engine::SceneObject* crash2 = nullptr;
    engine::SceneObject* crash3 = nullptr;
    engine::SceneObject* hihat = nullptr;
    engine::SceneObject* ride = nullptr;
    engine::SceneObject* snare = nullptr;
    engine::SceneObject* splash = nullptr;
    engine::SceneObject* tom1 = nullptr;
    engine::SceneObject* tom2 = nullptr;
    engine::SceneObject* tom3 = nullptr;
    engine::SceneObject* tom4 = nullptr;
    engine::SceneObject* tom5 = nullptr;
    // Each pad at rest and struck.
    engine::Sprite sp_bassdrum_normal, sp_bassdrum_hit, sp_china_normal, sp_china_hit, sp_crash1_normal,
        sp_crash1_hit, sp_crash2_normal, sp_crash2_hit, sp_crash3_normal, sp_crash3_hit, sp_hihat_normal,
        sp_hihat_hit, sp_ride_normal, sp_ride_hit, sp_splash_normal, sp_splash_hit, sp_snare_normal,
        sp_snare_hit, sp_tom1_normal, sp_tom1_hit, sp_tom2_normal, sp_tom2_hit, sp_tom3_normal, sp_tom3_hit,
        sp_tom4_normal, sp_tom4_hit, sp_tom5_normal, sp_tom5_hit;
    // The one-shot source all pads play their clips on.
    engine::AudioSource* drumaudio = nullptr;
    // The pads' sounds for the one-shot source.
    engine::ClipRef bassdrum_clip, china_clip, crash1_clip, crash2_clip, crash3_clip, hihat_clip, ride_clip,
        snare_clip, splash_clip, tom1_clip, tom2_clip, tom3_clip, tom4_clip, tom5_clip;

private:
    // The pads' sounds in the low-latency pool, as loaded before the first frame.
    std::int32_t ibassdrum_clip = 0, ichina_clip = 0, icrash1_clip = 0, icrash2_clip = 0, icrash3_clip = 0,
                 ihihat_clip = 0, iride_clip = 0, isnare_clip = 0, isplash_clip = 0, itom1_clip = 0,
                 itom2_clip = 0, itom3_clip = 0, itom4_clip = 0, itom5_clip = 0;

public:
    // Moves the whole kit with the states "InScreen", "SlideIn" and "SlideOut".
    engine::Animator* animator = nullptr;

    // Loads every pad's sample into the pool, whether the kit is on screen or not, so that a kit change
    // loads nothing. The pool exists by then: the application controller's first-frame step runs first.
    void OnFirstFrame() override;

    // Puts the kit in its place on screen at once.
    void InScreen();
    // Moves the kit onto the screen.
    void SlideIn();
    // Moves the kit off the screen.
    void SlideOut();

    // Pointer down, up, enter and exit of each pad, bound in the scene; the rules are DrumPad's.
    void PlayCrash1() { crash1Pad.Play(); }
    void ReleaseCrash1() { crash1Pad.Release(); }
    void EnterCrash1() { crash1Pad.Enter(); }
    void ExitCrash1() { crash1Pad.Exit(); }
    void PlayCrash2() { crash2Pad.Play(); }
    void ReleaseCrash2() { crash2Pad.Release(); }
    void EnterCrash2() { crash2Pad.Enter(); }
    void ExitCrash2() { crash2Pad.Exit(); }
    void PlayTom1() { tom1Pad.Play(); }
    void ReleaseTom1() { tom1Pad.Release(); }
    void EnterTom1() { tom1Pad.Enter(); }
    void ExitTom1() { tom1Pad.Exit(); }
    void PlayHiHat() { hihatPad.Play(); }
    void ReleaseHiHat() { hihatPad.Release(); }
    void EnterHiHat() { hihatPad.Enter(); }
    void ExitHiHat() { hihatPad.Exit(); }
    void PlayRide() { ridePad.Play(); }
    void ReleaseRide() { ridePad.Release(); }
    void EnterRide() { ridePad.Enter(); }
    void ExitRide() { ridePad.Exit(); }
    void PlayTom2() { tom2Pad.Play(); }
    void ReleaseTom2() { tom2Pad.Release(); }
    void EnterTom2() { tom2Pad.Enter(); }
    void ExitTom2() { tom2Pad.Exit(); }
    void PlaySnare() { snarePad.Play(); }
    void ReleaseSnare() { snarePad.Release(); }
    void EnterSnare() { snarePad.Enter(); }
    void ExitSnare() { snarePad.Exit(); }
    void PlayTom3() { tom3Pad.Play(); }
    void ReleaseTom3() { tom3Pad.Release(); }
    void EnterTom3() { tom3Pad.Enter(); }
    void ExitTom3() { tom3Pad.Exit(); }
    void PlayTom4() { tom4Pad.Play(); }
    void ReleaseTom4() { tom4Pad.Release(); }
    void EnterTom4() { tom4Pad.Enter(); }
    void ExitTom4() { tom4Pad.Exit(); }
    void PlayTom5() { tom5Pad.Play(); }
    void ReleaseTom5() { tom5Pad.Release(); }
    void EnterTom5() { tom5Pad.Enter(); }
    void ExitTom5() { tom5Pad.Exit(); }
    void PlayChina() { chinaPad.Play(); }
    void ReleaseChina() { chinaPad.Release(); }
    void EnterChina() { chinaPad.Enter(); }
    void ExitChina() { chinaPad.Exit(); }
    void PlayCrash3() { crash3Pad.Play(); }
    void ReleaseCrash3() { crash3Pad.Release(); }
    void EnterCrash3() { crash3Pad.Enter(); }
    void ExitCrash3() { crash3Pad.Exit(); }
    void PlayBassDrum() { bassdrumPad.Play(); }
    void ReleaseBassDrum() { bassdrumPad.Release(); }
    void EnterBassDrum() { bassdrumPad.Enter(); }
    void ExitBassDrum() { bassdrumPad.Exit(); }
    void PlaySplash() { splashPad.Play(); }
    void ReleaseSplash() { splashPad.Release(); }
    void EnterSplash() { splashPad.Enter(); }
    void ExitSplash() { splashPad.Exit(); }

    static void Register();

private:
    // Each pad over its own fields: object, sprite pair, clip, sample id, and the kit's one-shot source.
    // clang-format off
    DrumPad crash1Pad{crash1, sp_crash1_normal, sp_crash1_hit, crash1_clip, icrash1_clip, drumaudio};
    DrumPad crash2Pad{crash2, sp_crash2_normal, sp_crash2_hit, crash2_clip, icrash2_clip, drumaudio};
    DrumPad tom1Pad{tom1, sp_tom1_normal, sp_tom1_hit, tom1_clip, itom1_clip, drumaudio};
    DrumPad hihatPad{hihat, sp_hihat_normal, sp_hihat_hit, hihat_clip, ihihat_clip, drumaudio};
    DrumPad ridePad{ride, sp_ride_normal, sp_ride_hit, ride_clip, iride_clip, drumaudio};
    DrumPad tom2Pad{tom2, sp_tom2_normal, sp_tom2_hit, tom2_clip, itom2_clip, drumaudio};
    DrumPad snarePad{snare, sp_snare_normal, sp_snare_hit, snare_clip, isnare_clip, drumaudio};
    DrumPad tom3Pad{tom3, sp_tom3_normal, sp_tom3_hit, tom3_clip, itom3_clip, drumaudio};
    DrumPad tom4Pad{tom4, sp_tom4_normal, sp_tom4_hit, tom4_clip, itom4_clip, drumaudio};
    DrumPad tom5Pad{tom5, sp_tom5_normal, sp_tom5_hit, tom5_clip, itom5_clip, drumaudio};
    DrumPad chinaPad{china, sp_china_normal, sp_china_hit, china_clip, ichina_clip, drumaudio};
    DrumPad crash3Pad{crash3, sp_crash3_normal, sp_crash3_hit, crash3_clip, icrash3_clip, drumaudio};
    DrumPad bassdrumPad{bassdrum, sp_bassdrum_normal, sp_bassdrum_hit, bassdrum_clip, ibassdrum_clip, drumaudio};
    DrumPad splashPad{splash, sp_splash_normal, sp_splash_hit, splash_clip, isplash_clip, drumaudio};
    // clang-format on
};
