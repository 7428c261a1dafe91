// Registers the toolkit's six empty TV-control components (TVControllers, the Siri remote's three, the
// Android controllers and the in-editor TV testing) so that scene files can name them.
#pragma once

void RegisterTVControlComponents();
