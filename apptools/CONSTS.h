// Constants of the toolkit.
#pragma once

struct CONSTS {
    // The most game controllers the toolkit's TV controls tell apart.
    static constexpr int maxNoOfControllers = 4;
};
