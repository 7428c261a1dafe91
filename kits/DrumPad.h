// What every pad of every kit does with its four pointer events: swap between its normal and hit
// sprite and sound through the kit's one-shot source (with the room's reverb) or, for touches, keys
// and MIDI with lag optimisation on, through the low-latency sample pool. On either path a pad's own
// voices make way for each other, and a grabbed cymbal is choked. Either way a strike sounds the pad's
// velocity layers (see PadLayers) once they are loaded, and the pad's own sample alone until then.
#pragma once

#include <cstdint>

#include "kits/PadLayers.h"
#include "platform/scene/AssetRefs.h"

namespace engine {
class AudioSource;
class SceneObject;
struct SceneContext;
}  // namespace engine

// One pad, seen through references to its kit's scene fields. The fields are filled by the scene after
// the kit is constructed and the samples are loaded in the kit's first-frame step, so the kit makes a
// pad over them for each event (DrumKit::Pad) instead of copying them.
//
// Main thread only: the handlers run inside the event system's dispatch.
class DrumPad {
public:
    DrumPad(const engine::SceneContext& context, engine::SceneObject* const& object,
            const engine::Sprite& normal, const engine::Sprite& hit, const engine::ClipRef& clip,
            const std::int32_t& sampleId, engine::AudioSource* const& drumaudio, PadSound& sound)
        : context(context),
          object(object),
          normal(normal),
          hit(hit),
          clip(clip),
          sampleId(sampleId),
          drumaudio(drumaudio),
          sound(sound) {}
    DrumPad(const DrumPad&) = delete;
    DrumPad& operator=(const DrumPad&) = delete;

    // Pointer down: a mouse press strikes the pad through the one-shot source. While a touch is
    // reported it does nothing, because the touch already struck the pad when it entered.
    void Play() const;
    // Pointer up: a mouse release shows the pad at rest; a touch restores it on exit instead.
    void Release() const;
    // Pointer enter: a touch strikes the pad (through the pool when lag optimisation is on, which is
    // read at every hit), and so does a mouse dragged onto it with the primary button held.
    void Enter() const;
    // Pointer exit: a touch or a held mouse leaving the pad shows it at rest.
    void Exit() const;

    // A key or a MIDI drum kit: shows the struck picture and plays the pad at `velocity` (1..127; 127 is a
    // key's full strength) as a touch does: through the pool while lag optimisation is on (read at every
    // hit), otherwise through the one-shot source, so the reverb the user switched on is heard however the
    // pad is played.
    void Strike(int velocity) const;
    // Shows the pad at rest.
    void Rest() const;
    // Plays the pad's sound as a strike at `velocity` does (through the pool with lag optimisation on, else
    // the one-shot source), showing nothing: a take played back.
    void Sound(int velocity) const;
    // Fades out the pad's ringing streams and one-shot voices, every layer's, over `fadeSeconds`: a cymbal
    // grabbed by the hand.
    void Choke(float fadeSeconds) const;

    // The pool play of every pad: both channels at full volume (a right volume of -1 means "as the
    // left"), one priority for all pads, played once at the recorded speed.
    static constexpr float kLeftVolume = 1.0f;
    static constexpr float kRightVolume = -1.0f;
    static constexpr int kPriority = 1;
    static constexpr int kLoop = 0;
    static constexpr float kRate = 1.0f;

private:
    void Show(const engine::Sprite& sprite) const;
    // Through the one-shot source and through the pool, at `velocity` on the velocity curve.
    void PlayClip(int velocity) const;
    void PlaySample(int velocity) const;

    // The kit's scene context: the input facts and the mixer whose pool the pad plays through.
    const engine::SceneContext& context;
    engine::SceneObject* const& object;
    const engine::Sprite& normal;
    const engine::Sprite& hit;
    const engine::ClipRef& clip;
    const std::int32_t& sampleId;
    engine::AudioSource* const& drumaudio;
    PadSound& sound;
};
