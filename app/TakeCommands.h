// What the command line asks of takes: a MIDI file rendered to sound instead of a run, and the hits of a
// run written as a MIDI file at its end.
#pragma once

#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineOptions.h"

// Renders --render to --out and returns the exit status: 0, or 1 (the reason logged) when the MIDI file
// cannot be read (nothing is written then) or the sound file cannot be written.
int RenderMidiFile(const engine::EngineOptions& options);

// Before the run: the metronome of --metronome, and the take of --record starting with the run's first
// frame of sound.
void StartRunTakes(const engine::EngineOptions& options, engine::Engine& app);
// After the run: writes the take of --record. False (logged) when it cannot be written.
bool FinishRunTakes(const engine::EngineOptions& options, engine::Engine& app);
