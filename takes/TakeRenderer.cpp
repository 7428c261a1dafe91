#include "takes/TakeRenderer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "kits/DrumPad.h"
#include "kits/Jazzset.h"
#include "kits/KitInstrument.h"
#include "kits/Metalset.h"
#include "kits/Rockset.h"
#include "kits/VelocityCurve.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/SamplePool.h"
#include "platform/mixer/SoundFileWriter.h"

namespace {

// The longest a rendering rings on after its end for voices still sounding.
constexpr int kMaxTailSeconds = 20;

std::span<const PadEntry> PadsOf(Globals::DrumSet kit) {
    // The tables are static data of the kit classes; a kit made here only to read its table.
    static const Rockset rock;
    static const Jazzset jazz;
    static const Metalset metal;
    switch (kit) {
        case Globals::DrumSet::JAZZ:
            return jazz.Table();
        case Globals::DrumSet::METAL:
            return metal.Table();
        case Globals::DrumSet::ROCK:
            break;
    }
    return rock.Table();
}

using Sink = std::function<bool(std::span<const float>)>;

engine::Result<void> RenderInto(const std::vector<TakeHit>& hits, int64_t length, int rate,
                                TakeRenderer::Sound sound, const Sink& sink) {
    engine::AudioConfig config;
    config.headless = true;
    config.sampleRate = rate;
    config.bufferFrames = 128;
    config.keepMixed = true;
    auto audio = engine::AudioEngine::Create(config);
    if (!audio) return engine::Error{"the audio engine cannot be started"};
    audio->SetReverbEnabled(sound.reverb);
    engine::SamplePool* pool = audio->MakePool(TakeRenderer::kPoolStreams);
    struct PadSound {
        int32_t sample = 0;
        std::shared_ptr<const engine::AudioClip> clip;
        const void* group = nullptr;  // the pad's own one-shot voices make way for each other, as live
    };
    std::map<std::pair<Globals::DrumSet, std::string>, PadSound> sounds;
    auto soundOf = [&](const TakeHit& hit) -> const PadSound& {
        const auto key = std::make_pair(hit.kit, hit.pad);
        if (auto found = sounds.find(key); found != sounds.end()) return found->second;
        PadSound made;
        for (const PadEntry& pad : PadsOf(hit.kit))
            if (hit.pad == pad.object) {
                if (sound.lowLatency)
                    made.sample = pool->Load(pad.sample, false);
                else
                    made.clip = audio->LoadClip(pad.sample);
                made.group = &pad;
            }
        return sounds.emplace(key, made).first->second;
    };
    int64_t rendered = 0;
    auto flush = [&]() -> bool {
        const bool ok = sink(audio->Captured());
        audio->ClearCaptured();
        return ok;
    };
    auto renderTo = [&](int64_t frame) -> bool {
        while (rendered < frame) {
            const int n = static_cast<int>(std::min<int64_t>(frame - rendered, 48000));
            audio->RenderFrames(n);
            rendered += n;
            if (audio->Captured().size() >= 1u << 20 && !flush()) return false;
        }
        return true;
    };
    for (const TakeHit& hit : hits) {
        const PadSound& pad = soundOf(hit);
        if (pad.sample == 0 && !pad.clip) continue;
        // Rendering up to the hit's frame makes its sound start with the next block: at that very frame.
        if (!renderTo(hit.frame)) return engine::Error{"the sound cannot be written"};
        const float gain = VelocityGain(hit.velocity);
        if (pad.clip)
            audio->PlayOneShot(pad.clip, gain, pad.group);
        else
            (void)pool->Play(pad.sample, DrumPad::kLeftVolume * gain, DrumPad::kRightVolume,
                             DrumPad::kPriority, DrumPad::kLoop, DrumPad::kRate);
    }
    const int64_t end = std::max(length, hits.empty() ? 0 : hits.back().frame + 1);
    if (!renderTo(end)) return engine::Error{"the sound cannot be written"};
    const int64_t limit = end + int64_t{kMaxTailSeconds} * rate;
    while (audio->ActiveVoices() > 0 && rendered < limit)
        if (!renderTo(std::min(limit, rendered + rate / 10)))
            return engine::Error{"the sound cannot be written"};
    if (!flush()) return engine::Error{"the sound cannot be written"};
    return {};
}

}  // namespace

std::vector<TakeHit> TakeRenderer::HitsOfMidi(const engine::MidiSong& song, Globals::DrumSet kit, int rate) {
    const std::span<const PadControl> controls = KitControlsOf(kit);
    const KitInstrument instrument(controls, kit, [](std::size_t, KitInstrument::Action, float) {});
    const bool percussionOnly = std::any_of(song.notes.begin(), song.notes.end(),
                                            [](const engine::MidiNote& n) { return n.channel == 9; });
    std::vector<TakeHit> hits;
    for (const engine::MidiNote& note : song.notes) {
        if (percussionOnly && note.channel != 9) continue;
        const int pad = instrument.PadForNote(note.note);
        if (pad < 0) continue;
        hits.push_back({std::llround(note.seconds * rate), kit, controls[static_cast<std::size_t>(pad)].pad,
                        note.velocity});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const TakeHit& a, const TakeHit& b) { return a.frame < b.frame; });
    return hits;
}

engine::Result<std::vector<float>> TakeRenderer::Render(const std::vector<TakeHit>& hits, int64_t length,
                                                        int rate, Sound sound) {
    std::vector<float> out;
    auto rendered = RenderInto(hits, length, rate, sound, [&](std::span<const float> piece) {
        out.insert(out.end(), piece.begin(), piece.end());
        return true;
    });
    if (!rendered) return engine::Error{rendered.ErrorText()};
    return out;
}

engine::Result<void> TakeRenderer::RenderToFile(const std::vector<TakeHit>& hits, int64_t length, int rate,
                                                Sound sound, const std::filesystem::path& out) {
    auto writer = engine::SoundFileWriter::Create(out, rate);
    if (!writer) return engine::Error{writer.ErrorText()};
    auto rendered = RenderInto(hits, length, rate, sound,
                               [&](std::span<const float> piece) { return writer.Value()->Write(piece); });
    if (!rendered) return engine::Error{"cannot write \"" + out.string() + "\": " + rendered.ErrorText()};
    return writer.Value()->Finish();
}
