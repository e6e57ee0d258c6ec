// Short excerpts of what every factory program makes of a fixed stereo signal, at 44.1 and
// 48 kHz, and the text file that keeps them. The generator writes the file once from a
// known-good build; the reference test renders the excerpts again and compares, so a
// change that was meant to leave the sound alone (an optimisation, a refactoring) shows
// every sample it moved.
#pragma once

#include "QuarnixTestSupport.h"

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

// Two partials per channel, different on each side, at frequencies in Hz so that both
// rates hear the same signal.
inline void FillExcerptInput(Block& b, double rate, int start)
{
  constexpr double kTwoPi = 6.283185307179586;
  for (size_t i = 0; i < b.left.size(); ++i)
  {
    const double t = double(start + int(i)) / rate;
    b.left[i] = 0.5 * std::sin(kTwoPi * 97.0 * t) + 0.3 * std::sin(kTwoPi * 1201.0 * t);
    b.right[i] = 0.4 * std::sin(kTwoPi * 151.0 * t + 1.0) + 0.3 * std::sin(kTwoPi * 2903.0 * t);
  }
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
