// The filter unit with every type in both slots, the equaliser and the dump/expand, with
// cutoffs, resonances, gains and sweeps at both extremes, at every common sample rate and
// after moving between them: white noise in, finite output out.
#include <gtest/gtest.h>

#include "ChainTestSignals.h"
#include "units/Equalizer.h"
#include "units/FilterUnit.h"
#include "units/IdleUnits.h"

namespace
{
using namespace Halvaren;

constexpr double kRates[] = {22050.0, 32000.0, 44100.0, 48000.0, 96000.0};
constexpr int kBlock = 512;
constexpr int kBlocks = 12; // past the 2048-sample glide and well into the settled filter

template <class Process>
void ExpectFiniteOnNoise(Process process, const char* what, double fs, int blocks = kBlocks)
{
  StereoBuffer b;
  for (int k = 0; k < blocks; ++k)
  {
    FillNoise(b, kBlock, 4.0);
    process(b);
    ASSERT_TRUE(AllFinite(b, kBlock)) << what << " at " << fs << " Hz, block " << k;
  }
}

TEST(FilterUnitsStability, WhiteNoiseGivesFiniteOutputEverywhere)
{
  for (double fs : kRates)
  {
    for (int type = 0; type < FilterUnit::kTypeCount; ++type)
      for (double hz : {20.0, 21000.0})
        for (double res : {0.0, 1.0})
        {
          FilterUnit unit;
          unit.SetSampleRate(fs);
          unit.saturator.SelectTable(nullptr);
          unit.saturator.amount = 1.0;
          unit.balance = 0.5;
          unit.SetTypeA(type);
          unit.SetTypeB(FilterUnit::kTypeCount - 1 - type);
          unit.SetSpeed(static_cast<double>(type % 2));
          unit.SetCutoff(hz);
          unit.SetResonance(res);
          SCOPED_TRACE(testing::Message() << "type " << type << " cutoff " << hz << " resonance " << res);
          ExpectFiniteOnNoise([&](StereoBuffer& b) { unit.ProcessBlock(b, kBlock); }, "filter unit", fs);
        }

    for (double control : {0.0, 1.0})
    {
      Equalizer eq;
      eq.SetSampleRate(fs);
      eq.SetLowControl(control);
      eq.SetMidControl(1.0 - control);
      eq.SetHighControl(control);
      ExpectFiniteOnNoise([&](StereoBuffer& b) { eq.ProcessBlock(b, kBlock); }, "equaliser", fs);
    }

    for (double sweep : {0.0, 0.001, 0.5, 0.999, 1.0})
    {
      DumpExpand de;
      de.SetSampleRate(fs);
      de.SetSweep(sweep);
      SCOPED_TRACE(testing::Message() << "sweep " << sweep);
      ExpectFiniteOnNoise([&](StereoBuffer& b) { de.ProcessBlock(b, kBlock); }, "dump/expand", fs);
    }
  }
}

TEST(FilterUnitsStability, MovingBetweenRatesWhileRunning)
{
  // Extremes set at one rate, then the rate changes under them (the way a host's reset
  // does it), in both directions, with the glides of the changes still running.
  FilterUnit unit;
  Equalizer eq;
  DumpExpand de;
  unit.saturator.SelectTable(nullptr);
  unit.saturator.amount = 0.5;
  unit.balance = 0.5;
  unit.SetCutoff(21000.0);
  unit.SetResonance(1.0);
  eq.SetHighControl(1.0);
  de.SetSweep(1.0);
  for (int type = 0; type < FilterUnit::kTypeCount; ++type)
  {
    unit.SetTypeA(type);
    unit.SetTypeB((type + 5) % FilterUnit::kTypeCount);
    for (double fs : {96000.0, 22050.0, 48000.0, 32000.0, 44100.0})
    {
      unit.SetSampleRate(fs);
      unit.ResetFilters();
      eq.SetSampleRate(fs);
      eq.ResetFilters();
      de.SetSampleRate(fs);
      de.ResetFilters();
      EXPECT_LE(FilterUnit::GetFilterCutoff(unit.currentA), 0.49 * fs);
      EXPECT_LE(de.GetDisplayCutoff(), 0.49 * fs);
      ExpectFiniteOnNoise([&](StereoBuffer& b) {
        unit.ProcessBlock(b, kBlock);
        eq.ProcessBlock(b, kBlock);
        de.ProcessBlock(b, kBlock);
      }, "filter chain", fs, 2);
    }
  }
}
} // namespace
