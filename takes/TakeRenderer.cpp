#include "takes/TakeRenderer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "kits/DrumPad.h"
#include "kits/Jazzset.h"
#include "kits/KitInstrument.h"
#include "kits/LayerManifest.h"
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
    // Each pad's own sample and its velocity layers, loaded at its first hit, with a choice of layers that
    // sees the same strikes as the pad's live from the take's start, so that it sounds the same recordings.
    // Both paths play the pool's decoded samples: the one-shot source takes them as clips.
    struct PadVoices {
        int32_t own = 0;
        const void* group = nullptr;  // the pad's own one-shot voices make way for each other, as live
        PadSound sound;
    };
    std::map<std::pair<Globals::DrumSet, std::string>, PadVoices> samples;
    std::map<Globals::DrumSet, LayerManifest> manifests;
    auto voicesOf = [&](const TakeHit& hit) -> PadVoices& {
        const auto key = std::make_pair(hit.kit, hit.pad);
        if (auto found = samples.find(key); found != samples.end()) return found->second;
        PadVoices voices;
        const std::span<const PadEntry> table = PadsOf(hit.kit);
        if (!manifests.contains(hit.kit)) {
            auto read = ReadLayerManifest(table);
            manifests[hit.kit] = read ? std::move(read.Value()) : LayerManifest{};
        }
        for (std::size_t p = 0; p < table.size(); ++p) {
            if (hit.pad != table[p].object) continue;
            voices.own = pool->Load(table[p].sample, false);
            voices.group = &table[p];
            const auto& layers = manifests[hit.kit].pads;
            if (p >= layers.size() || layers[p].empty()) break;
            std::vector<std::size_t> takes;
            for (const auto& layer : layers[p]) {
                takes.push_back(layer.size());
                voices.sound.samples.emplace_back();
                for (const std::string& take : layer)
                    voices.sound.samples.back().push_back(take == table[p].sample ? voices.own
                                                                                  : pool->Load(take, false));
            }
            voices.sound.layers = PadLayers(std::move(takes));
        }
        return samples.emplace(key, std::move(voices)).first->second;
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
        PadVoices& voices = voicesOf(hit);
        if (voices.own == 0) continue;
        // Rendering up to the hit's frame makes its sound start with the next block: at that very frame.
        if (!renderTo(hit.frame)) return engine::Error{"the sound cannot be written"};
        const int32_t sample = voices.sound.Layered()
                                   ? voices.sound.Sample(voices.sound.layers.Choose(hit.velocity))
                                   : voices.own;
        const float gain = VelocityGain(hit.velocity);
        const float lowpass = VelocityLowpassHz(hit.velocity);
        if (!sound.lowLatency)
            audio->PlayOneShot(pool->Sample(sample), gain, voices.group, lowpass);
        else
            (void)pool->Play(sample, DrumPad::kLeftVolume * gain, DrumPad::kRightVolume, DrumPad::kPriority,
                             DrumPad::kLoop, DrumPad::kRate, voices.own, lowpass);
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
    const KitInstrument instrument(controls, kit, [](std::size_t, KitInstrument::Action, int) {});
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
