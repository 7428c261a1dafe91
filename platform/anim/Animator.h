// Plays named states whose clips move, scale and fade the object it is on. The clips come from data:
// a "controller" (inline, or an animation file under the assets) with a default state and key frames.
#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Dumpable.h"

namespace engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack };
float ApplyEase(Ease ease, float t);

// One animated property: key frames of (time, value...). A key whose value is missing takes the value the
// property had when the state started, so a clip can run from wherever the object is.
struct AnimTrack {
    struct Key {
        float time = 0;
        std::optional<Vec2> value;
    };
    std::vector<Key> keys;
    bool Empty() const { return keys.empty(); }
    Vec2 Sample(float t, Vec2 start, Ease ease) const;
};

struct AnimState {
    float length = 0;  // seconds at speed 1
    bool loop = false;
    Ease ease = Ease::Linear;
    AnimTrack offsetFraction;  // fraction of the parent's size
    AnimTrack offset;          // reference units
    AnimTrack scale;           // x holds the scale
    AnimTrack alpha;           // x holds the alpha
};

struct AnimController {
    std::string defaultState;
    std::map<std::string, AnimState> states;
};

class Animator : public Component, public Dumpable {
public:
    float speed = 1;

    // Starts the state from its beginning, unless it is already the current state (then nothing
    // changes). An unknown state is logged as an error and changes nothing.
    void Play(const std::string& state);
    const std::string& CurrentState() const { return current; }
    bool IsPlaying() const;
    // Seconds of clip time played in the current state.
    float StateTime() const { return time; }

    void SetController(AnimController controller);
    const AnimController& Controller() const { return controller; }
    // Reads a controller from its data; throws std::runtime_error with a message on malformed data.
    static AnimController ParseController(const nlohmann::json& data);

    // Moves the current state on by `deltaSeconds` × speed; the frame loop calls this for every animator.
    void Advance(float deltaSeconds);

    void OnCreate() override;
    void Dump(nlohmann::json& entry) const override;

    static void Register();

private:
    // Makes `state` current from its start, remembering where the object is for keys without values.
    void Enter(const std::string& state);
    void Apply();

    AnimController controller;
    std::string current;
    float time = 0;
    Vec2 startOffsetFraction, startOffset;
    float startScale = 1, startAlpha = 1;
};

}  // namespace engine
