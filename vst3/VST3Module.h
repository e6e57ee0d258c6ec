// The VST 3 module: its exported entry points, the one class it offers, and the hook
// through which the module names the plug-in class that the factory constructs.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

class IEffectVST3;

// Defined by the module's own translation unit: constructs one plug-in object, or
// returns null. The factory calls it under the module's creation lock.
IEffectVST3* CreateEffectInstance();

namespace Vst3Module
{
// The class entry the factory registers (text fields already cut to their sizes).
const Steinberg::PClassInfo2& ClassInfo();
const Steinberg::PFactoryInfo& FactoryInfo();
// The module handle recorded when the module was loaded (null outside Windows).
void* ModuleHandle();
} // namespace Vst3Module

extern "C"
{
  SMTG_EXPORT_SYMBOL bool InitDll();
  SMTG_EXPORT_SYMBOL bool ExitDll();
}
