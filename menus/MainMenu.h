// The main menu panel: one icon button per kit with the shown kit marked, the settings button and a close
// button. Choosing another kit clicks, slides the kits, saves the choice and slides the menu out.
#pragma once

#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

class Rockset;
class Jazzset;
class Metalset;
class GeneralAudio;
class Settings;

namespace engine {
class Animator;
class Image;
}  // namespace engine

// The kit shown is Globals::drumset; the menu keeps no copy of it. Main thread only.
class MainMenu : public engine::Component {
public:
    Rockset* rockset = nullptr;
    Jazzset* jazzset = nullptr;
    Metalset* metalset = nullptr;
    engine::Image* rockset_icon = nullptr;
    engine::Image* jazzset_icon = nullptr;
    engine::Image* metalset_icon = nullptr;
    GeneralAudio* generalaudio = nullptr;
    Settings* settings = nullptr;
    engine::Sprite sp_rockset, sp_rockset_sel;
    engine::Sprite sp_jazzset, sp_jazzset_sel;
    engine::Sprite sp_metalset, sp_metalset_sel;
    engine::Animator* animator = nullptr;

    // Choosing the kit already shown does nothing at all: no click, no slide, no save.
    void RockSetSel();
    void JazzSetSel();
    void MetalSetSel();
    // Clicks, sets the settings panel up and slides it in over the menu, which stays where it is.
    void SettingsSel();
    // Clicks and slides the menu out.
    void ExitMenu();
    // Clicks only; the menu does not move.
    void ExitMainMenu();
    // Marks the shown kit's icon, then slides the menu in (the menu button's press).
    void SetComponents();
    // Every icon shows its normal sprite except the shown kit's, which shows its selected one.
    void SetDrumSetIcons();

    static void Register();

private:
    void Choose(int kit);
    // Slides the two other kits out and the chosen one in, saves the settings and marks the icons.
    void SetDrumSet();
    void SlideIn();
    void SlideOut();
    void Click();
};
