// The VST 3 module's plug-in class: the factory constructs Quarnix.
#include "plugin/Quarnix.h"
#include "vst3/VST3Module.h"

IEffectVST3* CreateEffectInstance()
{
  return new Quarnix();
}
