#include "plugin/HostIdentification.h"

#include "plugin/IEffectBase.h"

namespace
{
struct HostFragment
{
  const char* fragment;
  int32_t code;
};

// The order decides overlaps: the first fragment contained wins, so every name holding
// "live" (Olive too) is Live unless an earlier fragment matched.
constexpr HostFragment kFragments[] = {
    {"cubase", kHostCubase},
    {"reaper", kHostReaper},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostSonar},
    {"samplitude", kHostSamplitude},
    {"fruity", kHostFLStudio},
    {"live", kHostLive},
    {"melodyne", kHostMelodyne},
    {"vstmanlib", kHostVSTScanner},
    {"aulab", kHostAULab},
    {"garageband", kHostGarageBand},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"sawstudio", kHostSAWStudio},
    {"logic", kHostLogic},
    {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostStudioOne},
    {"vst3plugintesthost", kHostVST3TestHost},
    {"protools", kHostProTools},
    {"ardour", kHostArdour},
    {"openmpt", kHostOpenMPT},
    {"renoise", kHostRenoise},
    {"standalone", kHostStandalone},
};

char LowerAscii(char c)
{
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text contains the lower-case fragment in any letter case. No copy is made, so
// there is no buffer for a long name to overrun.
bool ContainsIgnoringCase(const char* text, const char* fragment)
{
  for (const char* start = text; *start; ++start)
  {
    const char* t = start;
    const char* f = fragment;
    while (*f && LowerAscii(*t) == *f)
    {
      ++t;
      ++f;
    }
    if (!*f)
      return true;
  }
  return false;
}
} // namespace

int32_t LookUpHostCode(const char* productName)
{
  if (!productName)
    return kHostUnknown;
  for (const HostFragment& entry : kFragments)
  {
    if (ContainsIgnoringCase(productName, entry.fragment))
      return entry.code;
  }
  return kHostUnknown;
}

void IdentifyHost(IEffectBase& effect, const char* productName, int32_t hostVersion)
{
  effect.SetHost(LookUpHostCode(productName), hostVersion);
  effect.OnHostKnown();
}
