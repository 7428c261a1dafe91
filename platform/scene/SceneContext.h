// What the components on a scene learn from the scene's owner rather than from a process-wide engine:
// the mixer their sounds go to, the time of the frame being stepped and the layout's scale. The owner
// (the frame loop) fills it in and keeps what it points to alive for as long as the scene lives. A scene
// built on its own (a test putting objects together by hand) has no mixer, and its components then act
// as they would on a silent device.
#pragma once

namespace engine {

class AudioEngine;

struct SceneContext {
    // The mixer that scene audio plays through; null when the scene has none.
    AudioEngine* mixer = nullptr;
    // Seconds of frame time of the step now running.
    float deltaTime = 0;
    // Screen pixels per reference unit, as of the last layout.
    float pixelsPerUnit = 1;
    // Whether the last layout was for a portrait screen (width not above height).
    bool portraitScreen = false;

    // A component whose frame step counts time (a countdown, a picture shown for a moment) calls this in
    // every step while it counts, and where it starts counting: a window's loop then keeps stepping
    // frames at the frame rate instead of resting, so the count sees the time as it passes. The loop
    // clears it before each frame's steps.
    void KeepFramesComing() { framesWanted = true; }
    bool framesWanted = false;
};

}  // namespace engine
