// The factory digest: two seconds of a fixed stereo signal through a factory program, at
// a rate, in blocks of changing sizes, hashed over every output bit. The same rendering
// serves the plug-in class itself and a built module driven through its host interface,
// so that a module can be shown to sound exactly like the build it was made from.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qxtest
{
constexpr double kDigestRates[] = {44100.0, 96000.0};
// The block size the plug-in is prepared for; the blocks themselves vary up to it.
constexpr int kDigestMaxBlock = 1024;
constexpr int kDigestBlockSizes[] = {512, 37, 1024, 1, 300, 64};

// Two partials per channel, different on each side, at frequencies in Hz so that every
// rate hears the same signal.
inline void FillFactorySignal(double* left, double* right, int frames, double rate, int start)
{
  constexpr double kTwoPi = 6.283185307179586;
  for (int i = 0; i < frames; ++i)
  {
    const double t = double(start + i) / rate;
    left[i] = 0.5 * std::sin(kTwoPi * 97.0 * t) + 0.3 * std::sin(kTwoPi * 1201.0 * t);
    right[i] = 0.4 * std::sin(kTwoPi * 151.0 * t + 1.0) + 0.3 * std::sin(kTwoPi * 2903.0 * t);
  }
}

// FNV-1a over the bytes of the samples.
inline uint64_t DigestSamples(uint64_t h, const double* x, int n)
{
  const auto* bytes = reinterpret_cast<const unsigned char*>(x);
  for (size_t i = 0; i < sizeof(double) * static_cast<size_t>(n); ++i)
    h = (h ^ bytes[i]) * 0x100000001b3ull;
  return h;
}

// Renders the digest's two seconds through process(inputs, outputs, frames), a plug-in
// already prepared for the rate and kDigestMaxBlock with its program chosen.
template <class Process>
uint64_t RenderFactoryDigest(double rate, Process&& process)
{
  std::vector<double> left(kDigestMaxBlock), right(kDigestMaxBlock), outLeft(kDigestMaxBlock),
      outRight(kDigestMaxBlock);
  double* in[] = {left.data(), right.data()};
  double* out[] = {outLeft.data(), outRight.data()};
  uint64_t h = 0xcbf29ce484222325ull;
  int done = 0;
  for (int k = 0; done < 2 * int(rate); ++k)
  {
    const int frames = kDigestBlockSizes[k % 6];
    FillFactorySignal(left.data(), right.data(), frames, rate, done);
    std::fill(outLeft.begin(), outLeft.end(), 0.0);
    std::fill(outRight.begin(), outRight.end(), 0.0);
    process(in, out, frames);
    h = DigestSamples(h, outLeft.data(), frames);
    h = DigestSamples(h, outRight.data(), frames);
    done += frames;
  }
  return h;
}

// One line of the digest file: "<program> <rate> <hash>".
inline std::string FormatDigestLine(int program, double rate, uint64_t digest)
{
  char line[64];
  std::snprintf(line, sizeof line, "%d %d %016llx", program, int(rate), static_cast<unsigned long long>(digest));
  return line;
}
} // namespace qxtest
