#include "core/AppComponents.h"

void RegisterAppComponents() {}
