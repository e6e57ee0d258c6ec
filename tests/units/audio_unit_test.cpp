/*
 * Checks the bypass ramp of a unit built on AudioProcessingUnit, and buffer growth. SetBypass
 * starts a 500-frame ramp already one step in. Each AdvanceBypassRamp moves the ramp one step of
 * 0.002 and holds it once it reaches its end. A repeated SetBypass of the same state leaves the
 * ramp where it is. Buffers grow cleared, never shrink, and free to null and zero.
 */
#include "units/AudioUnit.h"

#include <gtest/gtest.h>

namespace
{
struct Unit : Halvaren::AudioProcessingUnit
{
};

TEST(AudioUnit, BypassRampRunsFiveHundredFrames)
{
  Unit u;
  u.SetBypass(true);
  // One 0.002 step is taken at once, so 499 further steps reach exactly 0.
  EXPECT_EQ(u.bypassRamp, 0.998);
  for (int i = 0; i < 499; ++i)
  {
    ASSERT_GT(u.bypassRamp, 0.0) << i;
    u.AdvanceBypassRamp();
  }
  EXPECT_EQ(u.bypassRamp, 0.0); // exactly 0 after 499 advances
  EXPECT_TRUE(u.IsFullyBypassed());
  u.AdvanceBypassRamp();
  EXPECT_EQ(u.bypassRamp, 0.0);

  u.SetBypass(false);
  EXPECT_EQ(u.bypassRamp, 0.002);
  for (int i = 0; i < 499; ++i)
    u.AdvanceBypassRamp();
  EXPECT_EQ(u.bypassRamp, 1.0);
}

TEST(AudioUnit, RampRestartsFromItsEndValueAndIgnoresRepeats)
{
  Unit u;
  u.SetBypass(true);
  for (int i = 0; i < 100; ++i)
    u.AdvanceBypassRamp();
  const double mid = u.bypassRamp;
  u.SetBypass(true);
  EXPECT_EQ(u.bypassRamp, mid);
  u.SetBypass(false);
  // Turning bypass off partway restarts from the first step toward 1, not from the midpoint.
  EXPECT_EQ(u.bypassRamp, 0.002);
}

TEST(Buffers, ReserveGrowsClearedAndNeverShrinks)
{
  Halvaren::StereoBuffer b;
  b.Reserve(4);
  b.left[3] = 1.0;
  b.Reserve(2);
  EXPECT_EQ(b.size, 4);
  EXPECT_EQ(b.left[3], 1.0);
  b.Reserve(8);
  EXPECT_EQ(b.size, 8);
  // Growing clears every frame, including the 1.0 written at frame 3 before.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(b.left[i] + b.right[i], 0.0);
  Halvaren::MonoBuffer m;
  m.Reserve(3);
  m.data[0] = 2.0;
  m.Reserve(3);
  EXPECT_EQ(m.data[0], 2.0);
  m.Free();
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(m.size, 0);
}
} // namespace
