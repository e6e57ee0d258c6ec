// The curve text reader takes CSV files and the curve line of program files: any bytes,
// fed whole or in pieces, must read safely and give the same result either way.
#include "units/CurveFiles.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<double> whole;
  const bool accepted = Halvaren::ParseCurveText(std::string_view(text, size), whole);
  if (accepted && whole.size() != static_cast<size_t>(Halvaren::kCurvePoints))
    __builtin_trap();

  // The same input in pieces whose sizes the input's first byte chooses.
  Halvaren::CurveTextReader reader(Halvaren::kCurvePoints);
  const size_t step = size > 0 ? 1 + data[0] % 61 : 1;
  for (size_t at = 0; at < size; at += step)
    if (!reader.Feed(text + at, size - at < step ? size - at : step))
      break;
  reader.Finish();
  if (reader.Complete() != accepted)
    __builtin_trap();
  if (accepted)
    for (size_t i = 0; i < whole.size(); ++i)
      if (!(reader.Values()[i] == whole[i]) && !(std::isnan(whole[i]) && std::isnan(reader.Values()[i])))
        __builtin_trap();

  // Whatever is accepted lands in a curve as finite values inside [-1, 1].
  static Halvaren::Distortion unit(nullptr);
  static const bool ready = (unit.Init(), true);
  (void)ready;
  if (Halvaren::CurveFromText(unit, std::string_view(text, size)) != accepted)
    __builtin_trap();
  const Halvaren::DistortionCurve* curve = unit.GetCurrentCurve();
  for (int i = 0; i < curve->pointCount; ++i)
    if (!(curve->current.data[i] >= -1.0 && curve->current.data[i] <= 1.0))
      __builtin_trap();
  return 0;
}
