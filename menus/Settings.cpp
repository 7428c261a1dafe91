/*
 * Keeps the flags in Globals, the reverb filter and the pictures on the panel in step. A toggle
 * changes its flag first, then the filter, and the pictures are drawn from the flag, so the order
 * inside these methods matters. Drawing is not free of effects: SetLagOpt also switches reverb off
 * when lag optimisation is on. Rating, the web page and the privacy panel are handed on to other
 * classes.
 */
#include "menus/Settings.h"

#include <string>

#include "apptools/platformhelper/PlatformHelper.h"
#include "apptools/privacytos/PrivacyTOS.h"
#include "core/GeneralAudio.h"
#include "core/Globals.h"
#include "core/Prefs.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"
#include "platform/sceneaudio/ReverbFilter.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace {

// The component of type T on the active object named `name`; the loader made sure it exists, so a miss
// here means the scene was changed at run time, which is logged.
template <class T>
T* Named(const Settings& panel, const char* name) {
    engine::SceneObject* o = panel.Object().OwnerScene().Find(name);
    // Null as well when the object is there but carries no T, so the callers check the pointer
    // before they draw.
    T* found = o ? o->GetComponent<T>() : nullptr;
    if (!found) engine::LogError(std::string("Settings: no active \"") + name + "\" to draw");
    return found;
}

}  // namespace

void Settings::Click() {
    if (generalaudio)
        generalaudio->PlayClick();
    else
        engine::LogError("Settings on \"" + Object().Path() + "\": no generalaudio");
}

void Settings::DisableReverb() {
    // The flag is cleared even when there is no filter, because the reverb switch is drawn from
    // the flag.
    Globals::ReverbOn = false;
    if (audioreverbfilter) audioreverbfilter->SetEnabled(false);
}

void Settings::SetComponents() {
    // Has to come before SetReverbIcon: with lag optimisation on it clears ReverbOn, which that
    // method then draws.
    SetLagOpt();
    SetReverbIcon();
    // This hides and never shows; the switch comes back through ToggleLagOpt, which passes the new
    // flag either way.
    if (Globals::LagOpt) HideReverbIcon(true);
    // If the helper gives no version, the line ends after the word Version.
    if (auto* version = Named<engine::TextLabel>(*this, kVersionText))
        version->text = "Pulvano Version " + PlatformHelper::getVersion().value_or("");
}

void Settings::SetLagOpt() {
    auto* image = Named<engine::Image>(*this, kLagOptImage);
    auto* caption = Named<engine::TextLabel>(*this, kLagOptText);
    if (Globals::LagOpt) {
        if (image) image->sprite = sp_switchon;
        if (caption) caption->text = "Audio Lag Optimization (Reverb disabled)";
        // Needed here although ToggleLagOpt does it too: SetComponents calls this method directly,
        // and the filter must follow the flag on that path as well.
        DisableReverb();
    } else {
        if (image) image->sprite = sp_switchoff;
        if (caption) caption->text = "Audio Lag Optimization";
    }
}

void Settings::ToggleLagOpt() {
    Click();
    Globals::LagOpt = !Globals::LagOpt;
    if (Globals::LagOpt) {
        DisableReverb();
        SetReverbIcon();
    }
    // Turning lag optimisation off shows the reverb switch again but leaves ReverbOn false, so
    // reverb stays off until its own switch is pressed.
    HideReverbIcon(Globals::LagOpt);
    SetLagOpt();
    // SavePrefs takes no arguments, so the flag must hold its new value before this call.
    Prefs::SavePrefs();
}

void Settings::ToggleReverb() {
    // A click while reverb is on mutes it for half a second; it comes back only if still on by then.
    Click();
    Globals::ReverbOn = !Globals::ReverbOn;
    if (audioreverbfilter) audioreverbfilter->SetEnabled(Globals::ReverbOn);
    SetReverbIcon();
}

void Settings::SetReverbIcon() {
    // Reached through a scene field and not through Named, which looks among active objects: the
    // picture can then be set even while HideReverbIcon has the switch deactivated.
    auto* image = reverbSwitch ? reverbSwitch->GetComponent<engine::Image>() : nullptr;
    if (!image) {
        engine::LogError("Settings on \"" + Object().Path() + "\": no image on reverbSwitch");
        return;
    }
    image->sprite = Globals::ReverbOn ? sp_switchon : sp_switchoff;
}

void Settings::HideReverbIcon(bool hide) {
    if (reverbSwitch) reverbSwitch->SetActive(!hide);
    if (reverbtext) reverbtext->SetActive(!hide);
}

void Settings::RateApp() {
    Click();
    PlatformHelper::RateApp();
}

void Settings::ShowFacebook() {
    Click();
    // Checked after the click, so the button still sounds when the scene gives no page.
    if (facebookPage.empty()) {
        engine::LogError("Settings: no facebookPage in the scene");
        return;
    }
    if (!Context().Host().OpenUrl(facebookPage))
        engine::LogError("Settings: the social-network page was not opened");
}

void Settings::ShareApp() {}

void Settings::OpenPrivacy() {
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
}

void Settings::ExitSettings() {
    Click();
    SlideOut();
}

void Settings::SlideIn() {
    // Plays the animation and draws nothing: without SetComponents before it, the panel would show
    // the state it was last drawn with.
    if (animator) animator->Play("SlideIn");
}

void Settings::SlideOut() {
    if (animator) animator->Play("SlideOut");
}

void Settings::Register() {
    // The names required here are the constants Named is called with, so the loader's check and
    // the lookups stay together. A new lookup by name needs its own entry.
    engine::ComponentRegistry::Global()
        .Register<Settings>("Settings")
        .Field("generalaudio", &Settings::generalaudio)
        .Field("sp_switchon", &Settings::sp_switchon)
        .Field("sp_switchoff", &Settings::sp_switchoff)
        .Field("audioreverbfilter", &Settings::audioreverbfilter)
        .Field("animator", &Settings::animator)
        .Field("reverbSwitch", &Settings::reverbSwitch)
        .Field("reverbtext", &Settings::reverbtext)
        .Field("facebookPage", &Settings::facebookPage)
        .NeedsObjectNamed<engine::Image>(kLagOptImage, "Image")
        .NeedsObjectNamed<engine::TextLabel>(kLagOptText, "TextLabel")
        .NeedsObjectNamed<engine::TextLabel>(kVersionText, "TextLabel")
        .Operation("SetComponents", &Settings::SetComponents)
        .Operation("SlideIn", &Settings::SlideIn)
        .Operation("SlideOut", &Settings::SlideOut)
        .Operation("ToggleLagOpt", &Settings::ToggleLagOpt)
        .Operation("SetLagOpt", &Settings::SetLagOpt)
        .Operation("ToggleReverb", &Settings::ToggleReverb)
        .Operation("RateApp", &Settings::RateApp)
        .Operation("ShowFacebook", &Settings::ShowFacebook)
        .Operation("ShareApp", &Settings::ShareApp)
        .Operation("OpenPrivacy", &Settings::OpenPrivacy)
        .Operation("ExitSettings", &Settings::ExitSettings);
}
