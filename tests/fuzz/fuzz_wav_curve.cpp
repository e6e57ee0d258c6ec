// WAV curve files: any bytes must parse within the file, and whatever is accepted must
// make a curve of finite points inside [-1, 1].
#include "units/CurveFiles.h"

#include <cmath>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Halvaren::WaveFile file;
  if (!file.Parse(data, size))
    return 0;
  // Never more frames than the file has bytes for.
  if (file.frames.size() * static_cast<size_t>(file.bytesPerSample) > size)
    __builtin_trap();
  std::vector<double> points;
  if (!Halvaren::CurveFromFrames(file.frames, points))
  {
    if (!file.frames.empty())
      __builtin_trap();
    return 0;
  }
  if (points.size() != static_cast<size_t>(Halvaren::kCurvePoints))
    __builtin_trap();
  for (double p : points)
    if (!(p >= -1.0 && p <= 1.0))
      __builtin_trap();
  return 0;
}
