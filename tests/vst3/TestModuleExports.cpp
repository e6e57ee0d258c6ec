// The test module's one addition to the real entry points: it tells a host which module
// handle the binding recorded, so that the host can compare it with its own.
#include "vst3/VST3Module.h"

extern "C" SMTG_EXPORT_SYMBOL void* PLUGIN_API TestRecordedModuleHandle()
{
  return Vst3Module::ModuleHandle();
}
