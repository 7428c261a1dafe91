/*
 * Gathers the app's registration calls in one function, so a program makes a single call before it
 * starts the engine. A component type added to the app needs its own call in this list.
 */
#include "core/AppComponents.h"

#include "apptools/KestrowAppTools.h"
#include "apptools/platformhelper/PlatformHelper.h"
#include "apptools/privacytos/PrivacyTOSComponents.h"
#include "apptools/tvcontrols/TVControls.h"
#include "core/AppController.h"
#include "core/Globals.h"
#include "core/Prefs.h"
#include "kits/Jazzset.h"
#include "kits/Metalset.h"
#include "kits/Rockset.h"

void RegisterAppComponents() {
    Globals::Register();
    Prefs::Register();
    AppController::Register();
    Rockset::Register();
    Jazzset::Register();
    Metalset::Register();
    PlatformHelper::Register();
    KestrowAppTools::Register();
    RegisterPrivacyTOSComponents();
    RegisterTVControls();
}
