// Drives popup dialogs from keys, for TV boxes and keyboards: while a dialog is open, Left and Right
// move the newest open dialog's selection and Enter presses the selected button. A game controller's
// D-pad and A button arrive as the same keys. Escape is left to the application controller.
#pragma once

#include "platform/scene/Component.h"

class VantixStd;

// Sits on the popup service's object, whose children are the dialogs.
class VantixNavigation : public engine::Component {
public:
    // The newest dialog, if it is open to input: on screen since an earlier frame, so a key that opened
    // it does not also press it (nor the dialog below it), and not fading out, so a key pressed then
    // does not reach the dialog beneath, which the user cannot see yet. Null otherwise.
    VantixStd* NewestOpenDialog() const;

    void OnFrame() override;

    static void Register();
};
