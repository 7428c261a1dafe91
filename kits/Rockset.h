// The rock kit: eleven pads, two snares sharing one sprite pair. Its pads' handlers, the loading
// of its samples into the low-latency pool, and the slides that move it on and off the screen.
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
class Rockset : public engine::Component {
public:
    // The pads on screen, each an object with an image.
    engine::SceneObject* snare1 = nullptr;
    engine::SceneObject* snare2 = nullptr;
    engine::SceneObject* splash = nullptr;
    engine::SceneObject* hihat = nullptr;
    engine::SceneObject* crash1 = nullptr;
    engine::SceneObject* tom1 = nullptr;
    engine::SceneObject* bassdrum = nullptr;
    engine::SceneObject* tom2 = nullptr;
    engine::SceneObject* ride = nullptr;
    engine::SceneObject* crash2 = nullptr;
    engine::SceneObject* china = nullptr;
    // Each pad at rest and struck.
    engine::Sprite sp_bassdrum_normal, sp_bassdrum_hit, sp_snare1_normal, sp_snare1_hit, sp_splash_normal,
        sp_splash_hit, sp_hihat_normal, sp_hihat_hit, sp_crash1_normal, sp_crash1_hit, sp_tom1_normal,
        sp_tom1_hit, sp_tom2_normal, sp_tom2_hit, sp_ride_normal, sp_ride_hit, sp_crash2_normal,
        sp_crash2_hit, sp_china_normal, sp_china_hit;
    // The pads' sounds for the one-shot source.
    engine::ClipRef bassdrum_clip, snare1_clip, snare2_clip, splash_clip, crash1_clip, crash2_clip, tom1_clip,
        tom2_clip, ride_clip, china_clip, hihat_clip;
    // The one-shot source all pads play their clips on.
    engine::AudioSource* drumaudio = nullptr;

private:
    // The pads' sounds in the low-latency pool, as loaded before the first frame.
    std::int32_t ibassdrum_clip = 0, isnare1_clip = 0, isnare2_clip = 0, isplash_clip = 0, icrash1_clip = 0,
                 icrash2_clip = 0, itom1_clip = 0, itom2_clip = 0, iride_clip = 0, ichina_clip = 0,
                 ihihat_clip = 0;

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
    void PlaySplash() { splashPad.Play(); }
    void ReleaseSplash() { splashPad.Release(); }
    void EnterSplash() { splashPad.Enter(); }
    void ExitSplash() { splashPad.Exit(); }
    void PlayHiHat() { hihatPad.Play(); }
    void ReleaseHiHat() { hihatPad.Release(); }
    void EnterHiHat() { hihatPad.Enter(); }
    void ExitHiHat() { hihatPad.Exit(); }
    void PlaySnare1() { snare1Pad.Play(); }
    void ReleaseSnare1() { snare1Pad.Release(); }
    void EnterSnare1() { snare1Pad.Enter(); }
    void ExitSnare1() { snare1Pad.Exit(); }
    void PlayTom1() { tom1Pad.Play(); }
    void ReleaseTom1() { tom1Pad.Release(); }
    void EnterTom1() { tom1Pad.Enter(); }
    void ExitTom1() { tom1Pad.Exit(); }
    void PlayCrash1() { crash1Pad.Play(); }
    void ReleaseCrash1() { crash1Pad.Release(); }
    void EnterCrash1() { crash1Pad.Enter(); }
    void ExitCrash1() { crash1Pad.Exit(); }
    void PlaySnare2() { snare2Pad.Play(); }
    void ReleaseSnare2() { snare2Pad.Release(); }
    void EnterSnare2() { snare2Pad.Enter(); }
    void ExitSnare2() { snare2Pad.Exit(); }
    void PlayTom2() { tom2Pad.Play(); }
    void ReleaseTom2() { tom2Pad.Release(); }
    void EnterTom2() { tom2Pad.Enter(); }
    void ExitTom2() { tom2Pad.Exit(); }
    void PlayRide() { ridePad.Play(); }
    void ReleaseRide() { ridePad.Release(); }
    void EnterRide() { ridePad.Enter(); }
    void ExitRide() { ridePad.Exit(); }
    void PlayCrash2() { crash2Pad.Play(); }
    void ReleaseCrash2() { crash2Pad.Release(); }
    void EnterCrash2() { crash2Pad.Enter(); }
    void ExitCrash2() { crash2Pad.Exit(); }
    void PlayBassDrum() { bassdrumPad.Play(); }
    void ReleaseBassDrum() { bassdrumPad.Release(); }
    void EnterBassDrum() { bassdrumPad.Enter(); }
    void ExitBassDrum() { bassdrumPad.Exit(); }
    void PlayChina() { chinaPad.Play(); }
    void ReleaseChina() { chinaPad.Release(); }
    void EnterChina() { chinaPad.Enter(); }
    void ExitChina() { chinaPad.Exit(); }

    static void Register();

private:
    // Each pad over its own fields: object, sprite pair, clip, sample id, and the kit's one-shot source.
    // clang-format off
    DrumPad splashPad{splash, sp_splash_normal, sp_splash_hit, splash_clip, isplash_clip, drumaudio};
    DrumPad hihatPad{hihat, sp_hihat_normal, sp_hihat_hit, hihat_clip, ihihat_clip, drumaudio};
    DrumPad snare1Pad{snare1, sp_snare1_normal, sp_snare1_hit, snare1_clip, isnare1_clip, drumaudio};
    DrumPad tom1Pad{tom1, sp_tom1_normal, sp_tom1_hit, tom1_clip, itom1_clip, drumaudio};
    DrumPad crash1Pad{crash1, sp_crash1_normal, sp_crash1_hit, crash1_clip, icrash1_clip, drumaudio};
    DrumPad snare2Pad{snare2, sp_snare1_normal, sp_snare1_hit, snare2_clip, isnare2_clip, drumaudio};
    DrumPad tom2Pad{tom2, sp_tom2_normal, sp_tom2_hit, tom2_clip, itom2_clip, drumaudio};
    DrumPad ridePad{ride, sp_ride_normal, sp_ride_hit, ride_clip, iride_clip, drumaudio};
    DrumPad crash2Pad{crash2, sp_crash2_normal, sp_crash2_hit, crash2_clip, icrash2_clip, drumaudio};
    DrumPad bassdrumPad{bassdrum, sp_bassdrum_normal, sp_bassdrum_hit, bassdrum_clip, ibassdrum_clip, drumaudio};
    DrumPad chinaPad{china, sp_china_normal, sp_china_hit, china_clip, ichina_clip, drumaudio};
    // clang-format on
};
