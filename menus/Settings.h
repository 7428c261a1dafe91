// The settings panel: the lag-optimisation and reverb switches with their captions, the version line, and
// the rate, social-page, privacy and close buttons. It sets itself up each time it slides in.
#pragma once

#include <string>

#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

class GeneralAudio;

namespace engine {
class Animator;
class ReverbFilter;
class SceneObject;
}  // namespace engine

// Reads and writes Globals::LagOpt and Globals::ReverbOn and keeps no state of its own. While lag
// optimisation is on, reverb is forced off and its switch and caption are hidden. The lag switch, its
// caption and the version line are found by name among the active objects each time they are needed
// ("settingslagopt_img", "settingslagopt_text", "SettingsPanel_text"); the loader checks that the scene
// has them, and the panel is moved off screen rather than deactivated so that they stay findable.
// Main thread only.
class Settings : public engine::Component {
public:
    GeneralAudio* generalaudio = nullptr;
    engine::Sprite sp_switchon;
    engine::Sprite sp_switchoff;
    engine::ReverbFilter* audioreverbfilter = nullptr;
    engine::Animator* animator = nullptr;
    engine::SceneObject* reverbSwitch = nullptr;
    engine::SceneObject* reverbtext = nullptr;
    // The app's page on the social network, a web link; a publisher's value.
    std::string facebookPage;

    static constexpr const char* kLagOptImage = "settingslagopt_img";
    static constexpr const char* kLagOptText = "settingslagopt_text";
    static constexpr const char* kVersionText = "SettingsPanel_text";

    // Draws the switches and the version line for the current state; runs right before SlideIn.
    void SetComponents();
    void SlideIn();
    void SlideOut();
    // Inverts lag optimisation (forcing reverb off when it turns on) and stores it at once.
    void ToggleLagOpt();
    // Draws the lag switch and its caption; with lag optimisation on, also forces reverb off.
    void SetLagOpt();
    // Inverts reverb for this run (it is never stored) and enables the filter to match.
    void ToggleReverb();
    // Opens the rating page of the store this build is made for; other platforms only click.
    void RateApp();
    // Opens the app's social-network page.
    void ShowFacebook();
    // Sharing is not offered: a share button placed in a scene does nothing at all.
    void ShareApp();
    // Shows the privacy/terms panel as information (not as a request for consent), titled "Privacy",
    // with no description. It plays no click.
    void OpenPrivacy();
    void ExitSettings();

    static void Register();

private:
    void SetReverbIcon();
    void HideReverbIcon(bool hide);
    void DisableReverb();
    void Click();
};
