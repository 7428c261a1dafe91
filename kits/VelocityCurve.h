// How hard a pad is struck, as a gain: MIDI velocities and touch pressures on one curve.
#pragma once

// The gain of a strike at MIDI velocity 0..127: (velocity / 127)², which is 40·log10(velocity / 127) dB,
// the curve General MIDI sound sets follow. 127 plays at the full level every touch and click plays
// at; 64 at a quarter (-12 dB); 32 at -24 dB; 1 at -84 dB; 0 (and below) is silent, above 127 is full.
float VelocityGain(int velocity);

// How bright a strike at MIDI velocity 1..127 sounds, as the corner of a one-pole low-pass in Hz: 0 (no
// filter) at 127, falling smoothly as the strike softens, so that a soft strike sounds darker as well as
// quieter, between the recorded layers as across them.
float VelocityLowpassHz(int velocity);

// The velocity of a touch pressing with `pressure` 0..1 (1 + 126 × pressure, rounded); a screen that
// does not sense pressure (below 0) or a pressure above 1 strikes at 127.
int PressureVelocity(float pressure);
