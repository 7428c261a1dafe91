// The metal kit: fourteen pads, two bass drums and two chinas. Its pads' handlers, the loading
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
class Metalset : public engine::Component {
public:
    // The pads on screen, each an object with an image.
    engine::SceneObject* bassdrum1 = nullptr;
    engine::SceneObject* bassdrum2 = nullptr;
    engine::SceneObject* china1 = nullptr;
    engine::SceneObject* china2 = nullptr;
    engine::SceneObject* crash1 = nullptr;
    engine::SceneObject* crash2 = nullptr;
    engine::SceneObject* crash3 = nullptr;
    engine::SceneObject* hihat = nullptr;
    engine::SceneObject* ride = nullptr;
    engine::SceneObject* snare = nullptr;
    engine::SceneObject* tom1 = nullptr;
    engine::SceneObject* tom2 = nullptr;
    engine::SceneObject* tom3 = nullptr;
    engine::SceneObject* tom4 = nullptr;
    // Each pad at rest and struck.
    engine::Sprite sp_bassdrum1_normal, sp_bassdrum1_hit, sp_bassdrum2_normal, sp_bassdrum2_hit,
        sp_metaltom1_normal, sp_metaltom1_hit, sp_metaltom2_normal, sp_metaltom2_hit, sp_metaltom3_normal,
        sp_metaltom3_hit, sp_metaltom4_normal, sp_metaltom4_hit, sp_metalsnare_normal, sp_metalsnare_hit,
        sp_metalcrash1_normal, sp_metalcrash1_hit, sp_metalcrash2_normal, sp_metalcrash2_hit,
        sp_metalcrash3_normal, sp_metalcrash3_hit, sp_metalchina1_normal, sp_metalchina1_hit,
        sp_metalchina2_normal, sp_metalchina2_hit, sp_metalride_normal, sp_metalride_hit,
        sp_metalhihat_normal, sp_metalhihat_hit;
    // The one-shot source all pads play their clips on.
    engine::AudioSource* drumaudio = nullptr;
    // The pads' sounds for the one-shot source.
    engine::ClipRef bassdrum1_clip, bassdrum2_clip, metaltom1_clip, metaltom2_clip, metaltom3_clip,
        metaltom4_clip, metalsnare_clip, metalcrash1_clip, metalcrash2_clip, metalcrash3_clip,
        metalchina1_clip, metalchina2_clip, metalride_clip, metalhihat_clip;
    // The pads' sounds in the low-latency pool, as loaded before the first frame.
    std::int32_t ibassdrum1_clip = 0, ibassdrum2_clip = 0, itom1_clip = 0, itom2_clip = 0, itom3_clip = 0,
                 itom4_clip = 0, isnare_clip = 0, icrash1_clip = 0, icrash2_clip = 0, icrash3_clip = 0,
                 ichina1_clip = 0, ichina2_clip = 0, iride_clip = 0, ihihat_clip = 0;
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
    void PlayTom1() { tom1Pad.Play(); }
    void ReleaseTom1() { tom1Pad.Release(); }
    void EnterTom1() { tom1Pad.Enter(); }
    void ExitTom1() { tom1Pad.Exit(); }
    void PlayTom2() { tom2Pad.Play(); }
    void ReleaseTom2() { tom2Pad.Release(); }
    void EnterTom2() { tom2Pad.Enter(); }
    void ExitTom2() { tom2Pad.Exit(); }
    void PlayTom3() { tom3Pad.Play(); }
    void ReleaseTom3() { tom3Pad.Release(); }
    void EnterTom3() { tom3Pad.Enter(); }
    void ExitTom3() { tom3Pad.Exit(); }
    void PlayTom4() { tom4Pad.Play(); }
    void ReleaseTom4() { tom4Pad.Release(); }
    void EnterTom4() { tom4Pad.Enter(); }
    void ExitTom4() { tom4Pad.Exit(); }
    void PlaySnare() { snarePad.Play(); }
    void ReleaseSnare() { snarePad.Release(); }
    void EnterSnare() { snarePad.Enter(); }
    void ExitSnare() { snarePad.Exit(); }
    void PlayHihat() { hihatPad.Play(); }
    void ReleaseHihat() { hihatPad.Release(); }
    void EnterHihat() { hihatPad.Enter(); }
    void ExitHihat() { hihatPad.Exit(); }
    void PlayCrash1() { crash1Pad.Play(); }
    void ReleaseCrash1() { crash1Pad.Release(); }
    void EnterCrash1() { crash1Pad.Enter(); }
    void ExitCrash1() { crash1Pad.Exit(); }
    void PlayCrash2() { crash2Pad.Play(); }
    void ReleaseCrash2() { crash2Pad.Release(); }
    void EnterCrash2() { crash2Pad.Enter(); }
    void ExitCrash2() { crash2Pad.Exit(); }
    void PlayBasdrum1() { bassdrum1Pad.Play(); }
    void ReleaseBassdrum1() { bassdrum1Pad.Release(); }
    void EnterBassdrum1() { bassdrum1Pad.Enter(); }
    void ExitBassdrum1() { bassdrum1Pad.Exit(); }
    void PlayBasdrum2() { bassdrum2Pad.Play(); }
    void ReleaseBassdrum2() { bassdrum2Pad.Release(); }
    void EnterBassdrum2() { bassdrum2Pad.Enter(); }
    void ExitBassdrum2() { bassdrum2Pad.Exit(); }
    void PlayCrash3() { crash3Pad.Play(); }
    void ReleaseCrash3() { crash3Pad.Release(); }
    void EnterCrash3() { crash3Pad.Enter(); }
    void ExitCrash3() { crash3Pad.Exit(); }
    void PlayRide() { ridePad.Play(); }
    void ReleaseRide() { ridePad.Release(); }
    void EnterRide() { ridePad.Enter(); }
    void ExitRide() { ridePad.Exit(); }
    void PlayChina1() { china1Pad.Play(); }
    void ReleaseChina1() { china1Pad.Release(); }
    void EnterChina1() { china1Pad.Enter(); }
    void ExitChina1() { china1Pad.Exit(); }
    void PlayChina2() { china2Pad.Play(); }
    void ReleaseChina2() { china2Pad.Release(); }
    void EnterChina2() { china2Pad.Enter(); }
    void ExitChina2() { china2Pad.Exit(); }

    static void Register();

private:
    // Each pad over its own fields: object, sprite pair, clip, sample id, and the kit's one-shot source.
    // clang-format off
    DrumPad tom1Pad{tom1, sp_metaltom1_normal, sp_metaltom1_hit, metaltom1_clip, itom1_clip, drumaudio};
    DrumPad tom2Pad{tom2, sp_metaltom2_normal, sp_metaltom2_hit, metaltom2_clip, itom2_clip, drumaudio};
    DrumPad tom3Pad{tom3, sp_metaltom3_normal, sp_metaltom3_hit, metaltom3_clip, itom3_clip, drumaudio};
    DrumPad tom4Pad{tom4, sp_metaltom4_normal, sp_metaltom4_hit, metaltom4_clip, itom4_clip, drumaudio};
    DrumPad snarePad{snare, sp_metalsnare_normal, sp_metalsnare_hit, metalsnare_clip, isnare_clip, drumaudio};
    DrumPad hihatPad{hihat, sp_metalhihat_normal, sp_metalhihat_hit, metalhihat_clip, ihihat_clip, drumaudio};
    DrumPad crash1Pad{crash1, sp_metalcrash1_normal, sp_metalcrash1_hit, metalcrash1_clip, icrash1_clip, drumaudio};
    DrumPad crash2Pad{crash2, sp_metalcrash2_normal, sp_metalcrash2_hit, metalcrash2_clip, icrash2_clip, drumaudio};
    DrumPad bassdrum1Pad{bassdrum1, sp_bassdrum1_normal, sp_bassdrum1_hit, bassdrum1_clip, ibassdrum1_clip, drumaudio};
    DrumPad bassdrum2Pad{bassdrum2, sp_bassdrum2_normal, sp_bassdrum2_hit, bassdrum2_clip, ibassdrum2_clip, drumaudio};
    DrumPad crash3Pad{crash3, sp_metalcrash3_normal, sp_metalcrash3_hit, metalcrash3_clip, icrash3_clip, drumaudio};
    DrumPad ridePad{ride, sp_metalride_normal, sp_metalride_hit, metalride_clip, iride_clip, drumaudio};
    DrumPad china1Pad{china1, sp_metalchina1_normal, sp_metalchina1_hit, metalchina1_clip, ichina1_clip, drumaudio};
    DrumPad china2Pad{china2, sp_metalchina2_normal, sp_metalchina2_hit, metalchina2_clip, ichina2_clip, drumaudio};
    // clang-format on
};
