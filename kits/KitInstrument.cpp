#include "kits/KitInstrument.h"

#include <algorithm>
#include <string_view>

#include "kits/GmDrumNotes.h"
#include "platform/base/Log.h"
#include "platform/input/InputScript.h"

namespace {

// The note's own pad, else the pads of its fallbacks in turn; a chain that comes round again ends.
int ResolveNote(int note, const std::array<int, 128>& own) {
    int visited = 0;
    for (int n = note; n > 0 && visited < 16; ++visited) {
        if (own[static_cast<std::size_t>(n)] >= 0) return own[static_cast<std::size_t>(n)];
        const GmDrumNote* entry = GmDrumNotes::Find(n);
        if (!entry) return -1;
        n = entry->fallback;
    }
    return -1;
}

}  // namespace

KitInstrument::KitInstrument(std::span<const PadControl> controls, Globals::DrumSet set, PadAction action)
    : controls(controls),
      set(set),
      action(std::move(action)),
      keysHolding(controls.size(), 0),
      midiHold(controls.size(), 0.0f),
      struckAtStep(controls.size(), 0),
      restDue(controls.size(), false) {
    keyPad.fill(-1);
    keyHolds.fill(-1);
    std::array<int, 128> own;
    own.fill(-1);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        std::string_view keys = controls[i].keys;
        while (!keys.empty()) {
            const auto space = keys.find(' ');
            const std::string_view name = keys.substr(0, space);
            keys = space == std::string_view::npos ? std::string_view{} : keys.substr(space + 1);
            engine::Key key;
            if (name.empty()) continue;
            if (engine::ParseKeyName(name, key))
                keyPad[static_cast<std::size_t>(key)] = static_cast<int>(i);
            else
                engine::LogError("kit controls: \"" + std::string(name) + "\" of pad \"" + controls[i].pad +
                                 "\" is not a key name");
        }
        for (int note : controls[i].notes)
            if (note > 0 && note < 128) own[static_cast<std::size_t>(note)] = static_cast<int>(i);
    }
    for (int note = 0; note < 128; ++note) notePad[static_cast<std::size_t>(note)] = ResolveNote(note, own);
}

int KitInstrument::PadForKey(engine::Key key) const {
    const auto k = static_cast<std::size_t>(key);
    return k < kKeys ? keyPad[k] : -1;
}

int KitInstrument::PadForNote(int note) const {
    return note >= 0 && note < 128 ? notePad[static_cast<std::size_t>(note)] : -1;
}

void KitInstrument::OnKey(engine::Key key, bool down, bool keyboardTaken) {
    const auto k = static_cast<std::size_t>(key);
    if (k >= kKeys) return;
    if (down) {
        const int pad = keyPad[k];
        // A key already holding its pad (a second down without an up) strikes nothing more.
        if (pad < 0 || keyHolds[k] >= 0 || !Shown() || keyboardTaken) return;
        keyHolds[k] = pad;
        keysDown++;
        keysHolding[static_cast<std::size_t>(pad)]++;
        struckAtStep[static_cast<std::size_t>(pad)] = steps;
        action(static_cast<std::size_t>(pad), Action::Strike, 127);
        return;
    }
    // The pad the key took when it went down, even if another kit has come on screen since.
    const int pad = keyHolds[k];
    if (pad < 0) return;
    keyHolds[k] = -1;
    keysHolding[static_cast<std::size_t>(pad)]--;
    RestIfFree(static_cast<std::size_t>(pad));
    if (--keysDown > 0) return;
    keysHeldSeconds = 0.0f;
    if (keysShown) {
        keysShown = false;
        action(0, Action::HideKeys, 0);
    }
}

void KitInstrument::OnNote(int note, int velocity) {
    // A note-on with velocity 0 is the note's end: a drum has nothing to release.
    if (velocity <= 0 || !Shown()) return;
    const int pad = PadForNote(note);
    if (pad < 0) return;
    const auto p = static_cast<std::size_t>(pad);
    if (midiHold[p] <= 0.0f && !restDue[p]) busy++;
    midiHold[p] = kMidiHoldSeconds;
    struckAtStep[p] = steps;
    action(p, Action::Strike, std::min(velocity, 127));
}

void KitInstrument::OnAftertouch(int note, int pressure) {
    if (pressure <= 0 || !Shown()) return;
    const int pad = PadForNote(note);
    if (pad < 0 || !controls[static_cast<std::size_t>(pad)].cymbal) return;
    action(static_cast<std::size_t>(pad), Action::Choke, 0);
}

void KitInstrument::Step(float deltaSeconds) {
    // A strike made since the last step is first drawn in the frame of this step: it may end at the next.
    const long drawnBefore = steps++;
    if (keysDown > 0 && !keysShown) {
        keysHeldSeconds += deltaSeconds;
        if (keysHeldSeconds >= kShowKeysSeconds) {
            keysShown = true;
            action(0, Action::ShowKeys, 0);
        }
    }
    if (busy == 0) return;
    for (std::size_t p = 0; p < midiHold.size(); ++p) {
        if (midiHold[p] <= 0.0f && !restDue[p]) continue;
        const bool drawn = struckAtStep[p] < drawnBefore;
        if (midiHold[p] > 0.0f) {
            midiHold[p] = std::max(0.0f, midiHold[p] - deltaSeconds);
            if (midiHold[p] > 0.0f) continue;
        }
        if (!drawn) {
            restDue[p] = true;
            continue;
        }
        restDue[p] = false;
        busy--;
        if (keysHolding[p] == 0) action(p, Action::Rest, 0);
    }
}

void KitInstrument::RestIfFree(std::size_t pad) {
    if (keysHolding[pad] > 0 || midiHold[pad] > 0.0f || restDue[pad]) return;
    if (struckAtStep[pad] < steps) {
        action(pad, Action::Rest, 0);
        return;
    }
    // Struck and released before any frame showed it: shown at rest after the next frame is drawn.
    restDue[pad] = true;
    busy++;
}
