// The VST 2 module's plug-in class: the entry point constructs Quarnix.
#include "plugin/Quarnix.h"
#include "vst2/VST2Module.h"

IEffectVST* CreateEffectInstance(audioMasterCallback host)
{
  Quarnix* plug = new Quarnix();
  plug->SetHostCallback(host);
  return plug;
}
