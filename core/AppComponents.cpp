#include "core/AppComponents.h"

#include "apptools/platformhelper/PlatformHelper.h"
#include "apptools/popup/Vantix.h"
#include "apptools/popup/VantixNavigation.h"
#include "apptools/popup/VantixStd.h"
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
    Vantix::Register();
    VantixStd::Register();
    VantixNavigation::Register();
}
