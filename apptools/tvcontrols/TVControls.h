// Registers the toolkit's six empty TV-control components.
#pragma once

void RegisterTVControls();
