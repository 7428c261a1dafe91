// How the kits are played without the screen: every kit's key map and General MIDI note map, with the
// fallbacks for notes a kit has no pad of its own for, and the velocity curve of strikes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "app/AppComponents.h"
#include "kits/GmDrumNotes.h"
#include "kits/KitControls.h"
#include "kits/KitInstrument.h"
#include "kits/VelocityCurve.h"
#include "platform/input/InputScript.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"

namespace {

using engine::Key;

struct Kit {
    const char* type;
    std::span<const PadControl> controls;
    Globals::DrumSet set;
};

const Kit kKits[] = {
    {"Rockset", KitControls::Rock(), Globals::DrumSet::ROCK},
    {"Jazzset", KitControls::Jazz(), Globals::DrumSet::JAZZ},
    {"Metalset", KitControls::Metal(), Globals::DrumSet::METAL},
};

// The pad objects a kit's scene fields name.
std::set<std::string> PadObjects(const char* type) {
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    const engine::ComponentType* kit = engine::ComponentRegistry::Global().Find(type);
    std::set<std::string> pads;
    if (!kit) return pads;
    for (const auto& field : kit->fields)
        if (field.kind == engine::FieldKind::Object) pads.insert(field.name);
    return pads;
}

KitInstrument Instrument(const Kit& kit) {
    return KitInstrument(kit.controls, kit.set, [](std::size_t, KitInstrument::Action, int) {});
}

// Each kit's keys: the written table, laid out as the pads are on screen.
TEST(KitControlsTest, EveryPadHasItsOwnKeyAndNoKeyWithAJobIsTaken) {
    const std::map<std::string, std::map<std::string, std::string>> expected = {
        {"Rockset",
         {{"Q", "splash"},
          {"3", "crash1"},
          {"7", "crash2"},
          {"0", "china"},
          {"T", "tom1"},
          {"O", "ride"},
          {"A", "hihat"},
          {"D", "snare1"},
          {"J", "tom2"},
          {"Space", "bassdrum"},
          {"B", "bassdrum"},
          {"M", "snare2"}}},
        {"Jazzset",
         {{"Q", "splash"},
          {"3", "crash1"},
          {"6", "crash2"},
          {"8", "crash3"},
          {"0", "china"},
          {"R", "tom1"},
          {"T", "tom2"},
          {"Y", "tom3"},
          {"O", "ride"},
          {"A", "hihat"},
          {"D", "snare"},
          {"J", "tom4"},
          {"Space", "bassdrum"},
          {"B", "bassdrum"},
          {"M", "tom5"}}},
        {"Metalset",
         {{"Q", "china1"},
          {"3", "crash1"},
          {"6", "crash2"},
          {"8", "crash3"},
          {"0", "china2"},
          {"R", "tom1"},
          {"T", "tom2"},
          {"Y", "tom3"},
          {"O", "ride"},
          {"A", "hihat"},
          {"D", "snare"},
          {"K", "tom4"},
          {"Space", "bassdrum1"},
          {"V", "bassdrum1"},
          {"B", "bassdrum2"}}},
    };
    const Key jobs[] = {Key::Escape, Key::Back, Key::Enter, Key::Left, Key::Right, Key::Up, Key::Down};
    for (const Kit& kit : kKits) {
        SCOPED_TRACE(kit.type);
        const KitInstrument instrument = Instrument(kit);
        std::map<std::string, std::string> keys;
        std::set<std::string> reached;
        for (int k = 0; k <= static_cast<int>(Key::Digit9); ++k) {
            const int pad = instrument.PadForKey(static_cast<Key>(k));
            if (pad < 0) continue;
            keys[std::string(engine::KeyName(static_cast<Key>(k)))] = kit.controls[pad].pad;
            reached.insert(kit.controls[pad].pad);
        }
        EXPECT_EQ(keys, expected.at(kit.type));
        EXPECT_EQ(reached, PadObjects(kit.type)) << "every pad of the kit, and nothing else";
        for (Key job : jobs) EXPECT_EQ(instrument.PadForKey(job), -1) << engine::KeyName(job);
    }
}

TEST(KitControlsTest, GeneralMidiNotesReachTheirPadOrTheNearestTheKitHas) {
    // note: the pad in rock, jazz and metal; "" where the kit plays nothing for it.
    const struct {
        int note;
        const char* rock;
        const char* jazz;
        const char* metal;
    } cases[] = {
        {35, "bassdrum", "bassdrum", "bassdrum2"},  // the jazz and rock kits have one bass drum
        {36, "bassdrum", "bassdrum", "bassdrum1"},
        {37, "snare1", "snare", "snare"},  // side stick: the snare
        {38, "snare1", "snare", "snare"},
        {39, "snare2", "snare", "snare"},  // hand clap: the second snare, else the snare
        {40, "snare2", "snare", "snare"},
        {41, "tom2", "tom5", "tom4"},
        {43, "tom2", "tom4", "tom4"},
        {45, "tom2", "tom3", "tom3"},
        {47, "tom1", "tom3", "tom2"},
        {48, "tom1", "tom2", "tom2"},
        {50, "tom1", "tom1", "tom1"},
        {42, "hihat", "hihat", "hihat"},
        {44, "hihat", "hihat", "hihat"},  // pedal and open hi-hat: the one hi-hat
        {46, "hihat", "hihat", "hihat"},
        {49, "crash1", "crash1", "crash1"},
        {57, "crash2", "crash2", "crash2"},
        {52, "china", "china", "china1"},
        {55, "splash", "splash", "crash3"},  // the metal kit's small third crash stands in for a splash
        {51, "ride", "ride", "ride"},
        {53, "ride", "ride", "ride"},      // ride bell
        {59, "ride", "crash3", "china2"},  // a second ride: the rock ride; the jazz and metal kits' own pad
        {54, "hihat", "hihat", "hihat"},   // tambourine to the open hi-hat, then the hi-hat
        {56, "ride", "ride", "ride"},      // cowbell to the ride bell
        {60, "tom1", "tom1", "tom1"},      // bongos and congas to the toms
        {64, "tom2", "tom3", "tom3"},
        {75, "snare1", "snare", "snare"},  // claves to the side stick
        {81, "ride", "ride", "ride"},      // triangle to the ride bell
        {71, "", "", ""},                  // whistles and the cuica sound like no drum
        {78, "", "", ""},
        {34, "", "", ""},  // outside the percussion notes
        {82, "", "", ""},
        {0, "", "", ""},
        {127, "", "", ""},
        {-1, "", "", ""},
        {128, "", "", ""},
    };
    for (const auto& c : cases) {
        const char* pads[] = {c.rock, c.jazz, c.metal};
        for (int k = 0; k < 3; ++k) {
            const KitInstrument instrument = Instrument(kKits[k]);
            const int pad = instrument.PadForNote(c.note);
            EXPECT_EQ(pad < 0 ? std::string() : std::string(kKits[k].controls[pad].pad), pads[k])
                << kKits[k].type << " note " << c.note;
        }
    }
    // The table holds every percussion note once, in order, and every fallback is one of them.
    for (const GmDrumNote& n : GmDrumNotes::All()) {
        EXPECT_EQ(GmDrumNotes::Find(n.note), &n);
        if (n.fallback != 0) {
            EXPECT_NE(GmDrumNotes::Find(n.fallback), nullptr) << n.name;
        }
    }
    EXPECT_EQ(GmDrumNotes::All().size(), 47u);
}

TEST(KitControlsTest, TheVelocityCurveIsSquareLawFromSilenceToFullLevel) {
    const struct {
        int velocity;
        float gain;
    } points[] = {
        {-5, 0.0f},
        {0, 0.0f},
        {1, 1.0f / (127.0f * 127.0f)},
        {32, 1024.0f / 16129.0f},
        {64, 4096.0f / 16129.0f},
        {100, 10000.0f / 16129.0f},
        {127, 1.0f},
        {200, 1.0f},
    };
    for (const auto& p : points) EXPECT_NEAR(VelocityGain(p.velocity), p.gain, 1e-6f) << p.velocity;
    EXPECT_EQ(VelocityGain(127), 1.0f) << "exactly today's full level";
    // 40·log10(v/127) dB, and never louder for a softer strike.
    for (int v = 1; v <= 127; ++v) {
        EXPECT_NEAR(20.0 * std::log10(VelocityGain(v)), 40.0 * std::log10(v / 127.0), 1e-3) << v;
        EXPECT_GT(VelocityGain(v), VelocityGain(v - 1)) << v;
    }
    const struct {
        float pressure;
        int velocity;
    } touches[] = {{-1.0f, 127}, {0.0f, 1}, {0.5f, 64}, {1.0f, 127}, {1.5f, 127}, {NAN, 127}};
    for (const auto& t : touches) EXPECT_EQ(PressureVelocity(t.pressure), t.velocity) << t.pressure;
}

}  // namespace

namespace {

// Every pad of every kit has one note no other pad of its kit has, a percussion note, and that note
// strikes the pad again: an exported take plays back on the pads it was played on.
TEST(KitControlsTest, EveryPadHasANoteOfItsOwnThatStrikesIt) {
    for (const Kit& kit : kKits) {
        const KitInstrument instrument = Instrument(kit);
        std::set<int> notes;
        for (size_t i = 0; i < kit.controls.size(); ++i) {
            const int note = KitControls::OwnNote(kit.controls, kit.controls[i].pad);
            EXPECT_GE(note, GmDrumNotes::First) << kit.type << " " << kit.controls[i].pad;
            EXPECT_LE(note, GmDrumNotes::Last) << kit.type << " " << kit.controls[i].pad;
            EXPECT_TRUE(notes.insert(note).second)
                << kit.type << " " << kit.controls[i].pad << " shares " << note;
            EXPECT_EQ(instrument.PadForNote(note), static_cast<int>(i))
                << kit.type << " " << kit.controls[i].pad;
        }
        EXPECT_EQ(KitControls::OwnNote(kit.controls, "no such pad"), 0);
    }
}

}  // namespace
