// A kit played from the keyboard and from a MIDI drum kit: finds the pad of each key and note, strikes it
// at the strike's gain (on the path the lag setting picks, as a touch), shows the struck picture while a key
// is held (and for a moment after a MIDI strike, since drum pads send no useful note end), and chokes a
// grabbed cymbal. Only the kit on screen plays; a key that went down keeps its pad until it comes up. Keys
// strike nothing while a dialog or a panel has the keyboard; MIDI instruments play on.
//
// Main thread only, inside the engine's dispatch of each event and the kit's frame step.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "core/Globals.h"
#include "kits/KitControls.h"
#include "platform/input/InputEvent.h"

class KitInstrument {
public:
    enum class Action { Strike, Rest, Choke, ShowKeys, HideKeys };
    // Does `action` to the pad of `controls[index]`, with the strike's velocity (1..127; a key strikes at
    // 127) for Strike; ShowKeys and HideKeys are for every pad at once (the index is 0).
    using PadAction = std::function<void(std::size_t index, Action action, int velocity)>;

    // How long a MIDI strike shows the struck picture: long enough to be drawn in a few frames.
    static constexpr float kMidiHoldSeconds = 0.1f;
    // How long a choked cymbal takes to fall silent: a hand's grab, quick but never a click.
    static constexpr float kChokeSeconds = 0.05f;
    // A key held this long shows every pad's keys, until the last key held comes up.
    static constexpr float kShowKeysSeconds = 1.0f;

    KitInstrument(std::span<const PadControl> controls, Globals::DrumSet set, PadAction action);

    // The control index a key strikes, or -1.
    int PadForKey(engine::Key key) const;
    // The control index a MIDI note strikes, fallbacks followed, or -1 (no pad, or outside 0..127).
    int PadForNote(int note) const;

    // `keyboardTaken`: a dialog or a panel has the keyboard (a modal layer is open), so a key going down
    // is its own and strikes nothing; a key coming up still ends what it held.
    void OnKey(engine::Key key, bool down, bool keyboardTaken);
    void OnNote(int note, int velocity);
    void OnAftertouch(int note, int pressure);
    // Once a frame, before it is drawn: ends the struck picture of MIDI strikes whose moment has passed
    // and of keys already up. A strike is always drawn in at least one frame, so a tap shorter than a
    // frame still shows.
    void Step(float deltaSeconds);
    // Whether a struck picture waits to be ended by a coming frame step, or a held key to show the keys.
    bool Busy() const { return busy > 0 || (keysDown > 0 && !keysShown); }

private:
    static constexpr std::size_t kKeys = static_cast<std::size_t>(engine::Key::Digit9) + 1;

    bool Shown() const { return Globals::drumset == set; }
    void RestIfFree(std::size_t pad);

    std::span<const PadControl> controls;
    Globals::DrumSet set;
    PadAction action;
    std::array<int, kKeys> keyPad{};
    std::array<int, 128> notePad{};
    // Per key: the pad it holds down, or -1. Per pad: keys holding it, what is left of a MIDI hold, and
    // whether it waits to be shown at rest once its strike has been drawn.
    std::array<int, kKeys> keyHolds{};
    std::vector<int> keysHolding;
    std::vector<float> midiHold;
    std::vector<long> struckAtStep;
    std::vector<bool> restDue;
    long steps = 0;  // frame steps so far
    int keysDown = 0;
    float keysHeldSeconds = 0.0f;
    bool keysShown = false;
    int busy = 0;  // pads with a MIDI hold running or a rest due, so an idle kit's frame step does nothing
};
