// The jazz kit: fourteen pads, five toms and four cymbals beside the ride and hi-hat. Its pads, fields and
// handlers come from its table (see DrumKit).
#pragma once

#include "kits/DrumKit.h"

class Jazzset : public DrumKit {
public:
    Jazzset();
    static void Register();
};
