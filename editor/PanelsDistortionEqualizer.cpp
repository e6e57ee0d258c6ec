// The distortion and equaliser panels of the plug-in tab.
#include "plugin/Quarnix.h"

void Quarnix::BuildDistortionPanel() {}

void Quarnix::BuildEqualizerPanel() {}
