/*
 * Reads animation states from JSON and plays one at a time on its object's rect. ParseController
 * checks the whole description and throws on the first error; SetController then installs the
 * result. Play and OnCreate go through Enter, which records the rect's current values as the start
 * for null keys, and Advance moves the clock on. Both end in Apply, which samples the state's
 * tracks and writes the animated properties.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/base/AssetFile.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/JsonNumbers.h"
#include "platform/scene/SceneObject.h"

namespace engine {
namespace {

using nlohmann::json;

// Names must match exactly, including case; an unknown one throws instead of falling back to
// linear.
Ease ParseEase(const std::string& name) {
    static const std::pair<const char*, Ease> names[] = {
        {"linear", Ease::Linear},           {"in-quad", Ease::InQuad},   {"out-quad", Ease::OutQuad},
        {"in-out-quad", Ease::InOutQuad},   {"in-cubic", Ease::InCubic}, {"out-cubic", Ease::OutCubic},
        {"in-out-cubic", Ease::InOutCubic}, {"out-back", Ease::OutBack}};
    for (auto& [n, e] : names)
        if (name == n) return e;
    throw std::runtime_error("unknown ease \"" + name + "\"");
}

// Keys are [time, x, y] for two-value tracks and [time, v] for one-value tracks; null values mean
// "where the property was when the state started".
AnimTrack ParseTrack(const json& v, int values, const std::string& what) {
    if (!v.is_array()) throw std::runtime_error(what + " must be a list of keys");
    AnimTrack track;
    float last = -1;
    for (auto& k : v) {
        AnimTrack::Key key;
        if (!k.is_array() || k.size() != static_cast<size_t>(values + 1) || !JsonFloat(k[0], key.time))
            throw std::runtime_error(what + " keys must be [time" + (values == 2 ? ", x, y]" : ", value]"));
        // Equal times are allowed and make a jump: with two keys at 0.5, Sample returns the second
        // one's value at 0.5, unless they are the track's first keys.
        if (key.time < last) throw std::runtime_error(what + " key times must not go backwards");
        last = key.time;
        bool allNull = true, allNumbers = true;
        float read[2] = {0, 0};
        for (int i = 1; i <= values; ++i) {
            allNull = allNull && k[i].is_null();
            allNumbers = allNumbers && JsonFloat(k[i], read[i - 1]);
        }
        // A key is all numbers or all null, so [0.5, null, 10] is refused while [0.5, null, null]
        // means the start position.
        if (!allNull && !allNumbers)
            throw std::runtime_error(what + " key values must be finite numbers or null");
        // A one-value track fills x and leaves y at 0; an all-null key keeps no value, which
        // Sample reads as the start.
        if (allNumbers) key.value = Vec2{read[0], read[1]};
        track.keys.push_back(key);
    }
    return track;
}

}  // namespace

// Progress outside 0..1 is clamped, so each curve begins at 0 and ends at 1. The in-out curves use
// two halves that meet at 0.5.
float ApplyEase(Ease ease, float t) {
    t = std::clamp(t, 0.f, 1.f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            // This curve passes its target before settling: at t = 0.5, u is -0.5 and the result
            // is about 1.09.
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

// Times before the first key or after the last hold that key's value, and a track without keys
// gives the start. The ease applies to each pair of keys separately, not to the track as a whole.
// With start x 20 and linear keys null at 0 and 100 at 0.4, time 0.1 is a quarter of the way and
// gives 40.
Vec2 AnimTrack::Sample(float t, Vec2 start, Ease ease) const {
    auto valueOf = [&](const Key& k) { return k.value ? *k.value : start; };
    if (keys.empty()) return start;
    if (t <= keys.front().time) return valueOf(keys.front());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t < keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            float span = b.time - a.time;
            float u = span > 0 ? ApplyEase(ease, (t - a.time) / span) : 1;
            Vec2 va = valueOf(a), vb = valueOf(b);
            return {va.x + (vb.x - va.x) * u, va.y + (vb.y - va.y) * u};
        }
    }
    return valueOf(keys.back());
}

// The description is either written inline or is a string naming an asset file; from the "states"
// check on, both take the same path through doc.
AnimController Animator::ParseController(const json& data) {
    const json* doc = &data;
    json loaded;
    if (data.is_string()) {
        // A path to an animation file under the assets.
        const std::string name = data.get<std::string>();
        auto text = ReadAssetFile(ResolveAsset(name), AssetLimits::jsonBytes);
        if (!text) throw std::runtime_error("animation \"" + name + "\" " + text.ErrorText());
        // Nesting is measured on the raw text, so a file that is too deep is refused before it is
        // parsed.
        if (JsonNestingDepth(text.Value()) > AssetLimits::jsonDepth)
            throw std::runtime_error("animation \"" + name + "\" nests deeper than " +
                                     std::to_string(AssetLimits::jsonDepth) + " levels");
        // With exceptions turned off the parser returns a discarded value, which lets the error
        // name the file.
        loaded = json::parse(text.Value(), nullptr, false);
        if (loaded.is_discarded())
            throw std::runtime_error("animation \"" + data.get<std::string>() + "\" is not valid JSON");
        doc = &loaded;
    }
    if (!doc->is_object() || !doc->contains("states") || !(*doc)["states"].is_object())
        throw std::runtime_error("an animation needs \"states\": {...}");
    AnimController controller;
    for (auto& [key, value] : doc->items()) {
        if (key == "default") {
            if (!value.is_string()) throw std::runtime_error("\"default\" must be a state name");
            controller.defaultState = value.get<std::string>();
        } else if (key != "states") {
            throw std::runtime_error("unknown animation key \"" + key + "\"");
        }
    }
    for (auto& [name, s] : (*doc)["states"].items()) {
        if (!s.is_object()) throw std::runtime_error("state \"" + name + "\" must be an object");
        AnimState state;
        for (auto& [key, value] : s.items()) {
            std::string what = "state \"" + name + "\" " + key;
            float length = 0;
            // A known key with a bad value, such as a negative length or a loop that is not a
            // boolean, fails its test and ends in the last branch, which throws.
            if (key == "length" && JsonFloat(value, length) && length >= 0)
                state.length = length;
            else if (key == "loop" && value.is_boolean())
                state.loop = value.get<bool>();
            else if (key == "ease" && value.is_string())
                state.ease = ParseEase(value.get<std::string>());
            else if (key == "offsetFraction")
                state.offsetFraction = ParseTrack(value, 2, what);
            else if (key == "offset")
                state.offset = ParseTrack(value, 2, what);
            else if (key == "scale")
                state.scale = ParseTrack(value, 1, what);
            else if (key == "alpha")
                state.alpha = ParseTrack(value, 1, what);
            else
                throw std::runtime_error("state \"" + name + "\" has a wrong or unknown key \"" + key + "\"");
        }
        controller.states[name] = std::move(state);
    }
    // The default can be checked only once the states are read. Leaving it out is allowed; the
    // animator then has no state until Play is called.
    if (!controller.defaultState.empty() && !controller.states.count(controller.defaultState))
        throw std::runtime_error("default state \"" + controller.defaultState + "\" is not among the states");
    return controller;
}

void Animator::SetController(AnimController c) {
    controller = std::move(c);
    // Forgetting the old state matters because Play ignores the current name: a state of the same
    // name in the new controller would otherwise not start.
    current.clear();
    time = 0;
}

void Animator::OnCreate() {
    // A state entered before creation is kept instead of being replaced by the default.
    if (!controller.defaultState.empty() && current.empty()) Enter(controller.defaultState);
}

void Animator::Enter(const std::string& state) {
    current = state;
    time = 0;
    // The start values must be taken before Apply overwrites them. When a state interrupts another
    // halfway, its null keys therefore continue from where the object is now.
    const RectTransform& r = Object().Rect();
    startOffsetFraction = r.animOffsetFraction;
    startOffset = r.animOffset;
    startScale = r.animScale;
    startAlpha = r.animAlpha;
    // Applying at time 0 shows the state's first pose at once, without waiting for the next
    // Advance.
    Apply();
}

void Animator::Play(const std::string& state) {
    if (!controller.states.count(state)) {
        LogError("Animator on \"" + Object().Path() + "\": no state \"" + state + "\"");
        return;
    }
    // A finished state stays current, so playing it again does nothing until another state has
    // been entered.
    if (state == current) return;
    Enter(state);
}

bool Animator::IsPlaying() const {
    auto it = controller.states.find(current);
    if (it == controller.states.end()) return false;
    // A looping state counts as playing for as long as it is current; a state of length 0 without
    // loop is finished at once.
    return it->second.loop || time < it->second.length;
}

void Animator::Advance(float deltaSeconds) {
    auto it = controller.states.find(current);
    if (it == controller.states.end()) return;
    time += deltaSeconds * speed;
    // Taking the remainder keeps the overshoot, so loops do not drift: at length 0.5, a time of
    // 0.6 becomes 0.1. The length test keeps fmod from dividing by zero.
    if (it->second.loop && it->second.length > 0 && time > it->second.length)
        time = std::fmod(time, it->second.length);
    // This also runs after a state has finished, so changes made elsewhere to a property it
    // animates are overwritten at the next Advance.
    Apply();
}

void Animator::Apply() {
    auto it = controller.states.find(current);
    if (it == controller.states.end()) return;
    const AnimState& s = it->second;
    // A positive length cuts the tracks off: with length 0.3, a key at 0.5 is never reached. With
    // length 0 the time is not limited and the keys alone decide the end.
    float t = std::min(time, s.length > 0 ? s.length : time);
    RectTransform& r = Object().Rect();
    // A state sets every property it animates; the others keep the values they had.
    if (!s.offsetFraction.Empty())
        r.animOffsetFraction = s.offsetFraction.Sample(t, startOffsetFraction, s.ease);
    if (!s.offset.Empty()) r.animOffset = s.offset.Sample(t, startOffset, s.ease);
    // Scale and alpha are single numbers carried in x; the 0 in y is only a filler.
    if (!s.scale.Empty()) r.animScale = s.scale.Sample(t, {startScale, 0}, s.ease).x;
    if (!s.alpha.Empty()) r.animAlpha = s.alpha.Sample(t, {startAlpha, 0}, s.ease).x;
}

// ParseController throws before SetController is called, so a bad description leaves the existing
// controller untouched.
void Animator::Register() {
    ComponentRegistry::Global()
        .Register<Animator>("Animator")
        .Field("speed", &Animator::speed)
        .JsonField("controller",
                   [](Animator& a, const nlohmann::json& v) { a.SetController(ParseController(v)); });
}

void Animator::Dump(nlohmann::json& entry) const {
    entry["animator"] = CurrentState();
}

}  // namespace engine
