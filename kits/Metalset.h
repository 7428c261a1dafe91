// The metal kit: fourteen pads, two bass drums and two chinas. Its pads, fields and handlers come from its
// table (see DrumKit).
#pragma once

#include "kits/DrumKit.h"

class Metalset : public DrumKit {
public:
    Metalset();
    static void Register();
};
