/*
 * Fills the engine's component registry by calling each listed type's own Register, plus two group
 * functions that stand for the privacy and TV control sets.
 */
#include "app/AppComponents.h"

#include "apptools/KestrowAppTools.h"
#include "apptools/platformhelper/PlatformHelper.h"
#include "apptools/popup/Vantix.h"
#include "apptools/popup/VantixNavigation.h"
#include "apptools/popup/VantixStd.h"
#include "apptools/privacytos/PrivacyTOSComponents.h"
#include "apptools/tvcontrols/TVControlRegistration.h"
#include "core/AppController.h"
#include "core/GeneralAudio.h"
#include "core/Globals.h"
#include "core/Prefs.h"
#include "kits/Jazzset.h"
#include "kits/Metalset.h"
#include "kits/Rockset.h"
#include "menus/ButtonToggle.h"
#include "menus/MainMenu.h"
#include "menus/MenuButton.h"
#include "menus/MetronomeControl.h"
#include "menus/PowerIcon.h"
#include "menus/RecordControl.h"
#include "menus/Settings.h"
#include "menus/TakesPanel.h"
#include "services/Analytics.h"
#include "services/AppConfigs.h"
#include "services/RemoteConfig.h"

// Each type supplies its own scene name and fields; Vantix::Register, for instance, enters the
// name "Vantix" with its sort order and colours. A new component type needs its header and its
// call added here. main runs this once, ahead of both the render path and the normal run, so both
// start their engine with the same types.
void RegisterAppComponents() {
    Globals::Register();
    Prefs::Register();
    AppController::Register();
    GeneralAudio::Register();
    Rockset::Register();
    Jazzset::Register();
    Metalset::Register();
    PlatformHelper::Register();
    Vantix::Register();
    VantixStd::Register();
    VantixNavigation::Register();
    MainMenu::Register();
    MetronomeControl::Register();
    RecordControl::Register();
    TakesPanel::Register();
    MenuButton::Register();
    Settings::Register();
    ButtonToggle::Register();
    PowerIcon::Register();
    KestrowAppTools::Register();
    // Free functions take the place of a class's Register for these two sets.
    RegisterPrivacyTOSComponents();
    RegisterTVControlComponents();
    Analytics::Register();
    AppConfigs::Register();
    RemoteConfig::Register();
}
