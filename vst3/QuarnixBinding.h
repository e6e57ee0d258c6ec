// What the VST 3 build of the plug-in class derives from and shows: Quarnix.h includes this
// header by its bare name, and the VST 3 plug-in object's include path leads here.
#pragma once

#include "vst3/IEffectVST3.h"

#include <cstdint>

class Quarnix;

using QuarnixBinding = IEffectVST3;

struct QuarnixBindingTraits
{
  // The plug-in format, whose logo the about tab shows.
  static constexpr bool kVst2 = false;
  // The VST 3 module is the 64-bit one: its editor carries the x64 badge.
  static constexpr bool kX64Badge = true;
  // FXP program files are VST 2's own format: this build has none.
  static bool SaveFxp(Quarnix&, const char*) { return false; }
  static bool LoadFxp(Quarnix&, const char*) { return false; }
};
