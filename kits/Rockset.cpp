#include "kits/Rockset.h"

#include <utility>

#include "kits/KitSlides.h"
#include "platform/anim/Animator.h"
#include "platform/runtime/LowLatencyPool.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/sceneaudio/AudioSource.h"

void Rockset::OnFirstFrame() {
    // Loaded in this order, each file into its own sample id; the ids are kept as the pool returns them.
    static constexpr std::pair<std::int32_t Rockset::*, const char*> samples[] = {
        {&Rockset::ibassdrum_clip, "Audio/Rock/rock_bass.wav"},
        {&Rockset::isnare1_clip, "Audio/Rock/rock_snare1.wav"},
        {&Rockset::isnare2_clip, "Audio/Rock/rock_snare2.wav"},
        {&Rockset::isplash_clip, "Audio/Rock/rock_splash.wav"},
        {&Rockset::icrash1_clip, "Audio/Rock/rock_crash1.wav"},
        {&Rockset::icrash2_clip, "Audio/Rock/rock_crash2.wav"},
        {&Rockset::itom1_clip, "Audio/Rock/rock_tom1.wav"},
        {&Rockset::itom2_clip, "Audio/Rock/rock_tom2.wav"},
        {&Rockset::iride_clip, "Audio/Rock/rock_ride.wav"},
        {&Rockset::ichina_clip, "Audio/Rock/rock_china.wav"},
        {&Rockset::ihihat_clip, "Audio/Rock/rock_hihat.wav"},
    };
    for (const auto& [sampleId, path] : samples) this->*sampleId = engine::LowLatencyPool::Load(path, false);
}

void Rockset::InScreen() {
    PlayKitState(*this, animator, "InScreen");
}

void Rockset::SlideIn() {
    PlayKitState(*this, animator, "SlideIn");
}

void Rockset::SlideOut() {
    PlayKitState(*this, animator, "SlideOut");
}

void Rockset::Register() {
    engine::ComponentRegistry::Global()
        .Register<Rockset>("Rockset")
        .Field("snare1", &Rockset::snare1)
        .Field("snare2", &Rockset::snare2)
        .Field("splash", &Rockset::splash)
        .Field("hihat", &Rockset::hihat)
        .Field("crash1", &Rockset::crash1)
        .Field("tom1", &Rockset::tom1)
        .Field("bassdrum", &Rockset::bassdrum)
        .Field("tom2", &Rockset::tom2)
        .Field("ride", &Rockset::ride)
        .Field("crash2", &Rockset::crash2)
        .Field("china", &Rockset::china)
        .Field("sp_bassdrum_normal", &Rockset::sp_bassdrum_normal)
        .Field("sp_bassdrum_hit", &Rockset::sp_bassdrum_hit)
        .Field("sp_snare1_normal", &Rockset::sp_snare1_normal)
        .Field("sp_snare1_hit", &Rockset::sp_snare1_hit)
        .Field("sp_splash_normal", &Rockset::sp_splash_normal)
        .Field("sp_splash_hit", &Rockset::sp_splash_hit)
        .Field("sp_hihat_normal", &Rockset::sp_hihat_normal)
        .Field("sp_hihat_hit", &Rockset::sp_hihat_hit)
        .Field("sp_crash1_normal", &Rockset::sp_crash1_normal)
        .Field("sp_crash1_hit", &Rockset::sp_crash1_hit)
        .Field("sp_tom1_normal", &Rockset::sp_tom1_normal)
        .Field("sp_tom1_hit", &Rockset::sp_tom1_hit)
        .Field("sp_tom2_normal", &Rockset::sp_tom2_normal)
        .Field("sp_tom2_hit", &Rockset::sp_tom2_hit)
        .Field("sp_ride_normal", &Rockset::sp_ride_normal)
        .Field("sp_ride_hit", &Rockset::sp_ride_hit)
        .Field("sp_crash2_normal", &Rockset::sp_crash2_normal)
        .Field("sp_crash2_hit", &Rockset::sp_crash2_hit)
        .Field("sp_china_normal", &Rockset::sp_china_normal)
        .Field("sp_china_hit", &Rockset::sp_china_hit)
        .Field("bassdrum_clip", &Rockset::bassdrum_clip)
        .Field("snare1_clip", &Rockset::snare1_clip)
        .Field("snare2_clip", &Rockset::snare2_clip)
        .Field("splash_clip", &Rockset::splash_clip)
        .Field("crash1_clip", &Rockset::crash1_clip)
        .Field("crash2_clip", &Rockset::crash2_clip)
        .Field("tom1_clip", &Rockset::tom1_clip)
        .Field("tom2_clip", &Rockset::tom2_clip)
        .Field("ride_clip", &Rockset::ride_clip)
        .Field("china_clip", &Rockset::china_clip)
        .Field("hihat_clip", &Rockset::hihat_clip)
        .Field("drumaudio", &Rockset::drumaudio)
        .Field("ibassdrum_clip", &Rockset::ibassdrum_clip)
        .Field("isnare1_clip", &Rockset::isnare1_clip)
        .Field("isnare2_clip", &Rockset::isnare2_clip)
        .Field("isplash_clip", &Rockset::isplash_clip)
        .Field("icrash1_clip", &Rockset::icrash1_clip)
        .Field("icrash2_clip", &Rockset::icrash2_clip)
        .Field("itom1_clip", &Rockset::itom1_clip)
        .Field("itom2_clip", &Rockset::itom2_clip)
        .Field("iride_clip", &Rockset::iride_clip)
        .Field("ichina_clip", &Rockset::ichina_clip)
        .Field("ihihat_clip", &Rockset::ihihat_clip)
        .Field("animator", &Rockset::animator)
        .Operation("InScreen", &Rockset::InScreen)
        .Operation("SlideIn", &Rockset::SlideIn)
        .Operation("SlideOut", &Rockset::SlideOut)
        .Operation("PlaySplash", &Rockset::PlaySplash)
        .Operation("ReleaseSplash", &Rockset::ReleaseSplash)
        .Operation("EnterSplash", &Rockset::EnterSplash)
        .Operation("ExitSplash", &Rockset::ExitSplash)
        .Operation("PlayHiHat", &Rockset::PlayHiHat)
        .Operation("ReleaseHiHat", &Rockset::ReleaseHiHat)
        .Operation("EnterHiHat", &Rockset::EnterHiHat)
        .Operation("ExitHiHat", &Rockset::ExitHiHat)
        .Operation("PlaySnare1", &Rockset::PlaySnare1)
        .Operation("ReleaseSnare1", &Rockset::ReleaseSnare1)
        .Operation("EnterSnare1", &Rockset::EnterSnare1)
        .Operation("ExitSnare1", &Rockset::ExitSnare1)
        .Operation("PlayTom1", &Rockset::PlayTom1)
        .Operation("ReleaseTom1", &Rockset::ReleaseTom1)
        .Operation("EnterTom1", &Rockset::EnterTom1)
        .Operation("ExitTom1", &Rockset::ExitTom1)
        .Operation("PlayCrash1", &Rockset::PlayCrash1)
        .Operation("ReleaseCrash1", &Rockset::ReleaseCrash1)
        .Operation("EnterCrash1", &Rockset::EnterCrash1)
        .Operation("ExitCrash1", &Rockset::ExitCrash1)
        .Operation("PlaySnare2", &Rockset::PlaySnare2)
        .Operation("ReleaseSnare2", &Rockset::ReleaseSnare2)
        .Operation("EnterSnare2", &Rockset::EnterSnare2)
        .Operation("ExitSnare2", &Rockset::ExitSnare2)
        .Operation("PlayTom2", &Rockset::PlayTom2)
        .Operation("ReleaseTom2", &Rockset::ReleaseTom2)
        .Operation("EnterTom2", &Rockset::EnterTom2)
        .Operation("ExitTom2", &Rockset::ExitTom2)
        .Operation("PlayRide", &Rockset::PlayRide)
        .Operation("ReleaseRide", &Rockset::ReleaseRide)
        .Operation("EnterRide", &Rockset::EnterRide)
        .Operation("ExitRide", &Rockset::ExitRide)
        .Operation("PlayCrash2", &Rockset::PlayCrash2)
        .Operation("ReleaseCrash2", &Rockset::ReleaseCrash2)
        .Operation("EnterCrash2", &Rockset::EnterCrash2)
        .Operation("ExitCrash2", &Rockset::ExitCrash2)
        .Operation("PlayBassDrum", &Rockset::PlayBassDrum)
        .Operation("ReleaseBassDrum", &Rockset::ReleaseBassDrum)
        .Operation("EnterBassDrum", &Rockset::EnterBassDrum)
        .Operation("ExitBassDrum", &Rockset::ExitBassDrum)
        .Operation("PlayChina", &Rockset::PlayChina)
        .Operation("ReleaseChina", &Rockset::ReleaseChina)
        .Operation("EnterChina", &Rockset::EnterChina)
        .Operation("ExitChina", &Rockset::ExitChina);
}
