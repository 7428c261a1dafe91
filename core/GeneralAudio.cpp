/*
 * Plays the click and pauses the reverb around it through one shared float: PlayClick sets the
 * countdown, and OnFrame takes each frame's time off it until it ends.
 */
#include "core/GeneralAudio.h"

#include "core/Globals.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/sceneaudio/AudioSource.h"
#include "platform/sceneaudio/ReverbFilter.h"

void GeneralAudio::PlayClick() {
    if (Globals::ReverbOn) {
        if (audioreverbfilter) audioreverbfilter->SetEnabled(false);
        // A click during the countdown sets it back to 0.5 s rather than adding to it.
        turnbackonreverb = kReverbPause;
    }
    if (drumaudio)
        drumaudio->PlayOneShot(click_clip, 1);
    else
        engine::LogError("GeneralAudio: no drumaudio source to play the click on");
}

void GeneralAudio::OnFrame() {
    if (turnbackonreverb == kIdle) return;
    engine::SceneContext& context = Object().OwnerScene().Context();
    turnbackonreverb -= context.deltaTime;
    // The reset to kIdle matters: a leftover such as -0.01 would not equal it, so later frames
    // would go on counting and enable the filter again.
    if (turnbackonreverb < 0) {
        turnbackonreverb = kIdle;
        if (Globals::ReverbOn && audioreverbfilter) audioreverbfilter->SetEnabled(true);
        return;
    }
    // The countdown is frame time: a window's loop must not rest (and step only at its heartbeat) while
    // it runs.
    context.KeepFramesComing();
}

void GeneralAudio::Register() {
    engine::ComponentRegistry::Global()
        .Register<GeneralAudio>("GeneralAudio")
        .Field("click_clip", &GeneralAudio::click_clip)
        .Field("drumaudio", &GeneralAudio::drumaudio)
        .Field("audioreverbfilter", &GeneralAudio::audioreverbfilter)
        .Operation("PlayClick", &GeneralAudio::PlayClick);
}
