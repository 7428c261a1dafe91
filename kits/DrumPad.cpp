#include "kits/DrumPad.h"

#include "core/Globals.h"
#include "core/TakeRecorder.h"
#include "kits/DrumKit.h"
#include "kits/VelocityCurve.h"
#include "platform/runtime/App.h"
#include "platform/runtime/LowLatencyPool.h"
#include "platform/scene/SceneObject.h"
#include "platform/sceneaudio/AudioSource.h"
#include "platform/ui/Image.h"

void DrumPad::Play() const {
    if (engine::Input::TouchCount() > 0) return;
    Show(hit);
    PlayClip(1.0f);
}

void DrumPad::Release() const {
    if (engine::Input::TouchCount() > 0) return;
    Show(normal);
}

void DrumPad::Enter() const {
    if (engine::Input::TouchCount() >= 1) {
        // A screen that senses pressure makes a light touch a soft hit; others play at full level.
        const float gain = VelocityGain(PressureVelocity(engine::Input::TouchPressure()));
        Show(hit);
        if (Globals::LagOpt)
            PlaySample(gain);
        else
            PlayClip(gain);
    } else if (engine::Input::MouseButtonHeld(0)) {
        Show(hit);
        PlayClip(1.0f);
    }
}

void DrumPad::Exit() const {
    if (engine::Input::TouchCount() >= 1 || engine::Input::MouseButtonHeld(0)) Show(normal);
}

void DrumPad::Show(const engine::Sprite& sprite) const {
    if (!object) return;
    if (auto* image = object->GetComponent<engine::Image>()) image->sprite = sprite;
}

void DrumPad::Strike(float gain) const {
    Show(hit);
    if (Globals::LagOpt)
        PlaySample(gain);
    else
        PlayClip(gain);
}

void DrumPad::Sound(float gain) const {
    if (Globals::LagOpt)
        PlaySample(gain);
    else
        PlayClip(gain);
}

void DrumPad::Rest() const {
    Show(normal);
}

void DrumPad::Choke(float fadeSeconds) const {
    (void)engine::LowLatencyPool::Choke(sampleId, fadeSeconds);
    if (drumaudio && object) (void)drumaudio->StopOneShots(object, fadeSeconds);
}

namespace {

// Every sound of a pad starts inside one of these: the recorder of takes hears it with its kit and pad.
TakeRecorder::Tap Tap(const engine::SceneObject* pad, float gain) {
    const engine::SceneObject* kitObject = pad ? pad->Parent() : nullptr;
    const DrumKit* kit = kitObject ? kitObject->GetComponent<DrumKit>() : nullptr;
    return TakeRecorder::Tap(kit ? kit->Set() : Globals::drumset, kit ? std::string_view(pad->Name()) : "",
                             gain);
}

}  // namespace

void DrumPad::PlayClip(float gain) const {
    const TakeRecorder::Tap tap = Tap(object, gain);
    // The pad's object names its voices on the one-shot source, which keeps them apart as the pool does.
    if (drumaudio) drumaudio->PlayOneShot(clip, gain, object);
}

void DrumPad::PlaySample(float gain) const {
    // The stream id is not needed: every hit is a new stream that ends by itself.
    const TakeRecorder::Tap tap = Tap(object, gain);
    (void)engine::LowLatencyPool::Play(sampleId, kLeftVolume * gain, kRightVolume, kPriority, kLoop, kRate);
}
