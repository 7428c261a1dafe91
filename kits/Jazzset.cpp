/*
 * Ties the jazz table to the shared kit code, which supplies all behaviour. A row's position is
 * the pad's identity: the constructor sizes the pad state from the table and registration binds
 * fields and handlers by the same index, so both must be given the same table. The names in the
 * first column must also match those in the jazz controls, or a key or note finds no pad.
 */
#include "kits/Jazzset.h"

namespace {

// The pads in the order their samples load: object, sprite pair, clip, sample id, sample file, and the
// handlers for pointer down, up, enter and exit.
const PadEntry kPads[] = {
    {"bassdrum", "bassdrum", "bassdrum_clip", "ibassdrum_clip", "Audio/Jazz/jazz_bassdrum.wav",
     "PlayBassDrum", "ReleaseBassDrum", "EnterBassDrum", "ExitBassDrum"},
    {"china", "china", "china_clip", "ichina_clip", "Audio/Jazz/jazz_china.wav", "PlayChina", "ReleaseChina",
     "EnterChina", "ExitChina"},
    {"crash1", "crash1", "crash1_clip", "icrash1_clip", "Audio/Jazz/jazz_crash1.wav", "PlayCrash1",
     "ReleaseCrash1", "EnterCrash1", "ExitCrash1"},
    {"crash2", "crash2", "crash2_clip", "icrash2_clip", "Audio/Jazz/jazz_crash2.wav", "PlayCrash2",
     "ReleaseCrash2", "EnterCrash2", "ExitCrash2"},
    {"crash3", "crash3", "crash3_clip", "icrash3_clip", "Audio/Jazz/jazz_crash3.wav", "PlayCrash3",
     "ReleaseCrash3", "EnterCrash3", "ExitCrash3"},
    {"hihat", "hihat", "hihat_clip", "ihihat_clip", "Audio/Jazz/jazz_hihat.wav", "PlayHiHat", "ReleaseHiHat",
     "EnterHiHat", "ExitHiHat"},
    {"ride", "ride", "ride_clip", "iride_clip", "Audio/Jazz/jazz_ride.wav", "PlayRide", "ReleaseRide",
     "EnterRide", "ExitRide"},
    {"snare", "snare", "snare_clip", "isnare_clip", "Audio/Jazz/jazz_snare.wav", "PlaySnare", "ReleaseSnare",
     "EnterSnare", "ExitSnare"},
    {"splash", "splash", "splash_clip", "isplash_clip", "Audio/Jazz/jazz_splash.wav", "PlaySplash",
     "ReleaseSplash", "EnterSplash", "ExitSplash"},
    {"tom1", "tom1", "tom1_clip", "itom1_clip", "Audio/Jazz/jazz_tom1.wav", "PlayTom1", "ReleaseTom1",
     "EnterTom1", "ExitTom1"},
    {"tom2", "tom2", "tom2_clip", "itom2_clip", "Audio/Jazz/jazz_tom2.wav", "PlayTom2", "ReleaseTom2",
     "EnterTom2", "ExitTom2"},
    {"tom3", "tom3", "tom3_clip", "itom3_clip", "Audio/Jazz/jazz_tom3.wav", "PlayTom3", "ReleaseTom3",
     "EnterTom3", "ExitTom3"},
    {"tom4", "tom4", "tom4_clip", "itom4_clip", "Audio/Jazz/jazz_tom4.wav", "PlayTom4", "ReleaseTom4",
     "EnterTom4", "ExitTom4"},
    {"tom5", "tom5", "tom5_clip", "itom5_clip", "Audio/Jazz/jazz_tom5.wav", "PlayTom5", "ReleaseTom5",
     "EnterTom5", "ExitTom5"},
};

}  // namespace

// The base keeps a view of the table, not a copy, which holds because kPads has static storage.
// Row order is free to differ from the controls: "tom4" is control 11 but pad 12.
Jazzset::Jazzset() : DrumKit(kPads, KitControls::Jazz(), Globals::DrumSet::JAZZ) {}

void Jazzset::Register() {
    // Each accessor captures its row number, so row 8 binds the object field "splash" to pads[8]
    // and makes "PlaySplash" call Pad(8).Play().
    RegisterKit<Jazzset>("Jazzset", kPads);
}
