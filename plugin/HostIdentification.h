// Which host runs the plug-in, from the product name that the host reports.
#pragma once

#include <cstdint>

class IEffectBase;

// Host codes; -1 (not yet known) is the plug-in base's start value, 0 an unknown host.
enum HostCode : int32_t
{
  kHostNotIdentified = -1,
  kHostUnknown = 0,
  kHostReaper = 1,
  kHostProTools = 2,
  kHostCubase = 3,
  kHostNuendo = 4,
  kHostSonar = 5,
  kHostVegas = 6,
  kHostFLStudio = 7,
  kHostSamplitude = 8,
  kHostLive = 9,
  kHostTracktion = 10,
  kHostNTracks = 11,
  kHostMelodyne = 12,
  kHostVSTScanner = 13,
  kHostAULab = 14,
  kHostForte = 15,
  kHostChainer = 16,
  kHostAudition = 17,
  kHostOrion = 18,
  kHostBias = 19,
  kHostSAWStudio = 20,
  kHostLogic = 21,
  kHostGarageBand = 22,
  kHostDigitalPerformer = 23,
  kHostStandalone = 24,
  kHostAudioMulch = 25,
  kHostStudioOne = 26,
  kHostVST3TestHost = 27,
  kHostArdour = 28,
  kHostRenoise = 29,
  kHostOpenMPT = 30,
};

// The host code of a product name: the first of a fixed list of fragments that the name
// contains, ignoring letter case; 0 when none is contained or the name is null. Names
// of any length are searched whole.
int32_t LookUpHostCode(const char* productName);

// What both bindings do once the host has named itself: store the code and version in
// the plug-in base, then tell the plug-in.
void IdentifyHost(IEffectBase& effect, const char* productName, int32_t hostVersion);
