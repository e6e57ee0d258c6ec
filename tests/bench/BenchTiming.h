// The conditions the unit benchmarks share: 48 kHz, 512-frame blocks, a settling time and
// a long silence (where free-decaying states would reach denormal numbers).
#pragma once

namespace bench
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kSettleBlocks = 200;      // about 2 s
constexpr int kSilenceBlocks = 10 * 94; // about 10 s
} // namespace bench
