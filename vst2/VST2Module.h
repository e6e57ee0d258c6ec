// The VST 2 module's entry point: one plug-in object per call, made under a lock of its
// own, with every empty preset slot filled before the host sees it.
#pragma once

#include "vst2/IEffectVST.h"

// Defined by the module's own source: the plug-in object over the given host callback.
IEffectVST* CreateEffectInstance(audioMasterCallback host);

extern "C" AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback host);
