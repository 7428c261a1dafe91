#include "kits/DrumPad.h"

#include "core/Globals.h"
#include "core/TakeRecorder.h"
#include "kits/DrumKit.h"
#include "kits/VelocityCurve.h"
#include "platform/input/InputState.h"
#include "platform/runtime/LowLatencyPool.h"
#include "platform/runtime/Transport.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"
#include "platform/sceneaudio/AudioSource.h"
#include "platform/ui/Image.h"

void DrumPad::Play() const {
    if (context.Input().TouchCount() > 0) return;
    Show(hit);
    PlayClip(127);
}

void DrumPad::Release() const {
    if (context.Input().TouchCount() > 0) return;
    Show(normal);
}

void DrumPad::Enter() const {
    if (context.Input().TouchCount() >= 1) {
        // A screen that senses pressure makes a light touch a soft hit; others play at full strength.
        const int velocity = PressureVelocity(context.Input().EventPressure());
        Show(hit);
        if (Globals::LagOpt)
            PlaySample(velocity);
        else
            PlayClip(velocity);
    } else if (context.Input().MouseButtonHeld(0)) {
        Show(hit);
        PlayClip(127);
    }
}

void DrumPad::Exit() const {
    if (context.Input().TouchCount() >= 1 || context.Input().MouseButtonHeld(0)) Show(normal);
}

void DrumPad::Show(const engine::Sprite& sprite) const {
    if (!object) return;
    if (auto* image = object->GetComponent<engine::Image>()) image->sprite = sprite;
}

void DrumPad::Strike(int velocity) const {
    Show(hit);
    if (Globals::LagOpt)
        PlaySample(velocity);
    else
        PlayClip(velocity);
}

void DrumPad::Sound(int velocity) const {
    if (Globals::LagOpt)
        PlaySample(velocity);
    else
        PlayClip(velocity);
}

void DrumPad::Rest() const {
    Show(normal);
}

void DrumPad::Choke(float fadeSeconds) const {
    // Every layer's stream is played under the pad's own sample id, so one choke fades them all.
    (void)engine::LowLatencyPool(context.mixer).Choke(sampleId, fadeSeconds);
    if (drumaudio && object) (void)drumaudio->StopOneShots(object, fadeSeconds);
}

namespace {

// The pad's choice of layers, started afresh with each take, so its playback sounds the same recordings.
PadLayers::Voice ChooseLayer(PadSound& sound, int velocity) {
    if (sound.takesStarted != TakeRecorder::Starts()) {
        sound.layers.Restart();
        sound.takesStarted = TakeRecorder::Starts();
    }
    return sound.layers.Choose(velocity);
}

// Every sound of a pad starts inside one of these: the recorder of takes hears it with its kit and pad.
TakeRecorder::Tap Tap(const engine::SceneContext& context, const engine::SceneObject* pad, float gain) {
    const engine::SceneObject* kitObject = pad ? pad->Parent() : nullptr;
    const DrumKit* kit = kitObject ? kitObject->GetComponent<DrumKit>() : nullptr;
    return TakeRecorder::Tap(engine::Transport(context.mixer), kit ? kit->Set() : Globals::drumset,
                             kit ? std::string_view(pad->Name()) : "", gain);
}

}  // namespace

void DrumPad::PlayClip(int velocity) const {
    const float gain = VelocityGain(velocity);
    const float lowpass = VelocityLowpassHz(velocity);
    const TakeRecorder::Tap tap = Tap(context, object, gain);
    if (!drumaudio) return;
    // The pad's object names its voices on the one-shot source, which keeps them apart as the pool does.
    if (!sound.Layered()) {
        drumaudio->PlayOneShot(clip, gain, object, lowpass);
        return;
    }
    const PadLayers::Voice voice = ChooseLayer(sound, velocity);
    drumaudio->PlayOneShot(engine::LowLatencyPool(context.mixer).Clip(sound.Sample(voice)), gain, object,
                           lowpass);
}

void DrumPad::PlaySample(int velocity) const {
    // The stream id is not needed: every hit is a new stream that ends by itself.
    const float gain = VelocityGain(velocity);
    const float lowpass = VelocityLowpassHz(velocity);
    const TakeRecorder::Tap tap = Tap(context, object, gain);
    if (!sound.Layered()) {
        (void)engine::LowLatencyPool(context.mixer)
            .Play(sampleId, kLeftVolume * gain, kRightVolume, kPriority, kLoop, kRate, 0, lowpass);
        return;
    }
    const PadLayers::Voice voice = ChooseLayer(sound, velocity);
    (void)engine::LowLatencyPool(context.mixer)
        .Play(sound.Sample(voice), kLeftVolume * gain, kRightVolume, kPriority, kLoop, kRate, sampleId,
              lowpass);
}
