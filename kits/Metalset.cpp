#include "kits/Metalset.h"

namespace {

// The pads in the order their samples load: object, sprite pair, clip, sample id, sample file, and the
// handlers for pointer down, up, enter and exit.
// The sprites and clips carry "metal" before the pad's name, the sample ids do not; the bass drums' down
// handlers are spelled with one s and the hi-hat's handlers with a small h.
const PadEntry kPads[] = {
    {"bassdrum1", "bassdrum1", "bassdrum1_clip", "ibassdrum1_clip", "Audio/Metal/metal_bassdrum1.wav",
     "PlayBasdrum1", "ReleaseBassdrum1", "EnterBassdrum1", "ExitBassdrum1"},
    {"bassdrum2", "bassdrum2", "bassdrum2_clip", "ibassdrum2_clip", "Audio/Metal/metal_bassdrum2.wav",
     "PlayBasdrum2", "ReleaseBassdrum2", "EnterBassdrum2", "ExitBassdrum2"},
    {"tom1", "metaltom1", "metaltom1_clip", "itom1_clip", "Audio/Metal/metal_tom1.wav", "PlayTom1",
     "ReleaseTom1", "EnterTom1", "ExitTom1"},
    {"tom2", "metaltom2", "metaltom2_clip", "itom2_clip", "Audio/Metal/metal_tom2.wav", "PlayTom2",
     "ReleaseTom2", "EnterTom2", "ExitTom2"},
    {"tom3", "metaltom3", "metaltom3_clip", "itom3_clip", "Audio/Metal/metal_tom3.wav", "PlayTom3",
     "ReleaseTom3", "EnterTom3", "ExitTom3"},
    {"tom4", "metaltom4", "metaltom4_clip", "itom4_clip", "Audio/Metal/metal_tom4.wav", "PlayTom4",
     "ReleaseTom4", "EnterTom4", "ExitTom4"},
    {"snare", "metalsnare", "metalsnare_clip", "isnare_clip", "Audio/Metal/metal_snare.wav", "PlaySnare",
     "ReleaseSnare", "EnterSnare", "ExitSnare"},
    {"crash1", "metalcrash1", "metalcrash1_clip", "icrash1_clip", "Audio/Metal/metal_crash1.wav",
     "PlayCrash1", "ReleaseCrash1", "EnterCrash1", "ExitCrash1"},
    {"crash2", "metalcrash2", "metalcrash2_clip", "icrash2_clip", "Audio/Metal/metal_crash2.wav",
     "PlayCrash2", "ReleaseCrash2", "EnterCrash2", "ExitCrash2"},
    {"crash3", "metalcrash3", "metalcrash3_clip", "icrash3_clip", "Audio/Metal/metal_crash3.wav",
     "PlayCrash3", "ReleaseCrash3", "EnterCrash3", "ExitCrash3"},
    {"china1", "metalchina1", "metalchina1_clip", "ichina1_clip", "Audio/Metal/metal_china1.wav",
     "PlayChina1", "ReleaseChina1", "EnterChina1", "ExitChina1"},
    {"china2", "metalchina2", "metalchina2_clip", "ichina2_clip", "Audio/Metal/metal_china2.wav",
     "PlayChina2", "ReleaseChina2", "EnterChina2", "ExitChina2"},
    {"ride", "metalride", "metalride_clip", "iride_clip", "Audio/Metal/metal_ride.wav", "PlayRide",
     "ReleaseRide", "EnterRide", "ExitRide"},
    {"hihat", "metalhihat", "metalhihat_clip", "ihihat_clip", "Audio/Metal/metal_hihat.wav", "PlayHihat",
     "ReleaseHihat", "EnterHihat", "ExitHihat"},
};

}  // namespace

Metalset::Metalset() : DrumKit(kPads, KitControls::Metal(), Globals::DrumSet::METAL) {}

void Metalset::Register() {
    RegisterKit<Metalset>("Metalset", kPads);
}
