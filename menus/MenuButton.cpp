/*
 * Opens the main menu from a button press: it clicks, finds the MainMenu component on the panel
 * object and lets that set itself up.
 */
#include "menus/MenuButton.h"

#include "core/GeneralAudio.h"
#include "menus/MainMenu.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

void MenuButton::MenuPress() {
    // Missing audio costs the click only; the menu still opens.
    if (generalaudio)
        generalaudio->PlayClick();
    else
        engine::LogError("MenuButton on \"" + Object().Path() + "\": no generalaudio");
    // The result is null both when no panel is set and when the panel carries no MainMenu.
    MainMenu* menu = mainmenu ? mainmenu->GetComponent<MainMenu>() : nullptr;
    if (!menu) {
        engine::LogError("MenuButton on \"" + Object().Path() + "\": no MainMenu on mainmenu");
        return;
    }
    menu->SetComponents();
}

void MenuButton::Register() {
    engine::ComponentRegistry::Global()
        .Register<MenuButton>("MenuButton")
        .Field("generalaudio", &MenuButton::generalaudio)
        .Field("mainmenu", &MenuButton::mainmenu)
        .Operation("MenuPress", &MenuButton::MenuPress);
}
