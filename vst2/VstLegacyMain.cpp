// Older Linux hosts look the entry point up as "main". C++ lets no function of this
// signature be called main, so the symbol is named through the assembler; it is linked
// into the module only, never into a program that has a main of its own.
#include "vst2/VST2Module.h"

extern "C" VST_ENTRY_EXPORT AEffect* VstLegacyMain(audioMasterCallback host) __asm__("main");

extern "C" AEffect* VstLegacyMain(audioMasterCallback host)
{
  return VSTPluginMain(host);
}
