// What the VST 2 build of the plug-in class derives from and shows: Quarnix.h includes this
// header by its bare name, and the VST 2 plug-in object's include path leads here.
#pragma once

#include "vst2/IEffectVST.h"
#include "vst2/QuarnixFxp.h"

#include <cstdint>

using QuarnixBinding = IEffectVST;

struct QuarnixBindingTraits
{
  // The plug-in format, whose logo the about tab shows.
  static constexpr bool kVst2 = true;
  // The VST 2 module is the 32-bit one: no x64 badge.
  static constexpr bool kX64Badge = false;
  // The program-file buttons save and load FXP files.
  static bool SaveFxp(Quarnix& plug, const char* path) { return Halvaren::SaveFxp(plug, path); }
  static bool LoadFxp(Quarnix& plug, const char* path) { return Halvaren::LoadFxp(plug, path); }
};
