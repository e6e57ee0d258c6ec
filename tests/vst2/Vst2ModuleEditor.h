// The 32-bit module as the Windows editor hosts load it: one instance opened through the
// module's entry point, closed and the module freed again at the end.
#pragma once

#include "Vst2Scenario.h"
#include "ModuleHostSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace qxtest
{
struct LoadedModule
{
  LoadedModule()
  {
    if (!module)
      return;
    pluginMain = Entry<PluginMainProc>(module, "VSTPluginMain");
    if (pluginMain)
    {
      Host() = RecordingHost{};
      effect = pluginMain(&HostCallback);
    }
    if (effect)
      Dispatch(effect, effOpen);
  }
  ~LoadedModule()
  {
    if (effect)
      Dispatch(effect, effClose);
    if (module)
    {
      EXPECT_TRUE(FreeLibrary(module));
    }
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  HMODULE module = LoadLibraryW(Wide(QX_MODULE_PATH).c_str());
  PluginMainProc pluginMain = nullptr;
  AEffect* effect = nullptr;
};
} // namespace qxtest
