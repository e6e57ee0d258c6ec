// The one pseudo-random generator of the plug-in. The factory curve tables and the
// curve noise depend on this exact sequence on every platform, so it is carried here
// instead of using the C runtime's rand: a 32-bit linear congruential generator,
// state := state * 214013 + 2531011, output (state >> 16) & 0x7FFF, kept per thread.
// A thread that never seeds starts from state 1.
#pragma once

#include <cstdint>

namespace Random
{
constexpr int kMax = 0x7FFF;

void Seed(uint32_t seed);
int Next();
uint32_t State();
} // namespace Random
