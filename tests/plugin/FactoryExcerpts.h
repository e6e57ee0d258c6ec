// Short excerpts of what every factory program makes of a fixed stereo signal, at 44.1 and
// 48 kHz, and the text file that keeps them. The generator writes the file once from a
// known-good build; the reference test renders the excerpts again and compares, so a
// change that was meant to leave the sound alone (an optimisation, a refactoring) shows
// every sample it moved.
#pragma once

#include "QuarnixTestSupport.h"
#include "tests/FactoryDigest.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qxtest
{
constexpr double kExcerptRates[] = {44100.0, 48000.0};
constexpr int kExcerptBlock = 512;
constexpr int kExcerptBlocks = 10;
// Frames kept from the start (smoothers and filter glides still moving) and from the end
// (settled) of the rendered stretch.
constexpr int kExcerptFrames = 64;

inline void FillExcerptInput(Block& b, double rate, int start)
{
  FillFactorySignal(b.left.data(), b.right.data(), static_cast<int>(b.left.size()), rate, start);
}

// The excerpt of one program at one rate: left and right interleaved, the first frames
// then the last.
inline std::vector<double> RenderFactoryExcerpt(int program, double rate)
{
  auto q = std::make_unique<Quarnix>();
  Prepare(*q, rate, kExcerptBlock);
  std::vector<double> excerpt;
  if (!q->RestorePreset(program))
    return excerpt;
  Block b(kExcerptBlock);
  for (int k = 0; k < kExcerptBlocks; ++k)
  {
    FillExcerptInput(b, rate, k * kExcerptBlock);
    b.Run(*q);
    const bool first = k == 0;
    const bool last = k == kExcerptBlocks - 1;
    if (!first && !last)
      continue;
    const int from = first ? 0 : kExcerptBlock - kExcerptFrames;
    for (int i = from; i < from + kExcerptFrames; ++i)
    {
      excerpt.push_back(b.outLeft[i]);
      excerpt.push_back(b.outRight[i]);
    }
  }
  return excerpt;
}

// One line per program and rate: "<program> <rate> <values...>", each value with ten
// decimals (far finer than the comparison's tolerance), or exactly (hexadecimal) for a
// check that a change left the output bit-identical.
inline std::string FormatExcerptLine(int program, double rate, const std::vector<double>& excerpt, bool exact = false)
{
  std::string line = std::to_string(program) + " " + std::to_string(int(rate));
  char number[64];
  for (double v : excerpt)
  {
    std::snprintf(number, sizeof number, exact ? " %a" : " %.10f", v);
    line += number;
  }
  return line;
}
} // namespace qxtest
