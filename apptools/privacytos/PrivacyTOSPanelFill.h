// Fills either layout of the privacy/terms panel from its controller: both layouts carry the same
// fields under the same names, so one function serves both.
#pragma once

#include "apptools/privacytos/PrivacyTOS.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

template <class Layout>
void FillPrivacyTOSPanel(Layout& layout, bool isConsent) {
    const PrivacyTOS& tos = *layout.privacyTOS;
    layout.panelPrivacySel->SetActive(tos.showPrivacy);
    layout.panelTOSSel->SetActive(tos.showTOS);

    layout.panelClose->SetActive(false);
    layout.panelAccept->SetActive(false);
    (isConsent ? layout.panelAccept : layout.panelClose)->SetActive(true);

    layout.appLogo->sprite = tos.appLogo;
    layout.appName->text = tos.appName;
    layout.textTitle->text = tos.title;
    layout.textDesc->text = tos.description;

    // Only the empty text hides the contact section; a single space still shows it.
    if (tos.contactUsDetails.empty()) {
        layout.panelContactUs->SetActive(false);
    } else {
        layout.panelContactUs->SetActive(true);
        layout.textContactUsDesc->text = tos.contactUsDetails;
    }
}
