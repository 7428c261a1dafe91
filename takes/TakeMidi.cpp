/*
 * Turns a take's hits into MIDI notes, looking up each pad's note in the table of the hit's own
 * kit.
 */
#include "takes/TakeMidi.h"

#include <algorithm>

std::span<const PadControl> KitControlsOf(Globals::DrumSet kit) {
    switch (kit) {
        case Globals::DrumSet::JAZZ:
            return KitControls::Jazz();
        case Globals::DrumSet::METAL:
            return KitControls::Metal();
        case Globals::DrumSet::ROCK:
            break;
    }
    return KitControls::Rock();
}

engine::MidiSong TakeToMidi(const Take& take) {
    engine::MidiSong song;
    song.ticksPerQuarter = Take::kTicksPerQuarter;
    // A minute is 60e6 microseconds: 500000 per quarter gives 120 bpm.
    song.bpm = 60e6 / static_cast<double>(take.MicrosPerQuarter());
    song.beatsPerBar = take.beats;
    song.name = take.name;
    for (const TakeHit& hit : take.hits) {
        const int note = KitControls::OwnNote(KitControlsOf(hit.kit), hit.pad);
        if (note <= 0) continue;
        engine::MidiNote n;
        n.tick = take.TickOf(hit.frame);
        // Channels count from 0 here, so 9 is channel 10.
        n.channel = 9;
        n.note = static_cast<uint8_t>(note);
        // A note-on of velocity 0 means note-off in MIDI, so 1 is the floor.
        n.velocity = static_cast<uint8_t>(std::clamp(hit.velocity, 1, 127));
        song.notes.push_back(n);
    }
    song.endTick = take.TickOf(take.length);
    return song;
}
