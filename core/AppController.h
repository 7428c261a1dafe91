// The app's root component: it loads the settings when it is created, makes the low-latency sample pool
// and brings the remembered kit on screen before the first frame, then recommends speakers or earphones
// until the user acknowledges it; it quits on the back key and releases the pool when the application exits.
#pragma once

#include "platform/scene/Component.h"

class Rockset;
class Jazzset;
class Metalset;
class Analytics;

// Its first-frame step is registered to run before every other component's, so the pool exists before
// the kits load their samples into it in theirs.
class AppController : public engine::Component {
public:
    Rockset* rockset = nullptr;
    Jazzset* jazzset = nullptr;
    Metalset* metalset = nullptr;
    Analytics* analytics = nullptr;

    // The pool holds this many streams: enough for fast rolls over ringing cymbals.
    static constexpr int kPoolStreams = 16;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnAppExit() override;

    static void Register();

private:
    // The "OK" of the speakers/earphones recommendation: it is not shown again.
    static void AcknowledgeEarphones();
};
