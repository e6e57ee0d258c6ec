// Filter parameter blocks and the descriptions that map each parameter between its
// native unit, a 0..1 control position and display text.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace Dsp
{
// Element i holds the native value of parameter i of a design; elements at or beyond the
// design's parameter count carry no meaning. The order is a double too (truncated on use).
using FilterParams = std::array<double, 8>;

enum FilterKind : int
{
  LowPass = 0,
  HighPass = 1,
  BandPass = 2,
  BandStop = 3,
  LowShelf = 4,
  HighShelf = 5,
  BandShelf = 6,
};

// Callers look parameters up by these numbers, so they never change. 6 is unassigned.
enum ParamKind : int
{
  SampleRate = 0,
  Frequency = 1,
  Q = 2,
  BandwidthOctaves = 3,
  BandwidthHz = 4,
  Gain = 5,
  Order = 7,
  RippleDb = 8,
};

struct ParamInfo
{
  using ToControl = double (*)(const ParamInfo&, double nativeValue);
  using ToNative = double (*)(const ParamInfo&, double controlValue);
  using ToText = std::string (*)(const ParamInfo&, double nativeValue);

  int32_t kind;
  const char* shortName;
  const char* label;
  // For Q and BandwidthOctaves these are base-2 exponents, not native values.
  double minValue;
  double maxValue;
  double defaultValue;
  ToControl toControl;
  ToNative toNative;
  ToText toText;

  static double linearToControl(const ParamInfo& info, double v);
  static double linearToNative(const ParamInfo& info, double x);
  static double integerToNative(const ParamInfo& info, double x);
  static double logToControl(const ParamInfo& info, double v);
  static double logToNative(const ParamInfo& info, double x);
  static double pow2ToControl(const ParamInfo& info, double v);
  static double pow2ToNative(const ParamInfo& info, double x);

  static std::string integerToText(const ParamInfo& info, double v);
  static std::string hertzToText(const ParamInfo& info, double v);
  static std::string realToText(const ParamInfo& info, double v);
  static std::string decibelToText(const ParamInfo& info, double v);
};

// The parameter descriptions the designs are made of. The Frequency kind comes with two
// labels, so the slot (not the kind) picks the description.
enum class ParamSlot
{
  SampleRate,
  Order,
  CutoffFrequency,
  CenterFrequency,
  BandwidthHz,
  Gain,
  RippleDb,
  Q,
  BandwidthOctaves,
};

// maxOrder only matters for the Order slot.
ParamInfo makeParamInfo(ParamSlot slot, int maxOrder);

// Raised for a parameter index outside the design's range; a misuse, never expected.
[[noreturn]] void throwInvalidParamInfo();

// Brings a requested block into the range a design can be built from, in place of the
// previously accepted block `accepted`. Returns false, leaving `accepted` as it was, when
// the sample rate is not finite or not above 0: the design is then kept. Otherwise every
// parameter that is NaN, infinite or (for frequencies, bandwidths and Q) not above 0 keeps
// its previous value, the order is truncated and held to 1..maxOrder, frequencies are held
// to at most 0.49 times the sample rate and the ripple to at least 0.001 dB.
// Inline: a glide calls it on every sample, and with a design's own slot list the
// compiler resolves the slots once instead of on every call.
inline bool acceptParams(const ParamSlot* slots, int count, int maxOrder, const FilterParams& requested,
                  FilterParams& accepted)
{
  // The sample rate comes first in every design; the frequency limits depend on it.
  const double fs = requested[0];
  if (!std::isfinite(fs) || fs <= 0)
    return false;
  accepted[0] = fs;
  for (int i = 1; i < count; ++i)
  {
    const double v = requested[i];
    if (!std::isfinite(v))
      continue;
    switch (slots[i])
    {
    case ParamSlot::Order:
      accepted[i] = std::clamp(std::trunc(v), 1.0, double(maxOrder));
      break;
    case ParamSlot::CutoffFrequency:
    case ParamSlot::CenterFrequency:
    case ParamSlot::BandwidthHz:
    case ParamSlot::Q:
    case ParamSlot::BandwidthOctaves:
      if (v > 0)
        accepted[i] = v;
      break;
    case ParamSlot::RippleDb:
      accepted[i] = std::max(v, 0.001);
      break;
    default:
      accepted[i] = v;
      break;
    }
  }
  // Held after the substitution, so that a kept frequency also follows a new sample rate.
  for (int i = 1; i < count; ++i)
    if (slots[i] == ParamSlot::CutoffFrequency || slots[i] == ParamSlot::CenterFrequency)
      accepted[i] = std::min(accepted[i], 0.49 * fs);
  return true;
}


// The default block of a design: each parameter's default, 0 beyond the count.
FilterParams defaultParamsOf(const ParamSlot* slots, int count, int maxOrder);
} // namespace Dsp
