// The filter FX and modulation FX panels of the plug-in tab.
#include "plugin/Quarnix.h"

void Quarnix::BuildFilterFxPanel() {}

void Quarnix::BuildModulationFxPanel() {}
