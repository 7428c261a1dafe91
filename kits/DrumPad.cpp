#include "kits/DrumPad.h"

#include "core/Globals.h"
#include "platform/runtime/App.h"
#include "platform/runtime/LowLatencyPool.h"
#include "platform/scene/SceneObject.h"
#include "platform/sceneaudio/AudioSource.h"
#include "platform/ui/Image.h"

void DrumPad::Play() const {
    if (engine::Input::TouchCount() > 0) return;
    Show(hit);
    PlayClip();
}

void DrumPad::Release() const {
    if (engine::Input::TouchCount() > 0) return;
    Show(normal);
}

void DrumPad::Enter() const {
    if (engine::Input::TouchCount() >= 1) {
        Show(hit);
        if (Globals::LagOpt)
            PlaySample();
        else
            PlayClip();
    } else if (engine::Input::MouseButtonHeld(0)) {
        Show(hit);
        PlayClip();
    }
}

void DrumPad::Exit() const {
    if (engine::Input::TouchCount() >= 1 || engine::Input::MouseButtonHeld(0)) Show(normal);
}

void DrumPad::Show(const engine::Sprite& sprite) const {
    if (!object) return;
    if (auto* image = object->GetComponent<engine::Image>()) image->sprite = sprite;
}

void DrumPad::PlayClip() const {
    if (drumaudio) drumaudio->PlayOneShot(clip, 1);
}

void DrumPad::PlaySample() const {
    // The stream id is not needed: every hit is a new stream that ends by itself.
    (void)engine::LowLatencyPool::Play(sampleId, kLeftVolume, kRightVolume, kPriority, kLoop, kRate);
}
