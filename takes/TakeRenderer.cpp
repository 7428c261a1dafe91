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
#include "platform/runtime/EngineOptions.h"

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

// A headless engine of the rendering's own, with the app's mix, its headroom and its limiter, so that the
// rendering is the live sound.
std::unique_ptr<engine::AudioEngine> StartOfflineAudio(int rate) {
    engine::AudioConfig config;
    config.headless = true;
    config.sampleRate = rate;
    config.bufferFrames = 128;
    config.keepMixed = true;
    config.headroom = engine::EngineOptions{}.audioHeadroom;
    config.limiterLookAheadSeconds = engine::EngineOptions{}.audioLimiterLookAheadSeconds;
    return engine::AudioEngine::Create(config);
}

// One rendering of hits on an engine: the pads' voices are loaded as the hits first need them, the mix is
// rendered block by block up to each hit and handed to the sink in pieces.
class OfflineRendering {
public:
    OfflineRendering(engine::AudioEngine& audio, TakeRenderer::Sound sound, const Sink& sink)
        : audio(audio), sound(sound), sink(sink) {
        audio.SetReverbEnabled(sound.reverb);
        pool = audio.MakePool(TakeRenderer::kPoolStreams);
    }

    // Renders up to the hit's frame and plays it there; false when the sound cannot be written.
    bool Play(const TakeHit& hit) {
        PadVoices& voices = VoicesOf(hit);
        if (voices.own == 0) return true;
        // Rendering up to the hit's frame makes its sound start with the next block: at that very frame.
        if (!RenderTo(hit.frame)) return false;
        const int32_t sample = voices.sound.Layered()
                                   ? voices.sound.Sample(voices.sound.layers.Choose(hit.velocity))
                                   : voices.own;
        const float gain = VelocityGain(hit.velocity);
        const float lowpass = VelocityLowpassHz(hit.velocity);
        if (!sound.lowLatency)
            audio.PlayOneShot(pool->Sample(sample), gain, voices.group, lowpass);
        else
            (void)pool->Play(sample, DrumPad::kLeftVolume * gain, DrumPad::kRightVolume, DrumPad::kPriority,
                             DrumPad::kLoop, DrumPad::kRate, voices.own, lowpass);
        return true;
    }

    // Renders to `end`, then on while voices still sound (at most kMaxTailSeconds more), and hands the
    // rest to the sink; false when the sound cannot be written.
    bool Finish(int64_t end, int rate) {
        if (!RenderTo(end)) return false;
        const int64_t limit = end + int64_t{kMaxTailSeconds} * rate;
        while (audio.ActiveVoices() > 0 && rendered < limit)
            if (!RenderTo(std::min(limit, rendered + rate / 10))) return false;
        // The capture runs the limiter's look-ahead behind the mix: its last frames come with that much more.
        if (!RenderTo(rendered + audio.OutputDelayFrames())) return false;
        return Flush();
    }

private:
    // A pad's own sample and its velocity layers, with a choice of layers that sees the same strikes as
    // the pad's live from the take's start, so that it sounds the same recordings. Both paths play the
    // pool's decoded samples: the one-shot source takes them as clips.
    struct PadVoices {
        int32_t own = 0;
        const void* group = nullptr;  // the pad's own one-shot voices make way for each other, as live
        PadSound sound;
    };

    PadVoices& VoicesOf(const TakeHit& hit) {
        const auto key = std::make_pair(hit.kit, hit.pad);
        if (auto found = samples.find(key); found != samples.end()) return found->second;
        return samples.emplace(key, LoadVoices(hit)).first->second;
    }

    PadVoices LoadVoices(const TakeHit& hit) {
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
        return voices;
    }

    bool RenderTo(int64_t frame) {
        while (rendered < frame) {
            const int n = static_cast<int>(std::min<int64_t>(frame - rendered, 48000));
            audio.RenderFrames(n);
            rendered += n;
            if (audio.Captured().size() >= 1u << 20 && !Flush()) return false;
        }
        return true;
    }

    bool Flush() {
        const bool ok = sink(audio.Captured());
        audio.ClearCaptured();
        return ok;
    }

    engine::AudioEngine& audio;
    engine::SamplePool* pool = nullptr;
    const TakeRenderer::Sound sound;
    const Sink& sink;
    std::map<std::pair<Globals::DrumSet, std::string>, PadVoices> samples;
    std::map<Globals::DrumSet, LayerManifest> manifests;
    int64_t rendered = 0;
};

engine::Result<void> RenderInto(const std::vector<TakeHit>& hits, int64_t length, int rate,
                                TakeRenderer::Sound sound, const Sink& sink) {
    auto audio = StartOfflineAudio(rate);
    if (!audio) return engine::Error{"the audio engine cannot be started"};
    OfflineRendering rendering(*audio, sound, sink);
    for (const TakeHit& hit : hits)
        if (!rendering.Play(hit)) return engine::Error{"the sound cannot be written"};
    const int64_t end = std::max(length, hits.empty() ? 0 : hits.back().frame + 1);
    if (!rendering.Finish(end, rate)) return engine::Error{"the sound cannot be written"};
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
