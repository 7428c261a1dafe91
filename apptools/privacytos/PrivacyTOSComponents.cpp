/*
 * Gathers the Register() calls of the privacy/terms components in one function; a further
 * component of this group has to be added here to be registered along with them.
 */
#include "apptools/privacytos/PrivacyTOSComponents.h"

#include "apptools/privacytos/PrivacyTOS.h"
#include "apptools/privacytos/PrivacyTOSPanelL.h"
#include "apptools/privacytos/PrivacyTOSPanelP.h"
#include "apptools/privacytos/PrivacyTOSRemoteKeys.h"
#include "apptools/privacytos/PrivacyTOSVIewer.h"
#include "apptools/privacytos/TextLineText.h"

void RegisterPrivacyTOSComponents() {
    PrivacyTOS::Register();
    PrivacyTOSPanelL::Register();
    PrivacyTOSPanelP::Register();
    PrivacyTOSVIewer::Register();
    TextLineText::Register();
    PrivacyTOSRemoteKeys::Register();
}
