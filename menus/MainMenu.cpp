/*
 * Switches between the three kits and opens or closes the menu and the settings panel. A kit
 * button goes through Choose, which writes Globals::drumset; the later steps take the kit from
 * that global, so it has to be set before them. References are tested where they are used, so one
 * empty reference is logged and the remaining steps still run.
 */
#include "menus/MainMenu.h"

#include "core/GeneralAudio.h"
#include "core/Globals.h"
#include "core/Prefs.h"
#include "kits/Jazzset.h"
#include "kits/Metalset.h"
#include "kits/Rockset.h"
#include "menus/Settings.h"
#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"

namespace {

// A reference the scene left empty costs that step only; the log says which one.
template <class T>
bool Have(const MainMenu& menu, T* reference, const char* field) {
    if (reference) return true;
    engine::LogError("MainMenu on \"" + menu.Object().Path() + "\": no " + field);
    return false;
}

void Show(const MainMenu& menu, engine::Image* icon, const engine::Sprite& sprite, const char* field) {
    if (Have(menu, icon, field)) icon->sprite = sprite;
}

}  // namespace

void MainMenu::Click() {
    if (Have(*this, generalaudio, "generalaudio")) generalaudio->PlayClick();
}

// The header names no Globals::DrumSet, so the kit travels as an int and Choose casts it back.
void MainMenu::RockSetSel() {
    Choose(static_cast<int>(Globals::DrumSet::ROCK));
}
void MainMenu::JazzSetSel() {
    Choose(static_cast<int>(Globals::DrumSet::JAZZ));
}
void MainMenu::MetalSetSel() {
    Choose(static_cast<int>(Globals::DrumSet::METAL));
}

// With METAL shown, JazzSetSel clicks, sets drumset to JAZZ, slides rock and metal out and jazz
// in, saves, marks the jazz icon and slides the menu out.
void MainMenu::Choose(int kit) {
    auto chosen = static_cast<Globals::DrumSet>(kit);
    // This test has to come before the click and the assignment; after the assignment it would be
    // true for each choice.
    if (Globals::drumset == chosen) return;
    Click();
    Globals::drumset = chosen;
    SetDrumSet();
    SlideOut();
}

void MainMenu::SetDrumSet() {
    // Both kits not chosen slide out, including the one that was already off screen.
    switch (Globals::drumset) {
        case Globals::DrumSet::JAZZ:
            if (Have(*this, rockset, "rockset")) rockset->SlideOut();
            if (Have(*this, metalset, "metalset")) metalset->SlideOut();
            if (Have(*this, jazzset, "jazzset")) jazzset->SlideIn();
            break;
        case Globals::DrumSet::METAL:
            if (Have(*this, jazzset, "jazzset")) jazzset->SlideOut();
            if (Have(*this, rockset, "rockset")) rockset->SlideOut();
            if (Have(*this, metalset, "metalset")) metalset->SlideIn();
            break;
        case Globals::DrumSet::ROCK:
            if (Have(*this, jazzset, "jazzset")) jazzset->SlideOut();
            if (Have(*this, metalset, "metalset")) metalset->SlideOut();
            if (Have(*this, rockset, "rockset")) rockset->SlideIn();
            break;
    }
    // SavePrefs is given no kit, so the choice must already stand in Globals::drumset here.
    Prefs::SavePrefs();
    SetDrumSetIcons();
}

// Resetting the three icons first means the previously marked kit need not be known. An empty
// reference to the shown kit's icon is logged twice, once for each pass.
void MainMenu::SetDrumSetIcons() {
    Show(*this, rockset_icon, sp_rockset, "rockset_icon");
    Show(*this, jazzset_icon, sp_jazzset, "jazzset_icon");
    Show(*this, metalset_icon, sp_metalset, "metalset_icon");
    switch (Globals::drumset) {
        case Globals::DrumSet::JAZZ:
            Show(*this, jazzset_icon, sp_jazzset_sel, "jazzset_icon");
            break;
        case Globals::DrumSet::METAL:
            Show(*this, metalset_icon, sp_metalset_sel, "metalset_icon");
            break;
        case Globals::DrumSet::ROCK:
            Show(*this, rockset_icon, sp_rockset_sel, "rockset_icon");
            break;
    }
}

void MainMenu::SettingsSel() {
    Click();
    // The click has already sounded by now, so a missing settings panel costs only the opening.
    if (!Have(*this, settings, "settings")) return;
    // Sliding in does not redraw the panel, so its switches are brought up to date first.
    settings->SetComponents();
    settings->SlideIn();
}

void MainMenu::ExitMenu() {
    Click();
    SlideOut();
}

void MainMenu::ExitMainMenu() {
    Click();
}

// The marks are worked out afresh at each opening because the menu holds no copy of the chosen
// kit.
void MainMenu::SetComponents() {
    SetDrumSetIcons();
    SlideIn();
}

// Animator::Play ignores a state that is already current, so opening a menu that is already in
// does not restart the slide.
void MainMenu::SlideIn() {
    if (Have(*this, animator, "animator")) animator->Play("SlideIn");
}

void MainMenu::SlideOut() {
    if (Have(*this, animator, "animator")) animator->Play("SlideOut");
}

// The strings are the names the registry knows these members by, so they must stay as they are
// when a C++ member is renamed.
void MainMenu::Register() {
    engine::ComponentRegistry::Global()
        .Register<MainMenu>("MainMenu")
        .Field("rockset", &MainMenu::rockset)
        .Field("jazzset", &MainMenu::jazzset)
        .Field("metalset", &MainMenu::metalset)
        .Field("rockset_icon", &MainMenu::rockset_icon)
        .Field("jazzset_icon", &MainMenu::jazzset_icon)
        .Field("metalset_icon", &MainMenu::metalset_icon)
        .Field("generalaudio", &MainMenu::generalaudio)
        .Field("settings", &MainMenu::settings)
        .Field("sp_rockset", &MainMenu::sp_rockset)
        .Field("sp_rockset_sel", &MainMenu::sp_rockset_sel)
        .Field("sp_jazzset", &MainMenu::sp_jazzset)
        .Field("sp_jazzset_sel", &MainMenu::sp_jazzset_sel)
        .Field("sp_metalset", &MainMenu::sp_metalset)
        .Field("sp_metalset_sel", &MainMenu::sp_metalset_sel)
        .Field("animator", &MainMenu::animator)
        .Operation("RockSetSel", &MainMenu::RockSetSel)
        .Operation("JazzSetSel", &MainMenu::JazzSetSel)
        .Operation("MetalSetSel", &MainMenu::MetalSetSel)
        .Operation("SettingsSel", &MainMenu::SettingsSel)
        .Operation("ExitMenu", &MainMenu::ExitMenu)
        .Operation("ExitMainMenu", &MainMenu::ExitMainMenu)
        .Operation("SetComponents", &MainMenu::SetComponents)
        .Operation("SetDrumSetIcons", &MainMenu::SetDrumSetIcons);
}
