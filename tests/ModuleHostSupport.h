// What the test hosts of both modules share, under Wine and on Linux: loading a module and
// its entry points, and comparing a host session's output with the native build's
// reference trace.
#pragma once

#include "tests/SkipPolicy.h"
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace qxtest
{
inline std::wstring Wide(const char* s)
{
  const std::string narrow(s);
  return std::wstring(narrow.begin(), narrow.end());
}

#if defined(_WIN32)
using ModuleHandle = HMODULE;

inline ModuleHandle LoadModule(const char* path)
{
  return LoadLibraryW(Wide(path).c_str());
}

template <class Proc>
Proc Entry(ModuleHandle module, const char* name)
{
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

inline bool UnloadModule(ModuleHandle module)
{
  return FreeLibrary(module) != 0;
}
#else
using ModuleHandle = void*;

// Loaded as hosts load plug-ins: every symbol bound at once, none shared with the host.
inline ModuleHandle LoadModule(const char* path)
{
  ModuleHandle module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module)
    ADD_FAILURE() << dlerror();
  return module;
}

template <class Proc>
Proc Entry(ModuleHandle module, const char* name)
{
  return reinterpret_cast<Proc>(dlsym(module, name));
}

inline bool UnloadModule(ModuleHandle module)
{
  return dlclose(module) == 0;
}
#endif

// A VST 3 module's load and unload calls, under each platform's names: the module handle
// goes in on Linux.
#if defined(_WIN32)
inline bool EnterModule(ModuleHandle module)
{
  auto initDll = Entry<bool (*)()>(module, "InitDll");
  return initDll && initDll();
}

inline bool ExitModule(ModuleHandle module)
{
  auto exitDll = Entry<bool (*)()>(module, "ExitDll");
  return exitDll && exitDll();
}
#else
inline bool EnterModule(ModuleHandle module)
{
  auto moduleEntry = Entry<bool (*)(void*)>(module, "ModuleEntry");
  return moduleEntry && moduleEntry(module);
}

inline bool ExitModule(ModuleHandle module)
{
  auto moduleExit = Entry<bool (*)()>(module, "ModuleExit");
  return moduleExit && moduleExit();
}
#endif

// The trace must equal the native build's, sample by sample. The first floatSamples of
// the session ran 32-bit samples: there the libraries' last bits may round a float either
// way. Skips when the native tests have not written the reference (this run's native
// tests: the test command deletes older traces first).
inline void ExpectNativeOutput(const std::vector<double>& trace, const char* referencePath, size_t floatSamples)
{
  FILE* f = std::fopen(referencePath, "rb");
  if (!f)
    QX_SKIP_UNLESS_REQUIRED(std::string("no native reference at ") + referencePath + " (the native tests write it)");
  std::vector<double> reference(trace.size() + 1);
  const size_t n = std::fread(reference.data(), sizeof(double), reference.size(), f);
  std::fclose(f);
  ASSERT_EQ(n, trace.size());
  for (size_t i = 0; i < trace.size(); ++i)
  {
    const double tolerance = i < floatSamples ? 1e-9 + 1.2e-7 * std::fabs(reference[i]) : 1e-9;
    ASSERT_NEAR(trace[i], reference[i], tolerance) << "sample " << i;
  }
}
} // namespace qxtest
