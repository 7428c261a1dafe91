// The rock kit: eleven pads, two snares sharing one sprite pair. Its pads, fields and handlers come from
// its table (see DrumKit).
#pragma once

#include "kits/DrumKit.h"

class Rockset : public DrumKit {
public:
    Rockset();
    static void Register();
};
