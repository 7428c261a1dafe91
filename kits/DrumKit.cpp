/*
 * Runs a drum kit: its pads and their samples, keyboard and MIDI input, and the slide animation.
 * Keys and notes go to the instrument, which calls back into Control with a control's index, an
 * action and a velocity; Control finds the pad and acts on it through a DrumPad made for that
 * call. The vectors table, pads and sounds run in parallel, so one index means the same pad in all
 * three. The first frame loads each pad's own sample, then requests the velocity layers in the
 * background, and their ids are filled in when that load reports back.
 */
#include "kits/DrumKit.h"

#include <algorithm>
#include <string_view>

#include "kits/LayerManifest.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/runtime/LowLatencyPool.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"
#include "platform/sceneaudio/AudioSource.h"
#include "platform/time/Awaitables.h"

namespace {

// Plays a slide state on the kit's animator; a kit without one logs its type and place and stays put.
void PlayKitState(const engine::Component& kit, engine::Animator* animator, const char* state) {
    if (!animator) {
        engine::LogError(kit.TypeName() + " on \"" + kit.Object().Path() + "\": no animator to play \"" +
                         std::string(state) + "\"");
        return;
    }
    animator->Play(state);
}

}  // namespace

// The callback given to the instrument holds this kit's address, so the kit must stay where it was
// built. In the body the parameter pads hides the member of the same name, which is why the member
// is reached through this.
DrumKit::DrumKit(std::span<const PadEntry> pads, std::span<const PadControl> controls, Globals::DrumSet set)
    : table(pads),
      set(set),
      pads(pads.size()),
      sounds(pads.size()),
      instrument(controls, set, [this](std::size_t control, KitInstrument::Action action, int velocity) {
          Control(control, action, velocity);
      }) {
    // Pads naming the same sprites share one pair: sprites A, B, A give two pairs and the indexes
    // 0, 1, 0. The search cannot miss, since the names come from these same pads.
    std::vector<std::string> pairs = SpritePairNames(pads);
    spritePairs.resize(pairs.size());
    for (std::size_t i = 0; i < pads.size(); ++i)
        this->pads[i].spritePair = std::find(pairs.begin(), pairs.end(), pads[i].sprites) - pairs.begin();
    for (const PadControl& control : controls) {
        // A control whose pad is not in the table gets pads.size() as its index, which Control
        // ignores. The entry is still pushed so that controlPads stays in step with the controls.
        std::size_t at = 0;
        while (at < pads.size() && std::string_view(pads[at].object) != control.pad) ++at;
        controlPads.push_back(at);
    }
}

void DrumKit::Control(std::size_t control, KitInstrument::Action action, int velocity) {
    // Showing or hiding labels concerns the whole kit, so it is handled before control is used as
    // an index.
    if (action == KitInstrument::Action::ShowKeys || action == KitInstrument::Action::HideKeys) {
        // Each pad's label of its keys, a child of the pad that the scene keeps hidden.
        for (const PadFields& pad : pads)
            if (pad.object)
                if (engine::SceneObject* label = pad.object->FindChild("key"))
                    label->SetActive(action == KitInstrument::Action::ShowKeys);
        return;
    }
    const std::size_t pad = controlPads[control];
    if (pad >= pads.size()) return;
    switch (action) {
        case KitInstrument::Action::Strike:
            Pad(pad).Strike(velocity);
            break;
        case KitInstrument::Action::Rest:
            Pad(pad).Rest();
            break;
        case KitInstrument::Action::Choke:
            Pad(pad).Choke(KitInstrument::kChokeSeconds);
            break;
        default:
            break;
    }
}

void DrumKit::OnFrame() {
    // The frame time from the scene's context, as every component reads it.
    instrument.Step(Context().deltaTime);
}

void DrumKit::OnInstrumentKey(engine::Key key, bool down) {
    instrument.OnKey(key, down, Context().Host().ModalLayerOpen());
    KeepFramesWhileBusy();
}

void DrumKit::OnMidiNote(int note, int velocity) {
    instrument.OnNote(note, velocity);
    KeepFramesWhileBusy();
}

void DrumKit::KeepFramesWhileBusy() {
    if (keepingFrames || !instrument.Busy()) return;
    // The flag is raised before the start so that KeepFrames has the last word on it, even if the
    // routine were to finish inside StartRoutine. A refused start lowers it again, letting the
    // next key or note retry.
    keepingFrames = true;
    if (!Context().StartRoutine(KeepFrames(), this)) keepingFrames = false;
}

// The loop only waits from frame to frame; the instrument itself is advanced by OnFrame.
engine::Routine DrumKit::KeepFrames() {
    while (instrument.Busy()) co_await engine::NextFrame();
    keepingFrames = false;
}

// Names come out in order of first use, without duplicates; the constructor's indexes rely on that
// order.
std::vector<std::string> DrumKit::SpritePairNames(std::span<const PadEntry> pads) {
    std::vector<std::string> names;
    for (const PadEntry& pad : pads)
        if (std::find(names.begin(), names.end(), pad.sprites) == names.end()) names.push_back(pad.sprites);
    return names;
}

// An unknown pad name gives 0, which StoreLayerIds counts as a failed id.
std::int32_t DrumKit::SampleIdOf(std::string_view pad) const {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (pad == table[i].object) return pads[i].sampleId;
    return 0;
}

// The pointer leads into the kit's own vector, so it must not outlive the kit; an unknown name
// gives null.
const PadSound* DrumKit::SoundOf(std::string_view pad) const {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (pad == table[i].object) return &sounds[i];
    return nullptr;
}

// The result says only whether the name is in the table, not whether anything was heard.
bool DrumKit::Sound(std::string_view pad, int velocity) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (pad == table[i].object) {
            Pad(i).Sound(velocity);
            return true;
        }
    return false;
}

// Built anew on each call, so it picks up the pad's current sample id and clip.
DrumPad DrumKit::Pad(std::size_t index) {
    const PadFields& pad = pads[index];
    const SpritePair& sprites = spritePairs[pad.spritePair];
    return DrumPad{Context(), pad.object,   sprites.normal, sprites.hit,
                   pad.clip,  pad.sampleId, drumaudio,      sounds[index]};
}

void DrumKit::OnFirstFrame() {
    // Each file into its own sample id, in table order; the ids are kept as the pool returns them.
    const engine::LowLatencyPool pool(Context().mixer);
    // The pads' own samples must be loaded before LoadLayers, because PlanLayers copies their ids
    // into layers that use the same file.
    for (std::size_t i = 0; i < table.size(); ++i) pads[i].sampleId = pool.Load(table[i].sample, false);
    LoadLayers();
}

void DrumKit::LoadLayers() {
    const std::string manifest = LayerManifestPath(table);
    auto read = ReadLayerManifest(table);
    if (!read) {
        TellNoLayers(manifest, read.ErrorText());
        return;
    }
    std::vector<LayerPlace> places;
    std::vector<std::string> paths = PlanLayers(read.Value(), places);
    // The load may finish after the kit is gone. The weak pointer then fails to lock and the ids
    // are dropped instead of being written into a dead kit.
    std::weak_ptr<DrumKit*> kit = self;
    const std::string name = manifest;
    (void)engine::LowLatencyPool(Context().mixer)
        .LoadInBackground(std::move(paths), [kit, places, name](std::vector<std::int32_t> ids) {
            if (const auto alive = kit.lock()) StoreLayerIds(**alive, places, ids, name);
        });
}

void DrumKit::TellNoLayers(const std::string& manifest, const std::string& error) {
    // Only an error text beginning with "not found" counts as a missing manifest; other errors are
    // logged for each kit.
    if (error.rfind("not found", 0) == 0) {
        // Said once for the app: every kit's manifest is missing together.
        static bool told = false;
        if (!told)
            engine::LogInfo("Audio: no velocity layers (" + manifest +
                            " is missing; tools/setup makes them): each pad plays its own sample at "
                            "every velocity");
        told = true;
    } else {
        engine::LogError(manifest + ": " + error + "; the kit plays without velocity layers");
    }
}

// Sizes each pad's table of ids and lists the files still to load, with paths[k] belonging at
// places[k]. The manifest must have an entry for each table row, in table order. If pad 2 has a
// layer of two new files and a layer holding just its own sample, two paths are queued for places
// {2, 0, 0} and {2, 0, 1}, and samples[1][0] takes the id already loaded. A pad with an empty
// entry is left untouched.
std::vector<std::string> DrumKit::PlanLayers(const LayerManifest& manifest, std::vector<LayerPlace>& places) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& entry = manifest.pads[i];
        if (entry.empty()) continue;
        std::vector<std::size_t> takes;
        sounds[i].samples.clear();
        for (std::size_t l = 0; l < entry.size(); ++l) {
            const auto& layer = entry[l];
            takes.push_back(layer.size());
            // The ids start at 0 and stay so until StoreLayerIds fills them in.
            sounds[i].samples.emplace_back(layer.size(), 0);
            for (std::size_t t = 0; t < layer.size(); ++t) {
                if (layer[t] == table[i].sample) {
                    sounds[i].samples[l][t] = pads[i].sampleId;
                    continue;
                }
                paths.push_back(layer[t]);
                places.push_back({i, l, t});
            }
        }
        sounds[i].layers = PadLayers(std::move(takes));
    }
    return paths;
}

void DrumKit::StoreLayerIds(DrumKit& kit, const std::vector<LayerPlace>& places,
                            const std::vector<std::int32_t>& ids, const std::string& manifest) {
    std::size_t failed = 0;
    // Relies on ids coming back in the order of the paths; if the counts differ, the loop stops at
    // the shorter list. A failed id is stored as it came.
    for (std::size_t k = 0; k < places.size() && k < ids.size(); ++k) {
        kit.sounds[places[k].pad].samples[places[k].layer][places[k].take] = ids[k];
        if (ids[k] <= 0) failed++;
    }
    // Each file that failed has been logged with its error; the pads it belongs to play their own.
    if (failed > 0)
        engine::LogError("Audio: " + std::to_string(failed) + " of the " + std::to_string(ids.size()) +
                         " velocity layers of " + manifest +
                         " could not be loaded; their pads play their own sample");
}

void DrumKit::InScreen() {
    PlayKitState(*this, animator, "InScreen");
}

void DrumKit::SlideIn() {
    PlayKitState(*this, animator, "SlideIn");
}

void DrumKit::SlideOut() {
    PlayKitState(*this, animator, "SlideOut");
}
