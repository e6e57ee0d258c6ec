/*
 * Next advances the thread-local state and returns its bits 16 to 30, a value from 0 to 32767.
 */
#include "core/Random.h"

namespace
{
thread_local uint32_t t_state = 1;
}

namespace Random
{
void Seed(uint32_t seed) { t_state = seed; }

int Next()
{
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int>((t_state >> 16) & 0x7FFFu);
}

uint32_t State() { return t_state; }
} // namespace Random
