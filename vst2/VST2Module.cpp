#include "vst2/VST2Module.h"

#include "core/Mutex.h"
#include "core/TextIO.h"
#include "graphics/platform/PlatformGraphics.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>

// The module's load and unload: the editors find their images through the instance
// handle, and the module-wide caches go with the module.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
  if (reason == DLL_PROCESS_ATTACH)
    GraphicsModuleLoaded(instance);
  else if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
    GraphicsModuleUnloading(); // unloaded by FreeLibrary, not at process exit
  return TRUE;
}
#endif

namespace
{
// Slots that no factory program filled are named "Empty" and hold the current state.
void FillEmptyPresets(IEffectVST& plug)
{
  for (int n = 0; n < plug.NPresets(); ++n)
  {
    PresetRecord* empty = nullptr;
    for (int i = 0; i < plug.NPresets() && !empty; ++i)
      if (!plug.GetPreset(i)->initialised)
        empty = plug.GetPreset(i);
    if (!empty)
      return;
    empty->initialised = true;
    CopyText(empty->presetName, sizeof empty->presetName, "Empty");
    empty->chunk.Clear();
    plug.SerializeState(empty->chunk);
  }
}
} // namespace

#if !defined(_WIN32)
namespace
{
// Outside Windows the module has no load and unload calls of its own: the module-wide
// caches go with the first instance's guard, which is made after them and so goes before
// them, when the host unloads the module (or the process ends).
struct ModuleCaches
{
  ModuleCaches() = default;
  ModuleCaches(const ModuleCaches&) = delete;
  ModuleCaches& operator=(const ModuleCaches&) = delete;
  ~ModuleCaches() { GraphicsModuleUnloading(); }
};
} // namespace
#endif

extern "C" AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback host)
{
#if !defined(_WIN32)
  static ModuleCaches caches;
#endif
  // Constructors touch module-wide caches: instances are made one at a time. The lock
  // is made on the first call and goes when the module unloads.
  static Mutex creationLock;
  MutexLock lock(creationLock);
  IEffectVST* plug = nullptr;
  try
  {
    plug = CreateEffectInstance(host);
    if (!plug)
      return nullptr;
    FillEmptyPresets(*plug);
  }
  catch (...)
  {
    delete plug;
    return nullptr;
  }
  AEffect* effect = plug->GetAEffect();
  effect->numPrograms = std::max(effect->numPrograms, 1);
  return effect;
}
