/*
 * Maps a parameter between plain values held in [min, max] and the 0..1 normalised scale, and
 * turns values into display text. Set holds a plain value inside the range. SetNormalized passes
 * through Unstepped, which applies the shape curve, and then FromNormalized, which rounds
 * non-double types to their step. Both setters skip values that are not finite and write through
 * the atomic Store, while GetNormalized runs the curve backwards. Display texts are packed
 * DisplayText entries in a HeapBuffer, matched on the truncated plain value, and other values fall
 * back to a number printed with the step-derived displayPrecision.
 */
#include "plugin/ParamRecord.h"

#include "core/TextIO.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

ParamRecord::ParamRecord()
    : type(kTypeNone), value(0.0), min(0.0), max(1.0), step(1.0), shape(1.0), defaultValue(0.0),
      displayPrecision(0), name{}, label{}, group{}, negateDisplay(false), canAutomate(true), displayTexts(4096)
{
}

int32_t ParamRecord::PrecisionFromStep(double stepValue)
{
  // Counts decimal places by multiplying by ten until the value is whole. Step 0.25 becomes 2.5,
  // then 25, giving 2, and step 1 gives 0. A step such as 1/3 never becomes whole and stops at 6,
  // and a NaN or infinite step gives 0.
  int32_t decimals = 0;
  double x = stepValue;
  if (!std::isfinite(x))
    return 0;
  while (std::floor(x) != x && decimals < 6)
  {
    ++decimals;
    x *= 10.0;
  }
  return decimals;
}

void ParamRecord::InitDouble(const char* paramName, double defaultVal, double minValue, double maxValue,
                             double stepValue, const char* paramLabel, const char* paramGroup)
{
  // A type set before this call is kept, so stepped types still round in FromNormalized.
  if (type == kTypeNone)
    type = kTypeDouble;
  CopyText(name, sizeof name, paramName);
  CopyText(label, sizeof label, paramLabel);
  CopyText(group, sizeof group, paramGroup);
  Store(defaultVal);
  defaultValue = defaultVal;
  min = minValue;
  max = maxValue;
  step = stepValue;
  displayPrecision = PrecisionFromStep(stepValue);
  shape = 1.0;
}

double ParamRecord::Held(double v) const
{
  return v < min ? min : std::min(max, v);
}

double ParamRecord::GetNormalized(double plainValue) const
{
  const double v = Held(plainValue);
  // An empty range maps every value to 0 rather than dividing by zero.
  if (max == min)
    return 0.0;
  const double n = (v - min) / (max - min);
  // Undoes the curve in Unstepped. With shape 2, a plain value a quarter of the way up the range
  // gives sqrt(0.25) = 0.5.
  return shape == 1.0 ? n : std::pow(n, 1.0 / shape);
}

double ParamRecord::GetNormalized() const
{
  return GetNormalized(Value());
}

double ParamRecord::Unstepped(double normalized) const
{
  const double n = std::clamp(normalized, 0.0, 1.0);
  return min + (shape == 1.0 ? n : std::pow(n, shape)) * (max - min);
}

bool ParamRecord::HasDisplayTextFor(double plainValue) const
{
  const auto* entries = static_cast<const DisplayText*>(displayTexts.Get());
  const double truncated = std::trunc(plainValue);
  for (int i = 0; i < NDisplayTexts(); ++i)
    if (double(entries[i].value) == truncated && entries[i].text[0])
      return true;
  return false;
}

double ParamRecord::FromNormalized(double normalized) const
{
  double v = Unstepped(normalized);
  if (type != kTypeDouble && step > 0.0)
    v = std::floor(v / step + 0.5) * step;
  return std::min(v, max);
}

void ParamRecord::SetNormalized(double normalized)
{
  if (!std::isfinite(normalized))
    return;
  Store(FromNormalized(normalized));
}

void ParamRecord::Set(double plainValue)
{
  if (!std::isfinite(plainValue))
    return;
  Store(Held(plainValue));
}

bool ParamRecord::SetDisplayText(int32_t forValue, const char* text)
{
  const int n = NDisplayTexts();
  displayTexts.Resize((n + 1) * static_cast<int32_t>(sizeof(DisplayText)), false);
  // If the count did not grow, Resize could not enlarge the buffer, so nothing is written.
  if (NDisplayTexts() != n + 1)
    return false;
  DisplayText* entry = static_cast<DisplayText*>(displayTexts.Get()) + n;
  entry->value = forValue;
  CopyText(entry->text, sizeof entry->text, text);
  return true;
}

void ParamRecord::GetDisplayTextFor(double plainValue, char* out, size_t outSize) const
{
  if (!out || outSize == 0)
    return;
  const DisplayText* entries = static_cast<const DisplayText*>(displayTexts.Get());
  const double truncated = std::trunc(plainValue);
  for (int i = 0; i < NDisplayTexts(); ++i)
  {
    if (double(entries[i].value) == truncated && entries[i].text[0])
    {
      CopyText(out, outSize, entries[i].text);
      return;
    }
  }
  const double shown = negateDisplay ? -plainValue : plainValue;
  if (displayPrecision == 0)
  {
    const double t = std::trunc(shown);
    // Integer display shows 2.7 as 2 and, when negated, as -2. It clamps to the int32 range, and
    // NaN or infinity shows 0.
    const long long whole = std::isfinite(t) ? static_cast<long long>(std::clamp(t, -2147483648.0, 2147483647.0)) : 0;
    std::snprintf(out, outSize, "%lld", whole);
  }
  else
  {
    TextIO::FormatFixed(shown, displayPrecision, out, outSize);
  }
}
