// What the tests' build of the plug-in class derives from and shows: Quarnix.h includes
// this header by its bare name, and the test plug-in object's include path leads here. The
// editor looks as the VST 3 build's does, without its x64 badge.
#pragma once

#include "tests/plugin/TestBinding.h"

#include <cstdint>

class Quarnix;

using QuarnixBinding = TestBinding;

struct QuarnixBindingTraits
{
  static constexpr bool kVst2 = false;
  static constexpr bool kX64Badge = false;
  static bool SaveFxp(Quarnix&, const char*) { return false; }
  static bool LoadFxp(Quarnix&, const char*) { return false; }
};
