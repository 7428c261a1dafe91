#include "kits/Metalset.h"

#include <utility>

#include "kits/KitSlides.h"
#include "platform/anim/Animator.h"
#include "platform/runtime/LowLatencyPool.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/sceneaudio/AudioSource.h"

void Metalset::OnFirstFrame() {
    // Loaded in this order, each file into its own sample id; the ids are kept as the pool returns them.
    static constexpr std::pair<std::int32_t Metalset::*, const char*> samples[] = {
        {&Metalset::ibassdrum1_clip, "Audio/Metal/metal_bassdrum1.wav"},
        {&Metalset::ibassdrum2_clip, "Audio/Metal/metal_bassdrum2.wav"},
        {&Metalset::itom1_clip, "Audio/Metal/metal_tom1.wav"},
        {&Metalset::itom2_clip, "Audio/Metal/metal_tom2.wav"},
        {&Metalset::itom3_clip, "Audio/Metal/metal_tom3.wav"},
        {&Metalset::itom4_clip, "Audio/Metal/metal_tom4.wav"},
        {&Metalset::isnare_clip, "Audio/Metal/metal_snare.wav"},
        {&Metalset::icrash1_clip, "Audio/Metal/metal_crash1.wav"},
        {&Metalset::icrash2_clip, "Audio/Metal/metal_crash2.wav"},
        {&Metalset::icrash3_clip, "Audio/Metal/metal_crash3.wav"},
        {&Metalset::ichina1_clip, "Audio/Metal/metal_china1.wav"},
        {&Metalset::ichina2_clip, "Audio/Metal/metal_china2.wav"},
        {&Metalset::iride_clip, "Audio/Metal/metal_ride.wav"},
        {&Metalset::ihihat_clip, "Audio/Metal/metal_hihat.wav"},
    };
    for (const auto& [sampleId, path] : samples) this->*sampleId = engine::LowLatencyPool::Load(path, false);
}

void Metalset::InScreen() {
    PlayKitState(*this, animator, "InScreen");
}

void Metalset::SlideIn() {
    PlayKitState(*this, animator, "SlideIn");
}

void Metalset::SlideOut() {
    PlayKitState(*this, animator, "SlideOut");
}

void Metalset::Register() {
    engine::ComponentRegistry::Global()
        .Register<Metalset>("Metalset")
        .Field("bassdrum1", &Metalset::bassdrum1)
        .Field("bassdrum2", &Metalset::bassdrum2)
        .Field("china1", &Metalset::china1)
        .Field("china2", &Metalset::china2)
        .Field("crash1", &Metalset::crash1)
        .Field("crash2", &Metalset::crash2)
        .Field("crash3", &Metalset::crash3)
        .Field("hihat", &Metalset::hihat)
        .Field("ride", &Metalset::ride)
        .Field("snare", &Metalset::snare)
        .Field("tom1", &Metalset::tom1)
        .Field("tom2", &Metalset::tom2)
        .Field("tom3", &Metalset::tom3)
        .Field("tom4", &Metalset::tom4)
        .Field("sp_bassdrum1_normal", &Metalset::sp_bassdrum1_normal)
        .Field("sp_bassdrum1_hit", &Metalset::sp_bassdrum1_hit)
        .Field("sp_bassdrum2_normal", &Metalset::sp_bassdrum2_normal)
        .Field("sp_bassdrum2_hit", &Metalset::sp_bassdrum2_hit)
        .Field("sp_metaltom1_normal", &Metalset::sp_metaltom1_normal)
        .Field("sp_metaltom1_hit", &Metalset::sp_metaltom1_hit)
        .Field("sp_metaltom2_normal", &Metalset::sp_metaltom2_normal)
        .Field("sp_metaltom2_hit", &Metalset::sp_metaltom2_hit)
        .Field("sp_metaltom3_normal", &Metalset::sp_metaltom3_normal)
        .Field("sp_metaltom3_hit", &Metalset::sp_metaltom3_hit)
        .Field("sp_metaltom4_normal", &Metalset::sp_metaltom4_normal)
        .Field("sp_metaltom4_hit", &Metalset::sp_metaltom4_hit)
        .Field("sp_metalsnare_normal", &Metalset::sp_metalsnare_normal)
        .Field("sp_metalsnare_hit", &Metalset::sp_metalsnare_hit)
        .Field("sp_metalcrash1_normal", &Metalset::sp_metalcrash1_normal)
        .Field("sp_metalcrash1_hit", &Metalset::sp_metalcrash1_hit)
        .Field("sp_metalcrash2_normal", &Metalset::sp_metalcrash2_normal)
        .Field("sp_metalcrash2_hit", &Metalset::sp_metalcrash2_hit)
        .Field("sp_metalcrash3_normal", &Metalset::sp_metalcrash3_normal)
        .Field("sp_metalcrash3_hit", &Metalset::sp_metalcrash3_hit)
        .Field("sp_metalchina1_normal", &Metalset::sp_metalchina1_normal)
        .Field("sp_metalchina1_hit", &Metalset::sp_metalchina1_hit)
        .Field("sp_metalchina2_normal", &Metalset::sp_metalchina2_normal)
        .Field("sp_metalchina2_hit", &Metalset::sp_metalchina2_hit)
        .Field("sp_metalride_normal", &Metalset::sp_metalride_normal)
        .Field("sp_metalride_hit", &Metalset::sp_metalride_hit)
        .Field("sp_metalhihat_normal", &Metalset::sp_metalhihat_normal)
        .Field("sp_metalhihat_hit", &Metalset::sp_metalhihat_hit)
        .Field("drumaudio", &Metalset::drumaudio)
        .Field("bassdrum1_clip", &Metalset::bassdrum1_clip)
        .Field("bassdrum2_clip", &Metalset::bassdrum2_clip)
        .Field("metaltom1_clip", &Metalset::metaltom1_clip)
        .Field("metaltom2_clip", &Metalset::metaltom2_clip)
        .Field("metaltom3_clip", &Metalset::metaltom3_clip)
        .Field("metaltom4_clip", &Metalset::metaltom4_clip)
        .Field("metalsnare_clip", &Metalset::metalsnare_clip)
        .Field("metalcrash1_clip", &Metalset::metalcrash1_clip)
        .Field("metalcrash2_clip", &Metalset::metalcrash2_clip)
        .Field("metalcrash3_clip", &Metalset::metalcrash3_clip)
        .Field("metalchina1_clip", &Metalset::metalchina1_clip)
        .Field("metalchina2_clip", &Metalset::metalchina2_clip)
        .Field("metalride_clip", &Metalset::metalride_clip)
        .Field("metalhihat_clip", &Metalset::metalhihat_clip)
        .Field("ibassdrum1_clip", &Metalset::ibassdrum1_clip)
        .Field("ibassdrum2_clip", &Metalset::ibassdrum2_clip)
        .Field("itom1_clip", &Metalset::itom1_clip)
        .Field("itom2_clip", &Metalset::itom2_clip)
        .Field("itom3_clip", &Metalset::itom3_clip)
        .Field("itom4_clip", &Metalset::itom4_clip)
        .Field("isnare_clip", &Metalset::isnare_clip)
        .Field("icrash1_clip", &Metalset::icrash1_clip)
        .Field("icrash2_clip", &Metalset::icrash2_clip)
        .Field("icrash3_clip", &Metalset::icrash3_clip)
        .Field("ichina1_clip", &Metalset::ichina1_clip)
        .Field("ichina2_clip", &Metalset::ichina2_clip)
        .Field("iride_clip", &Metalset::iride_clip)
        .Field("ihihat_clip", &Metalset::ihihat_clip)
        .Field("animator", &Metalset::animator)
        .Operation("InScreen", &Metalset::InScreen)
        .Operation("SlideIn", &Metalset::SlideIn)
        .Operation("SlideOut", &Metalset::SlideOut)
        .Operation("PlayTom1", &Metalset::PlayTom1)
        .Operation("ReleaseTom1", &Metalset::ReleaseTom1)
        .Operation("EnterTom1", &Metalset::EnterTom1)
        .Operation("ExitTom1", &Metalset::ExitTom1)
        .Operation("PlayTom2", &Metalset::PlayTom2)
        .Operation("ReleaseTom2", &Metalset::ReleaseTom2)
        .Operation("EnterTom2", &Metalset::EnterTom2)
        .Operation("ExitTom2", &Metalset::ExitTom2)
        .Operation("PlayTom3", &Metalset::PlayTom3)
        .Operation("ReleaseTom3", &Metalset::ReleaseTom3)
        .Operation("EnterTom3", &Metalset::EnterTom3)
        .Operation("ExitTom3", &Metalset::ExitTom3)
        .Operation("PlayTom4", &Metalset::PlayTom4)
        .Operation("ReleaseTom4", &Metalset::ReleaseTom4)
        .Operation("EnterTom4", &Metalset::EnterTom4)
        .Operation("ExitTom4", &Metalset::ExitTom4)
        .Operation("PlaySnare", &Metalset::PlaySnare)
        .Operation("ReleaseSnare", &Metalset::ReleaseSnare)
        .Operation("EnterSnare", &Metalset::EnterSnare)
        .Operation("ExitSnare", &Metalset::ExitSnare)
        .Operation("PlayHihat", &Metalset::PlayHihat)
        .Operation("ReleaseHihat", &Metalset::ReleaseHihat)
        .Operation("EnterHihat", &Metalset::EnterHihat)
        .Operation("ExitHihat", &Metalset::ExitHihat)
        .Operation("PlayCrash1", &Metalset::PlayCrash1)
        .Operation("ReleaseCrash1", &Metalset::ReleaseCrash1)
        .Operation("EnterCrash1", &Metalset::EnterCrash1)
        .Operation("ExitCrash1", &Metalset::ExitCrash1)
        .Operation("PlayCrash2", &Metalset::PlayCrash2)
        .Operation("ReleaseCrash2", &Metalset::ReleaseCrash2)
        .Operation("EnterCrash2", &Metalset::EnterCrash2)
        .Operation("ExitCrash2", &Metalset::ExitCrash2)
        .Operation("PlayBasdrum1", &Metalset::PlayBasdrum1)
        .Operation("ReleaseBassdrum1", &Metalset::ReleaseBassdrum1)
        .Operation("EnterBassdrum1", &Metalset::EnterBassdrum1)
        .Operation("ExitBassdrum1", &Metalset::ExitBassdrum1)
        .Operation("PlayBasdrum2", &Metalset::PlayBasdrum2)
        .Operation("ReleaseBassdrum2", &Metalset::ReleaseBassdrum2)
        .Operation("EnterBassdrum2", &Metalset::EnterBassdrum2)
        .Operation("ExitBassdrum2", &Metalset::ExitBassdrum2)
        .Operation("PlayCrash3", &Metalset::PlayCrash3)
        .Operation("ReleaseCrash3", &Metalset::ReleaseCrash3)
        .Operation("EnterCrash3", &Metalset::EnterCrash3)
        .Operation("ExitCrash3", &Metalset::ExitCrash3)
        .Operation("PlayRide", &Metalset::PlayRide)
        .Operation("ReleaseRide", &Metalset::ReleaseRide)
        .Operation("EnterRide", &Metalset::EnterRide)
        .Operation("ExitRide", &Metalset::ExitRide)
        .Operation("PlayChina1", &Metalset::PlayChina1)
        .Operation("ReleaseChina1", &Metalset::ReleaseChina1)
        .Operation("EnterChina1", &Metalset::EnterChina1)
        .Operation("ExitChina1", &Metalset::ExitChina1)
        .Operation("PlayChina2", &Metalset::PlayChina2)
        .Operation("ReleaseChina2", &Metalset::ReleaseChina2)
        .Operation("EnterChina2", &Metalset::EnterChina2)
        .Operation("ExitChina2", &Metalset::ExitChina2);
}
