// What the three kit components share: a table of pads gives each kit its scene fields (pad objects,
// sprite pairs, clips, sample ids), its four handlers per pad and the samples it loads; the kit adds only
// its table. A kit also has the one-shot source its pads play on and the animator that slides it, and it
// plays from the keyboard and from MIDI drum kits while it is the kit on screen (see KitInstrument).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Globals.h"
#include "kits/DrumPad.h"
#include "kits/KitControls.h"
#include "kits/KitInstrument.h"
#include "kits/PadLayers.h"
#include "platform/anim/Animator.h"
#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/InstrumentTarget.h"
#include "platform/sceneaudio/AudioSource.h"
#include "platform/time/Routine.h"

struct LayerManifest;

// One pad as a kit's table lists it: the names of its scene fields, its sample file and the names of the
// handlers the scene binds to its pointer down, up, enter and exit.
struct PadEntry {
    const char* object;  // the pad's object ("snare2")
    const char*
        sprites;  // its sprite pair, fields "sp_<sprites>_normal" and "sp_<sprites>_hit"; pads may share one
    const char* clip;      // its clip for the one-shot source ("snare2_clip")
    const char* sampleId;  // its sample id in the low-latency pool ("isnare2_clip")
    const char* sample;    // the file loaded into the pool under that id
    const char* play;
    const char* release;
    const char* enter;
    const char* exit;
};

class DrumKit : public engine::Component, public engine::InstrumentTarget {
public:
    // The one-shot source all pads play their clips on.
    engine::AudioSource* drumaudio = nullptr;
    // Moves the whole kit with the states "InScreen", "SlideIn" and "SlideOut".
    engine::Animator* animator = nullptr;

    // Loads every pad's sample into the pool, in table order, whether the kit is on screen or not, so that
    // a kit change loads nothing. The pool exists by then: the application controller's first-frame step
    // runs first. Then starts loading the pads' velocity layers on the engine's worker, as the kit's
    // manifest lists them ("Audio/Layers/<kit folder>.json"); until they are in, and without a manifest,
    // each pad plays its own sample at every velocity.
    void OnFirstFrame() override;
    // Ends the struck pictures of keys and MIDI strikes that are over.
    void OnFrame() override;

    // Keys and MIDI notes strike the pads of this kit while it is the one on screen.
    void OnInstrumentKey(engine::Key key, bool down) override;
    void OnMidiNote(int note, int velocity) override;
    void OnMidiAftertouch(int note, int pressure) override { instrument.OnAftertouch(note, pressure); }

    // Puts the kit in its place on screen at once.
    void InScreen();
    // Moves the kit onto the screen.
    void SlideIn();
    // Moves the kit off the screen.
    void SlideOut();

    // The pad at `index` of the table, over this kit's fields; the rules are DrumPad's.
    DrumPad Pad(std::size_t index);

    // The pad's layers as loaded (empty until they are in; a pad whose source has one recording has one
    // layer).
    const PadSound& Sound(std::size_t index) const { return sounds[index]; }
    // The kit's table of pads and the value of Globals.drumset that shows it.
    std::span<const PadEntry> Table() const { return table; }
    Globals::DrumSet Set() const { return set; }
    // The pool's sample id of the pad whose object is `pad` (0 for none, or before the samples load).
    std::int32_t SampleIdOf(std::string_view pad) const;
    // The velocity layers of a pad by its object's name; null for none.
    const PadSound* SoundOf(std::string_view pad) const;
    // Plays the sound of the pad whose object is `pad` at `velocity` (DrumPad::Sound); false for no such pad.
    bool Sound(std::string_view pad, int velocity);

protected:
    // `pads` is the kit's table and `controls` its keys and notes (see KitControls); both outlive every
    // kit. `set` is the value of Globals.drumset that shows this kit.
    DrumKit(std::span<const PadEntry> pads, std::span<const PadControl> controls, Globals::DrumSet set);

    // Registers Kit under `name`: per pad its object, sprite pair, clip and sample id fields and its four
    // handlers, then drumaudio, animator and the slides.
    template <class Kit>
    static void RegisterKit(const char* name, std::span<const PadEntry> pads);

private:
    struct PadFields {
        engine::SceneObject* object = nullptr;
        engine::ClipRef clip;
        std::int32_t sampleId = 0;
        std::size_t spritePair = 0;  // index into spritePairs
    };
    struct SpritePair {
        engine::Sprite normal, hit;
    };

    // The sprite pair names in the order they first appear in the table; a pad's pair is its index here.
    static std::vector<std::string> SpritePairNames(std::span<const PadEntry> pads);

    void Control(std::size_t control, KitInstrument::Action action, int velocity);
    void LoadLayers();
    // The steps of LoadLayers. Where a layer file's sample id goes once it is loaded.
    struct LayerPlace {
        std::size_t pad, layer, take;
    };
    // Logs why the kit plays without layers: once for the app when the manifests are missing.
    static void TellNoLayers(const std::string& manifest, const std::string& error);
    // Shapes each named pad's layers from the manifest and returns the files still to load (a pad's own
    // sample is already in the pool), with the place of each in `places`.
    std::vector<std::string> PlanLayers(const LayerManifest& manifest, std::vector<LayerPlace>& places);
    // Main thread, on a frame after the background load: puts the loaded ids in their places.
    static void StoreLayerIds(DrumKit& kit, const std::vector<LayerPlace>& places,
                              const std::vector<std::int32_t>& ids, const std::string& manifest);
    // A loop at rest draws no frames; while a struck picture waits for its end, a routine keeps them coming.
    void KeepFramesWhileBusy();
    engine::Routine KeepFrames();

    std::span<const PadEntry> table;
    Globals::DrumSet set;
    std::vector<PadFields> pads;
    std::vector<PadSound> sounds;
    // Expires with the kit, so a layer load that finishes after the kit has gone finds nobody to fill.
    std::shared_ptr<DrumKit*> self = std::make_shared<DrumKit*>(this);
    std::vector<SpritePair> spritePairs;
    // For each of the controls, the index of its pad in the table (or past the end when it names none).
    std::vector<std::size_t> controlPads;
    KitInstrument instrument;
    bool keepingFrames = false;
};

template <class Kit>
void DrumKit::RegisterKit(const char* name, std::span<const PadEntry> table) {
    auto type = engine::ComponentRegistry::Global().Register<Kit>(name);
    for (std::size_t i = 0; i < table.size(); ++i)
        type.template FieldAt<engine::SceneObject*>(
            table[i].object, [i](Kit & kit) -> auto& { return kit.pads[i].object; });
    std::vector<std::string> pairs = SpritePairNames(table);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        type.template FieldAt<engine::Sprite>(
            "sp_" + pairs[i] + "_normal", [i](Kit & kit) -> auto& { return kit.spritePairs[i].normal; });
        type.template FieldAt<engine::Sprite>(
            "sp_" + pairs[i] + "_hit", [i](Kit & kit) -> auto& { return kit.spritePairs[i].hit; });
    }
    type.template FieldAt<engine::AudioSource*>(
        "drumaudio", [](Kit & kit) -> auto& { return kit.drumaudio; });
    for (std::size_t i = 0; i < table.size(); ++i)
        type.template FieldAt<engine::ClipRef>(
            table[i].clip, [i](Kit & kit) -> auto& { return kit.pads[i].clip; });
    for (std::size_t i = 0; i < table.size(); ++i)
        type.template FieldAt<std::int32_t>(
            table[i].sampleId, [i](Kit & kit) -> auto& { return kit.pads[i].sampleId; });
    type.template FieldAt<engine::Animator*>(
        "animator", [](Kit & kit) -> auto& { return kit.animator; });
    type.Operation("InScreen", &Kit::InScreen)
        .Operation("SlideIn", &Kit::SlideIn)
        .Operation("SlideOut", &Kit::SlideOut);
    for (std::size_t i = 0; i < table.size(); ++i) {
        type.Operation(table[i].play, std::function<void(Kit&)>([i](Kit& kit) { kit.Pad(i).Play(); }));
        type.Operation(table[i].release, std::function<void(Kit&)>([i](Kit& kit) { kit.Pad(i).Release(); }));
        type.Operation(table[i].enter, std::function<void(Kit&)>([i](Kit& kit) { kit.Pad(i).Enter(); }));
        type.Operation(table[i].exit, std::function<void(Kit&)>([i](Kit& kit) { kit.Pad(i).Exit(); }));
    }
}
