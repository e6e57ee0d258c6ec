// The VST 2 module's entry point: one plug-in object per call, made under a lock of its
// own, with every empty preset slot filled before the host sees it.
#pragma once

#include "vst2/IEffectVST.h"

// Defined by the module's own source: the plug-in object over the given host callback.
IEffectVST* CreateEffectInstance(audioMasterCallback host);

// Windows modules name their exports in a .def file; elsewhere the entry points are the
// only symbols of default visibility (the module's version script lists them).
#if defined(_WIN32)
#define VST_ENTRY_EXPORT
#else
#define VST_ENTRY_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VST_ENTRY_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback host);
