// Program text files: any bytes must read safely into a program whose values stay
// inside [0, 1] and whose name holds at most 32 characters.
#include "plugin/QuarnixProgram.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (file == nullptr)
    return 0; // an empty input has no stream
  Halvaren::QuarnixProgram program;
  std::string curve;
  const bool ok = program.ParseStream(file, curve);
  std::fclose(file);
  if (!ok)
    return 0;
  if (program.name.size() > 32)
    __builtin_trap();
  if (curve.size() > size)
    __builtin_trap();
  for (int id = 0; id < Halvaren::QuarnixProgram::kNumKeys; ++id)
  {
    const double v = program.GetValue(id);
    if (!(v >= 0.0 && v <= 1.0))
      __builtin_trap();
  }
  // What was read writes back as a program file of its own.
  const std::string text = program.MakeText(curve);
  if (text.find("[Quarnix_Program]\nName = ") != 0)
    __builtin_trap();
  return 0;
}
