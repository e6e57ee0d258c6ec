// The VST 3 module: the one class it offers, its plug-in factory, and the hook through
// which the module names the plug-in class that the factory constructs. The exported
// entry points InitDll and ExitDll (Windows; ModuleEntry and ModuleExit elsewhere) are the
// SDK's, which call the module's InitModule and DeinitModule.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

class IEffectVST3;

// Defined by the module's own translation unit: constructs one plug-in object, or
// returns null. The factory calls it under the module's creation lock.
IEffectVST3* CreateEffectInstance();

namespace Vst3Module
{
// The class entry the factory registers and the factory's own information.
const Steinberg::PClassInfo2& ClassInfo();
const Steinberg::PFactoryInfo& FactoryInfo();
// The module handle recorded when the module was loaded (null outside Windows until the
// host's ModuleEntry passes one).
void* ModuleHandle();
// Whether the module's factory exists (some host holds a reference to it).
bool HasFactory();
} // namespace Vst3Module

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
