// IEffectVST and its host: what the plug-in asks of the host (process level, time and
// transport, the host's name) and what it answers about itself (identity, capabilities,
// vendor-specific calls).
#include "vst2/IEffectVST.h"

#include "plugin/HostIdentification.h"
#include "vst2/IEffectVSTInternal.h"

#include <climits>
#include <cstring>

using namespace vst2binding;

namespace
{
constexpr int32_t kTimeFlagsForTransport =
    kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;
} // namespace

// Every request to the host goes through here; with no host callback each request answers 0, which
// the callers below read as no answer or no time info.
VstIntPtr IEffectVST::CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
  return host_ ? host_(&effect_, opcode, index, value, ptr, opt) : 0;
}

bool IEffectVST::IsOffline()
{
  // Offline only when the host names that process level; no host or any other level counts as
  // realtime.
  return CallHost(audioMasterGetCurrentProcessLevel) == kVstProcessLevelOffline;
}

const VstTimeInfo* IEffectVST::GetTimeInfo(VstInt32 flags)
{
  // The host answers with a pointer to its own time record, or 0; flags asks it to fill the fields
  // those bits name.
  return reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, flags));
}

int32_t IEffectVST::GetSamplePosition()
{
  const VstTimeInfo* t = GetTimeInfo(0);
  // Written as a negated comparison so that a NaN position is refused along with a negative one.
  if (!t || !(t->samplePos >= 0.0))
    return 0;
  // Past 2^31 samples (12 hours at 48 kHz) the position no longer fits: it stays at the top.
  const double rounded = t->samplePos + 0.5;
  // Rounded to the nearest sample: 99.6 becomes 100.1 and is cut to 100.
  return rounded >= double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(rounded);
}

double IEffectVST::GetTempo()
{
  if (!host_)
    return 0.0;
  const VstTimeInfo* t = GetTimeInfo(kVstTempoValid);
  // A tempo the host did not mark valid, or a negative or NaN one, reads as 0.
  if (!t || !(t->flags & kVstTempoValid) || !(t->tempo >= 0.0))
    return 0.0;
  return t->tempo;
}

void IEffectVST::GetTimeSignature(int* numerator, int* denominator)
{
  // Both outputs are cleared first, so a caller sees 0/0 whenever the host gives no usable
  // signature.
  if (numerator)
    *numerator = 0;
  if (denominator)
    *denominator = 0;
  const VstTimeInfo* t = GetTimeInfo(kVstTimeSigValid);
  if (!t || !(t->flags & kVstTimeSigValid) || t->timeSigNumerator < 0 || t->timeSigDenominator < 0)
    return;
  if (numerator)
    *numerator = t->timeSigNumerator;
  if (denominator)
    *denominator = t->timeSigDenominator;
}

void IEffectVST::GetTransportInfo(TransportInfo* info)
{
  const VstTimeInfo* t = GetTimeInfo(kTimeFlagsForTransport);
  // The host must mark at least one of the asked-for fields valid; each field below is written
  // only when its own flag is set and its value is in range, so the rest keep what the caller put
  // there.
  if (!info || !t || !(t->flags & kTimeFlagsForTransport))
    return;
  info->samplePosition = t->samplePos;
  if ((t->flags & kVstPpqPosValid) && t->ppqPos >= 0.0)
    info->ppqPosition = t->ppqPos;
  if ((t->flags & kVstTempoValid) && t->tempo > 0.0)
    info->tempo = t->tempo;
  if ((t->flags & kVstBarsValid) && t->barStartPos >= 0.0)
    info->lastBarPosition = t->barStartPos;
  if ((t->flags & kVstCyclePosValid) && t->cycleStartPos >= 0.0 && t->cycleEndPos >= 0.0)
  {
    info->cycleStart = t->cycleStartPos;
    info->cycleEnd = t->cycleEndPos;
  }
  if ((t->flags & kVstTimeSigValid) && t->timeSigNumerator > 0 && t->timeSigDenominator > 0)
  {
    info->timeSigNumerator = t->timeSigNumerator;
    info->timeSigDenominator = t->timeSigDenominator;
  }
  // The play and cycle states are read from the flags whether or not they are set, so they end up
  // false when the host leaves them clear.
  info->transportRunning = (t->flags & kVstTransportPlaying) != 0;
  info->cycleActive = (t->flags & kVstTransportCycleActive) != 0;
}

int32_t IEffectVST::GetHostCode()
{
  const int32_t known = IEffectBase::GetHostCode();
  if (known != kHostNotIdentified)
    return known;
  char product[256] = {};
  CallHost(audioMasterGetProductString, 0, 0, product);
  // Forces a terminator in the last byte.
  product[sizeof product - 1] = 0; // a host that fills the whole buffer leaves no terminator
  int32_t hostVersion = 0;
  if (product[0])
  {
    const int64_t v = CallHost(audioMasterGetVendorVersion);
    // The decimal version is packed into bytes: 20304 gives 2, 3 and 4, so 0x00020304.
    hostVersion = static_cast<int32_t>(((v / 10000) << 16) | (((v % 10000) / 100) << 8) | (v % 100));
  }
  // The result is stored, so later calls answer from IEffectBase without asking the host again.
  SetHost(LookUpHostCode(product), hostVersion);
  return IEffectBase::GetHostCode();
}

std::optional<VstIntPtr> IEffectVST::DispatchHostInfo(VstInt32 opcode,
                                                      VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
  switch (opcode)
  {
  case effIdentify:
    return FourCC('N', 'v', 'E', 'f');
  case effGetPlugCategory:
    return IsInstrument() ? kPlugCategSynth : kPlugCategEffect;
  case effGetEffectName:
    return CopyOut(ptr, GetEffectName(), 1);
  case effGetVendorString:
    return CopyOut(ptr, GetMakerName(), 1);
  case effGetProductString:
    return CopyOut(ptr, GetProductName(), 1);
  case effGetVendorVersion:
    return HostVersionNumber(GetVersion());
  case effVendorSpecific:
    return VendorSpecific(index, value, ptr, opt);
  case effCanDo:
    return ptr ? CanDo(static_cast<const char*>(ptr)) : 0;
  case effGetTailSize:
    return GetTailSize();
  case effGetVstVersion:
    return kVstVersion;
  case effGetMidiKeyName: {
    MidiKeyName* key = static_cast<MidiKeyName*>(ptr);
    if (!key)
      return 0;
    // Cleared first, so a key the plug-in has no name for leaves an empty name.
    key->keyName[0] = 0;
    return GetMidiNoteName(key->thisKeyNumber, key->keyName) ? 1 : 0;
  }
  default:
    // std::nullopt marks an opcode none of these cases answers.
    return std::nullopt;
  }
}

VstIntPtr IEffectVST::CanDo(const char* text)
{
  Trace("IEffectVST::VSTDispatcher", __LINE__, "VSTCanDo(%s)", text);
  // Time info is always claimed; the four MIDI capabilities only when the plug-in does MIDI.
  if (std::strcmp(text, "receiveVstTimeInfo") == 0)
    return 1;
  if (DoesMidi())
  {
    for (const char* midi : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent"})
      if (std::strcmp(text, midi) == 0)
        return 1;
  }
  if (std::strcmp(text, "hasCockosExtensions") == 0 || std::strcmp(text, "hasCockosViewAsConfig") == 0)
    return kCockosAnswer;
  return 0;
}

VstIntPtr IEffectVST::VendorSpecific(int index, VstIntPtr value, void* ptr, float opt)
{
  // value carries a parameter index and opt a normalized value for it.
  const bool inRange = value >= 0 && value < NParams();
  if (index == kVendorParamDisplayForValue)
  {
    if (!ptr)
      return 0;
    if (inRange)
    {
      const ParamRecord* p = GetParam(static_cast<int>(value));
      char text[128];
      p->GetDisplayTextFor(p->FromNormalized(static_cast<double>(opt)), text, sizeof text);
      CopyOut(ptr, text, 0);
    }
    // The vendor answer is given even for an index out of range, with the buffer left untouched.
    return kVendorAnswer;
  }
  if (index == kVendorParamIsStepped)
    return inRange && GetParam(static_cast<int>(value))->Type() != kTypeDouble ? kVendorAnswer : 0;
  return 0;
}
