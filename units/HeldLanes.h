// ForEachLane for bodies that carry their block constants by value. The body is copied
// into the loops: a setting the body holds by value is then a local of the loop that stays
// in a register, where one reached through a reference (or a body reached through one)
// must be read again after every store to the samples, which as far as the compiler knows
// could have overwritten it.
#pragma once

#include "core/Lanes.h"

namespace Halvaren
{
// InQuads on this function's own copy of the body.
template <class Body>
QX_AVX2 int InQuadsHeld(int i, int to, Body body)
{
  return InQuads(i, to, body);
}

// body(lane, i) for i = from .. to-1 as ForEachLane runs it: quads where WideLanes(), then
// pairs, then doubles.
template <class Body>
void ForEachLaneHeld(int from, int to, Body body)
{
  int i = from;
  if constexpr (kFourLaneLoops)
    if (WideLanes())
      i = InQuadsHeld(from, to, body);
  for (; i + 2 <= to; i += 2)
    body(Pair{}, i);
  for (; i < to; ++i)
    body(0.0, i);
}
} // namespace Halvaren
