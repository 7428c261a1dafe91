#include "kits/Jazzset.h"

#include <utility>

#include "kits/KitSlides.h"
#include "platform/anim/Animator.h"
#include "platform/runtime/LowLatencyPool.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/sceneaudio/AudioSource.h"

void Jazzset::OnFirstFrame() {
    // Loaded in this order, each file into its own sample id; the ids are kept as the pool returns them.
    static constexpr std::pair<std::int32_t Jazzset::*, const char*> samples[] = {
        {&Jazzset::ibassdrum_clip, "Audio/Jazz/jazz_bassdrum.wav"},
        {&Jazzset::ichina_clip, "Audio/Jazz/jazz_china.wav"},
        {&Jazzset::icrash1_clip, "Audio/Jazz/jazz_crash1.wav"},
        {&Jazzset::icrash2_clip, "Audio/Jazz/jazz_crash2.wav"},
        {&Jazzset::icrash3_clip, "Audio/Jazz/jazz_crash3.wav"},
        {&Jazzset::ihihat_clip, "Audio/Jazz/jazz_hihat.wav"},
        {&Jazzset::iride_clip, "Audio/Jazz/jazz_ride.wav"},
        {&Jazzset::isnare_clip, "Audio/Jazz/jazz_snare.wav"},
        {&Jazzset::isplash_clip, "Audio/Jazz/jazz_splash.wav"},
        {&Jazzset::itom1_clip, "Audio/Jazz/jazz_tom1.wav"},
        {&Jazzset::itom2_clip, "Audio/Jazz/jazz_tom2.wav"},
        {&Jazzset::itom3_clip, "Audio/Jazz/jazz_tom3.wav"},
        {&Jazzset::itom4_clip, "Audio/Jazz/jazz_tom4.wav"},
        {&Jazzset::itom5_clip, "Audio/Jazz/jazz_tom5.wav"},
    };
    for (const auto& [sampleId, path] : samples) this->*sampleId = engine::LowLatencyPool::Load(path, false);
}

void Jazzset::InScreen() {
    PlayKitState(*this, animator, "InScreen");
}

void Jazzset::SlideIn() {
    PlayKitState(*this, animator, "SlideIn");
}

void Jazzset::SlideOut() {
    PlayKitState(*this, animator, "SlideOut");
}

void Jazzset::Register() {
    engine::ComponentRegistry::Global()
        .Register<Jazzset>("Jazzset")
        .Field("bassdrum", &Jazzset::bassdrum)
        .Field("china", &Jazzset::china)
        .Field("crash1", &Jazzset::crash1)
        .Field("crash2", &Jazzset::crash2)
        .Field("crash3", &Jazzset::crash3)
        .Field("hihat", &Jazzset::hihat)
        .Field("ride", &Jazzset::ride)
        .Field("snare", &Jazzset::snare)
        .Field("splash", &Jazzset::splash)
        .Field("tom1", &Jazzset::tom1)
        .Field("tom2", &Jazzset::tom2)
        .Field("tom3", &Jazzset::tom3)
        .Field("tom4", &Jazzset::tom4)
        .Field("tom5", &Jazzset::tom5)
        .Field("sp_bassdrum_normal", &Jazzset::sp_bassdrum_normal)
        .Field("sp_bassdrum_hit", &Jazzset::sp_bassdrum_hit)
        .Field("sp_china_normal", &Jazzset::sp_china_normal)
        .Field("sp_china_hit", &Jazzset::sp_china_hit)
        .Field("sp_crash1_normal", &Jazzset::sp_crash1_normal)
        .Field("sp_crash1_hit", &Jazzset::sp_crash1_hit)
        .Field("sp_crash2_normal", &Jazzset::sp_crash2_normal)
        .Field("sp_crash2_hit", &Jazzset::sp_crash2_hit)
        .Field("sp_crash3_normal", &Jazzset::sp_crash3_normal)
        .Field("sp_crash3_hit", &Jazzset::sp_crash3_hit)
        .Field("sp_hihat_normal", &Jazzset::sp_hihat_normal)
        .Field("sp_hihat_hit", &Jazzset::sp_hihat_hit)
        .Field("sp_ride_normal", &Jazzset::sp_ride_normal)
        .Field("sp_ride_hit", &Jazzset::sp_ride_hit)
        .Field("sp_splash_normal", &Jazzset::sp_splash_normal)
        .Field("sp_splash_hit", &Jazzset::sp_splash_hit)
        .Field("sp_snare_normal", &Jazzset::sp_snare_normal)
        .Field("sp_snare_hit", &Jazzset::sp_snare_hit)
        .Field("sp_tom1_normal", &Jazzset::sp_tom1_normal)
        .Field("sp_tom1_hit", &Jazzset::sp_tom1_hit)
        .Field("sp_tom2_normal", &Jazzset::sp_tom2_normal)
        .Field("sp_tom2_hit", &Jazzset::sp_tom2_hit)
        .Field("sp_tom3_normal", &Jazzset::sp_tom3_normal)
        .Field("sp_tom3_hit", &Jazzset::sp_tom3_hit)
        .Field("sp_tom4_normal", &Jazzset::sp_tom4_normal)
        .Field("sp_tom4_hit", &Jazzset::sp_tom4_hit)
        .Field("sp_tom5_normal", &Jazzset::sp_tom5_normal)
        .Field("sp_tom5_hit", &Jazzset::sp_tom5_hit)
        .Field("drumaudio", &Jazzset::drumaudio)
        .Field("bassdrum_clip", &Jazzset::bassdrum_clip)
        .Field("china_clip", &Jazzset::china_clip)
        .Field("crash1_clip", &Jazzset::crash1_clip)
        .Field("crash2_clip", &Jazzset::crash2_clip)
        .Field("crash3_clip", &Jazzset::crash3_clip)
        .Field("hihat_clip", &Jazzset::hihat_clip)
        .Field("ride_clip", &Jazzset::ride_clip)
        .Field("snare_clip", &Jazzset::snare_clip)
        .Field("splash_clip", &Jazzset::splash_clip)
        .Field("tom1_clip", &Jazzset::tom1_clip)
        .Field("tom2_clip", &Jazzset::tom2_clip)
        .Field("tom3_clip", &Jazzset::tom3_clip)
        .Field("tom4_clip", &Jazzset::tom4_clip)
        .Field("tom5_clip", &Jazzset::tom5_clip)
        .Field("ibassdrum_clip", &Jazzset::ibassdrum_clip)
        .Field("ichina_clip", &Jazzset::ichina_clip)
        .Field("icrash1_clip", &Jazzset::icrash1_clip)
        .Field("icrash2_clip", &Jazzset::icrash2_clip)
        .Field("icrash3_clip", &Jazzset::icrash3_clip)
        .Field("ihihat_clip", &Jazzset::ihihat_clip)
        .Field("iride_clip", &Jazzset::iride_clip)
        .Field("isnare_clip", &Jazzset::isnare_clip)
        .Field("isplash_clip", &Jazzset::isplash_clip)
        .Field("itom1_clip", &Jazzset::itom1_clip)
        .Field("itom2_clip", &Jazzset::itom2_clip)
        .Field("itom3_clip", &Jazzset::itom3_clip)
        .Field("itom4_clip", &Jazzset::itom4_clip)
        .Field("itom5_clip", &Jazzset::itom5_clip)
        .Field("animator", &Jazzset::animator)
        .Operation("InScreen", &Jazzset::InScreen)
        .Operation("SlideIn", &Jazzset::SlideIn)
        .Operation("SlideOut", &Jazzset::SlideOut)
        .Operation("PlayCrash1", &Jazzset::PlayCrash1)
        .Operation("ReleaseCrash1", &Jazzset::ReleaseCrash1)
        .Operation("EnterCrash1", &Jazzset::EnterCrash1)
        .Operation("ExitCrash1", &Jazzset::ExitCrash1)
        .Operation("PlayCrash2", &Jazzset::PlayCrash2)
        .Operation("ReleaseCrash2", &Jazzset::ReleaseCrash2)
        .Operation("EnterCrash2", &Jazzset::EnterCrash2)
        .Operation("ExitCrash2", &Jazzset::ExitCrash2)
        .Operation("PlayTom1", &Jazzset::PlayTom1)
        .Operation("ReleaseTom1", &Jazzset::ReleaseTom1)
        .Operation("EnterTom1", &Jazzset::EnterTom1)
        .Operation("ExitTom1", &Jazzset::ExitTom1)
        .Operation("PlayHiHat", &Jazzset::PlayHiHat)
        .Operation("ReleaseHiHat", &Jazzset::ReleaseHiHat)
        .Operation("EnterHiHat", &Jazzset::EnterHiHat)
        .Operation("ExitHiHat", &Jazzset::ExitHiHat)
        .Operation("PlayRide", &Jazzset::PlayRide)
        .Operation("ReleaseRide", &Jazzset::ReleaseRide)
        .Operation("EnterRide", &Jazzset::EnterRide)
        .Operation("ExitRide", &Jazzset::ExitRide)
        .Operation("PlayTom2", &Jazzset::PlayTom2)
        .Operation("ReleaseTom2", &Jazzset::ReleaseTom2)
        .Operation("EnterTom2", &Jazzset::EnterTom2)
        .Operation("ExitTom2", &Jazzset::ExitTom2)
        .Operation("PlaySnare", &Jazzset::PlaySnare)
        .Operation("ReleaseSnare", &Jazzset::ReleaseSnare)
        .Operation("EnterSnare", &Jazzset::EnterSnare)
        .Operation("ExitSnare", &Jazzset::ExitSnare)
        .Operation("PlayTom3", &Jazzset::PlayTom3)
        .Operation("ReleaseTom3", &Jazzset::ReleaseTom3)
        .Operation("EnterTom3", &Jazzset::EnterTom3)
        .Operation("ExitTom3", &Jazzset::ExitTom3)
        .Operation("PlayTom4", &Jazzset::PlayTom4)
        .Operation("ReleaseTom4", &Jazzset::ReleaseTom4)
        .Operation("EnterTom4", &Jazzset::EnterTom4)
        .Operation("ExitTom4", &Jazzset::ExitTom4)
        .Operation("PlayTom5", &Jazzset::PlayTom5)
        .Operation("ReleaseTom5", &Jazzset::ReleaseTom5)
        .Operation("EnterTom5", &Jazzset::EnterTom5)
        .Operation("ExitTom5", &Jazzset::ExitTom5)
        .Operation("PlayChina", &Jazzset::PlayChina)
        .Operation("ReleaseChina", &Jazzset::ReleaseChina)
        .Operation("EnterChina", &Jazzset::EnterChina)
        .Operation("ExitChina", &Jazzset::ExitChina)
        .Operation("PlayCrash3", &Jazzset::PlayCrash3)
        .Operation("ReleaseCrash3", &Jazzset::ReleaseCrash3)
        .Operation("EnterCrash3", &Jazzset::EnterCrash3)
        .Operation("ExitCrash3", &Jazzset::ExitCrash3)
        .Operation("PlayBassDrum", &Jazzset::PlayBassDrum)
        .Operation("ReleaseBassDrum", &Jazzset::ReleaseBassDrum)
        .Operation("EnterBassDrum", &Jazzset::EnterBassDrum)
        .Operation("ExitBassDrum", &Jazzset::ExitBassDrum)
        .Operation("PlaySplash", &Jazzset::PlaySplash)
        .Operation("ReleaseSplash", &Jazzset::ReleaseSplash)
        .Operation("EnterSplash", &Jazzset::EnterSplash)
        .Operation("ExitSplash", &Jazzset::ExitSplash);
}
