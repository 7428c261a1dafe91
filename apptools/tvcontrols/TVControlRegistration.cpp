/*
 * Gathers the TV-control components' registration into one call that runs each class's own static
 * Register in turn, passing nothing between them.
 */
#include "apptools/tvcontrols/TVControlRegistration.h"

#include "apptools/tvcontrols/AndroidControllers.h"
#include "apptools/tvcontrols/InEditorTVTesting.h"
#include "apptools/tvcontrols/SiriRemoteButtons.h"
#include "apptools/tvcontrols/SiriRemoteCore.h"
#include "apptools/tvcontrols/SiriRemoteSwipe.h"
#include "apptools/tvcontrols/TVControllers.h"

void RegisterTVControlComponents() {
    TVControllers::Register();
    SiriRemoteCore::Register();
    SiriRemoteButtons::Register();
    SiriRemoteSwipe::Register();
    AndroidControllers::Register();
    // Registered although it does nothing, because a scene may still carry it.
    InEditorTVTesting::Register();
}
