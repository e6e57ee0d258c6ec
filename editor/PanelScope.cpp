// The oscilloscope tab.
#include "plugin/Quarnix.h"

void Quarnix::BuildScopeTab() {}
