// One of the toolkit's TV-remote and game-controller components. It has no fields and does nothing: the
// app reads remotes and controllers as keys (see PrivacyTOSRemoteKeys), and a scene may still carry it.
#pragma once

#include "platform/scene/Component.h"

class InEditorTVTesting : public engine::Component {
public:
    static void Register();
};
