// The first byte of a binding fuzz target's input picks the host path it drives; the seed
// generator (make_fuzz_seeds.cpp) writes its seeds with the same numbers.
#pragma once

#include <cstdint>

namespace qxfuzz
{
// fuzz_vst2
enum Vst2Path : uint8_t
{
  kBankChunk,
  kProgramChunk,
  kFxpFile,
  kProgramFile,
  kParameterText,
  kProgramName,
  kEvents,
  kVst2PathCount
};

// fuzz_vst3
enum Vst3Path : uint8_t
{
  kState,
  kEditorState,
  kParamValueText,
  kVst3PathCount
};
} // namespace qxfuzz
