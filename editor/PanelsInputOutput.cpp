// The input, info, output and preset panels of the plug-in tab.
#include "plugin/Quarnix.h"

void Quarnix::BuildInputPanel() {}

void Quarnix::BuildInfoPanel() {}

void Quarnix::BuildOutputPanel() {}

void Quarnix::BuildPresetPanel() {}
