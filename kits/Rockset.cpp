#include "kits/Rockset.h"

namespace {

// The pads in the order their samples load: object, sprite pair, clip, sample id, sample file, and the
// handlers for pointer down, up, enter and exit.
// Both snares show the first snare's sprite pair; each plays its own clip and sample.
const PadEntry kPads[] = {
    {"bassdrum", "bassdrum", "bassdrum_clip", "ibassdrum_clip", "Audio/Rock/rock_bass.wav", "PlayBassDrum",
     "ReleaseBassDrum", "EnterBassDrum", "ExitBassDrum"},
    {"snare1", "snare1", "snare1_clip", "isnare1_clip", "Audio/Rock/rock_snare1.wav", "PlaySnare1",
     "ReleaseSnare1", "EnterSnare1", "ExitSnare1"},
    {"snare2", "snare1", "snare2_clip", "isnare2_clip", "Audio/Rock/rock_snare2.wav", "PlaySnare2",
     "ReleaseSnare2", "EnterSnare2", "ExitSnare2"},
    {"splash", "splash", "splash_clip", "isplash_clip", "Audio/Rock/rock_splash.wav", "PlaySplash",
     "ReleaseSplash", "EnterSplash", "ExitSplash"},
    {"crash1", "crash1", "crash1_clip", "icrash1_clip", "Audio/Rock/rock_crash1.wav", "PlayCrash1",
     "ReleaseCrash1", "EnterCrash1", "ExitCrash1"},
    {"crash2", "crash2", "crash2_clip", "icrash2_clip", "Audio/Rock/rock_crash2.wav", "PlayCrash2",
     "ReleaseCrash2", "EnterCrash2", "ExitCrash2"},
    {"tom1", "tom1", "tom1_clip", "itom1_clip", "Audio/Rock/rock_tom1.wav", "PlayTom1", "ReleaseTom1",
     "EnterTom1", "ExitTom1"},
    {"tom2", "tom2", "tom2_clip", "itom2_clip", "Audio/Rock/rock_tom2.wav", "PlayTom2", "ReleaseTom2",
     "EnterTom2", "ExitTom2"},
    {"ride", "ride", "ride_clip", "iride_clip", "Audio/Rock/rock_ride.wav", "PlayRide", "ReleaseRide",
     "EnterRide", "ExitRide"},
    {"china", "china", "china_clip", "ichina_clip", "Audio/Rock/rock_china.wav", "PlayChina", "ReleaseChina",
     "EnterChina", "ExitChina"},
    {"hihat", "hihat", "hihat_clip", "ihihat_clip", "Audio/Rock/rock_hihat.wav", "PlayHiHat", "ReleaseHiHat",
     "EnterHiHat", "ExitHiHat"},
};

}  // namespace

Rockset::Rockset() : DrumKit(kPads, KitControls::Rock(), Globals::DrumSet::ROCK) {}

void Rockset::Register() {
    RegisterKit<Rockset>("Rockset", kPads);
}
