// Block loops run four samples at a time where the processor has AVX2, two where it has
// not. A test of such a loop runs its check at both widths.
#pragma once

#include <gtest/gtest.h>

#include "core/Lanes.h"

// check() with two-lane loops, then with the widest the processor has.
template <class Check>
void ForEachLaneWidth(Check check)
{
  for (bool two : {true, false})
  {
    SCOPED_TRACE(two ? "two lanes" : "widest lanes");
    Halvaren::ForceTwoLanes(two);
    check();
  }
  Halvaren::ForceTwoLanes(false);
}
