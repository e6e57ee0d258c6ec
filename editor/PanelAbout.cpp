// The about tab.
#include "plugin/Quarnix.h"

void Quarnix::BuildAboutTab() {}
