/*
 * Describes each parameter slot and converts its values between native units, a 0..1 control
 * position and text. makeParamInfo fills each description with three function pointers chosen from
 * these static converters, so callers map a value through info.toControl(info, v) without knowing
 * its scale: linear, rounded integer, base-1.5 logarithm or base-2 exponent. Text is written in
 * the classic locale, and defaultParamsOf builds a design's default block from the same
 * descriptions.
 */
#include "dsp/Params.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Dsp
{
namespace
{
double logBase15(double u)
{
  // The base cancels in the ratios that logToControl and logToNative form, so positions are
  // proportional to the logarithm of the value.
  return std::log(u) / std::log(1.5);
}

std::ostringstream textStream()
{
  std::ostringstream out;
  // The classic locale keeps the decimal point a period and adds no digit grouping, whatever the
  // global locale is.
  out.imbue(std::locale::classic());
  return out;
}

// Truncated towards zero; adding 0.0 turns a truncated -0.x into 0 rather than "-0".
std::string truncatedText(double v)
{
  std::ostringstream out = textStream();
  // Example: 2000.7 gives "2000" and -0.4 gives "0".
  out << std::fixed << std::setprecision(0) << (std::trunc(v) + 0.0);
  return out.str();
}

std::string fixedText(double v, int decimals)
{
  std::ostringstream out = textStream();
  out << std::fixed << std::setprecision(decimals) << v;
  return out.str();
}
} // namespace

double ParamInfo::linearToControl(const ParamInfo& info, double v)
{
  // Example for Gain (-24..24): -6 dB maps to (-6 + 24) / 48 = 0.375.
  return (v - info.minValue) / (info.maxValue - info.minValue);
}

double ParamInfo::linearToNative(const ParamInfo& info, double x)
{
  return (info.maxValue - info.minValue) * x + info.minValue;
}

double ParamInfo::integerToNative(const ParamInfo& info, double x)
{
  // Rounds half up: for Order with maxOrder 8, x = 0.5 gives floor(7 * 0.5 + 1 + 0.5) = 5.
  return std::floor((info.maxValue - info.minValue) * x + info.minValue + 0.5);
}

double ParamInfo::logToControl(const ParamInfo& info, double v)
{
  const double lo = logBase15(info.minValue);
  const double hi = logBase15(info.maxValue);
  return (logBase15(v) - lo) / (hi - lo);
}

double ParamInfo::logToNative(const ParamInfo& info, double x)
{
  const double lo = logBase15(info.minValue);
  const double hi = logBase15(info.maxValue);
  return std::pow(1.5, (hi - lo) * x + lo);
}

double ParamInfo::pow2ToControl(const ParamInfo& info, double v)
{
  // minValue and maxValue are exponents here: a Q (-4..4) of 1 has log2 of 0, so its position is 4
  // / 8 = 0.5.
  return (std::log2(v) - info.minValue) / (info.maxValue - info.minValue);
}

double ParamInfo::pow2ToNative(const ParamInfo& info, double x)
{
  return std::pow(2.0, (info.maxValue - info.minValue) * x + info.minValue);
}

std::string ParamInfo::integerToText(const ParamInfo&, double v)
{
  return truncatedText(v);
}

std::string ParamInfo::hertzToText(const ParamInfo&, double v)
{
  return truncatedText(v) + " Hz";
}

std::string ParamInfo::realToText(const ParamInfo&, double v)
{
  return fixedText(v, 3);
}

std::string ParamInfo::decibelToText(const ParamInfo&, double v)
{
  const double a = std::fabs(v);
  // Fewer decimals as the magnitude grows: 0.01 gives "0.010 dB", -6 gives "-6.00 dB" and 12 gives
  // "12.0 dB".
  return fixedText(v, a < 1 ? 3 : (a < 10 ? 2 : 1)) + " dB";
}

ParamInfo makeParamInfo(ParamSlot slot, int maxOrder)
{
  using P = ParamInfo;
  switch (slot)
  {
  case ParamSlot::SampleRate:
    return {SampleRate, "Fs", "Sample Rate", 11025, 192000, 44100, P::linearToControl, P::linearToNative,
            P::hertzToText};
  case ParamSlot::Order:
    return {Order, "Order", "Order", 1, double(maxOrder), 2, P::linearToControl, P::integerToNative,
            P::integerToText};
  case ParamSlot::CutoffFrequency:
    return {Frequency, "Fc", "Cutoff Frequency", 10, 22040, 2000, P::logToControl, P::logToNative,
            P::hertzToText};
  case ParamSlot::CenterFrequency:
    return {Frequency, "Fc", "Center Frequency", 10, 22040, 2000, P::logToControl, P::logToNative,
            P::hertzToText};
  case ParamSlot::BandwidthHz:
    return {BandwidthHz, "BW", "Bandwidth (Hz)", 10, 22040, 1720, P::logToControl, P::logToNative,
            P::hertzToText};
  case ParamSlot::Gain:
    return {Gain, "Gain", "Gain", -24, 24, -6, P::linearToControl, P::linearToNative, P::decibelToText};
  case ParamSlot::RippleDb:
    return {RippleDb, "Ripple", "Ripple dB", 0.001, 12, 0.01, P::linearToControl, P::linearToNative,
            P::decibelToText};
  case ParamSlot::Q:
    return {Q, "Q", "Resonance", -4, 4, 1, P::pow2ToControl, P::pow2ToNative, P::realToText};
  case ParamSlot::BandwidthOctaves:
    return {BandwidthOctaves, "BW", "Bandwidth (Octaves)", -4, 4, 1, P::pow2ToControl, P::pow2ToNative,
            P::realToText};
  }
  // Reached only for a slot value outside the enumerators, since each case returns.
  throwInvalidParamInfo();
}

void throwInvalidParamInfo()
{
  throw std::logic_error("invalid usage of ParamInfo");
}

FilterParams defaultParamsOf(const ParamSlot* slots, int count, int maxOrder)
{
  FilterParams block{};
  // Elements from count onward keep the zero of the value-initialised block.
  for (int i = 0; i < count; ++i)
    block[i] = makeParamInfo(slots[i], maxOrder).defaultValue;
  return block;
}
} // namespace Dsp
