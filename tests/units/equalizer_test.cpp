#include "units/Equalizer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "ChainTestSignals.h"

namespace
{
using namespace Halvaren;

double KnobHz(double c)
{
  return 10.0 * std::pow(2204.0, c);
}

double DbToGain(double db)
{
  return std::pow(10.0, db / 20.0);
}

// The steady-state gain of the unit at f Hz (0 and fs/2 included) from a cosine of
// amplitude 0.5: 20 blocks to settle, then one DFT bin over 4800 frames, which hold a whole number of
// periods for every f that is a multiple of fs/4800.
template <class Unit>
double MeasuredGain(Unit& unit, double fs, double f)
{
  const int block = 960;
  const int settle = 20;
  const int measured = 5;
  StereoBuffer b;
  b.Reserve(block);
  std::complex<double> sum = 0.0;
  const double w = 2.0 * std::numbers::pi * f / fs;
  for (int k = 0; k < settle + measured; ++k)
  {
    for (int i = 0; i < block; ++i)
      b.left[i] = b.right[i] = 0.5 * std::cos(w * (k * block + i));
    unit.ProcessBlock(b, block);
    if (k >= settle)
      for (int i = 0; i < block; ++i)
        sum += b.left[i] * std::polar(1.0, -w * (k * block + i));
  }
  const double n = block * measured;
  const double scale = (f == 0.0 || f == fs / 2.0) ? 1.0 / n : 2.0 / n;
  return std::abs(sum) * scale / 0.5;
}

TEST(Equalizer, FlatAtTheCentreOfEveryKnob)
{
  for (double fs : {44100.0, 96000.0})
  {
    Equalizer eq;
    eq.SetSampleRate(fs);
    eq.SetLowControl(0.5);
    eq.SetMidControl(0.5);
    eq.SetHighControl(0.5);
    StereoBuffer b, in;
    for (int k = 0; k < 12; ++k) // the glide from the -6 dB defaults, and its echo
    {
      FillNoise(b, 1024, 0.8);
      FillBlock(in, 1024, 0.0, 0.0);
      CopyFrames(b, in, 1024);
      eq.ProcessBlock(b, 1024);
      if (k < 8)
        continue;
      for (int i = 0; i < 1024; ++i)
      {
        ASSERT_NEAR(b.left[i], in.left[i], 1e-9) << fs << " " << k << " " << i;
        ASSERT_NEAR(b.right[i], in.right[i], 1e-9) << fs << " " << k << " " << i;
      }
    }
  }
}

TEST(Equalizer, ShelfGainsAtBothEnds)
{
  // Each band alone at 0 (-24 dB) or 1 (+24 dB): the low shelf acts at 0 Hz and leaves
  // Nyquist alone, the high shelf the other way round, the band shelf peaks at 800 Hz
  // and leaves both ends alone.
  const double fs = 48000.0;
  const double nyquist = fs / 2.0;
  struct Case
  {
    int band;
    double control;
    double f;
    double gain;
    double tolerance;
  } cases[] = {
    {0, 1.0, 0.0, DbToGain(24.0), 1e-6},   {0, 1.0, nyquist, 1.0, 1e-6},
    {0, 0.0, 0.0, DbToGain(-24.0), 1e-6},  {0, 0.0, nyquist, 1.0, 1e-6},
    {2, 1.0, 0.0, 1.0, 1e-6},              {2, 1.0, nyquist, DbToGain(24.0), 1e-6},
    {2, 0.0, 0.0, 1.0, 1e-6},              {2, 0.0, nyquist, DbToGain(-24.0), 1e-6},
    {1, 1.0, 0.0, 1.0, 1e-6},              {1, 1.0, nyquist, 1.0, 1e-6},
    {1, 1.0, 800.0, DbToGain(24.0), 0.06}, {1, 0.0, 800.0, DbToGain(-24.0), 0.06},
  };
  for (const Case& c : cases)
  {
    Equalizer eq;
    eq.SetSampleRate(fs);
    eq.SetLowControl(c.band == 0 ? c.control : 0.5);
    eq.SetMidControl(c.band == 1 ? c.control : 0.5);
    eq.SetHighControl(c.band == 2 ? c.control : 0.5);
    const double g = MeasuredGain(eq, fs, c.f);
    EXPECT_NEAR(g, c.gain, c.tolerance * c.gain) << "band " << c.band << " control " << c.control << " at " << c.f;
  }
}

TEST(Equalizer, ControlsAreStoredHeldAndTheRateKept)
{
  Equalizer eq;
  const int gain = eq.lowShelf->findParamIndex(Dsp::Gain);
  EXPECT_EQ(eq.lowParams[gain], -6.0); // until a gain is applied
  eq.SetLowControl(0.75);
  EXPECT_EQ(eq.lowControl, 0.75);
  EXPECT_EQ(eq.lowParams[gain], 12.0);
  eq.SetLowControl(NAN);
  EXPECT_EQ(eq.lowControl, 0.75);
  eq.SetHighControl(2.0);
  EXPECT_EQ(eq.highControl, 1.0);
  EXPECT_EQ(eq.highParams[eq.highShelf->findParamIndex(Dsp::Gain)], 24.0);

  eq.SetSampleRate(96000.0);
  eq.SetSampleRate(-1.0);
  EXPECT_EQ(eq.sampleRate, 96000.0);
  for (const Dsp::Filter* f : {eq.lowShelf.get(), eq.bandShelf.get(), eq.highShelf.get()})
    EXPECT_EQ(f->params()[f->findParamIndex(Dsp::SampleRate)], 96000.0);
  EXPECT_EQ(eq.lowParams[gain], 12.0);
  EXPECT_EQ(eq.bandParams[eq.bandShelf->findParamIndex(Dsp::Frequency)], 800.0);
  EXPECT_EQ(eq.bandParams[eq.bandShelf->findParamIndex(Dsp::BandwidthHz)], 700.0);
}

TEST(Equalizer, BlocksLongerThanTheWetBufferAreSkipped)
{
  Equalizer eq;
  DumpExpand de;
  de.SetSweep(0.1);
  StereoBuffer b;
  FillBlock(b, 2048, 0.25, -0.25);
  eq.ProcessBlock(b, 1025);
  de.ProcessBlock(b, 1025);
  EXPECT_EQ(b.left[0], 0.25);
  eq.ProcessBlock(b, 2049);
  de.ProcessBlock(b, 2049);
  EXPECT_EQ(b.right[2047], -0.25);

  eq.ResizeBuffers(2048);
  de.ResizeBuffers(2048);
  eq.ProcessBlock(b, 2048);
  EXPECT_NE(b.left[0], 0.25);
  FillBlock(b, 2048, 0.25, -0.25);
  de.ProcessBlock(b, 2048);
  EXPECT_NE(b.left[0], 0.25);
}

TEST(DumpExpand, SweepTable)
{
  struct Case
  {
    double fs, v, lowPass, highPass;
  } cases[] = {
    {44100.0, 0.5, 21000.0, 20.0},
    {44100.0, 0.25, KnobHz(0.5), 20.0}, // about 469 Hz
    {44100.0, 0.0, 20.0, 20.0},         // 10 Hz held
    {44100.0, 0.75, 21000.0, KnobHz(0.5)},
    {44100.0, 1.0, 21000.0, 21000.0}, // 22040 Hz held
    {44100.0, -1.0, 20.0, 20.0},
    {96000.0, 1.0, 22040.0, 22040.0}, // above 44.1 kHz the knob's own range
    {96000.0, 0.0, 10.0, 10.0},
    {48000.0, 0.5, 22040.0, 10.0},
    {32000.0, 1.0, 0.49 * 32000.0, 0.49 * 32000.0},
    {22050.0, 0.5, 0.49 * 22050.0, 20.0},
  };
  for (const Case& c : cases)
  {
    DumpExpand de;
    de.SetSampleRate(c.fs);
    de.SetSweep(c.v);
    const double lp = de.lowPassParams[de.lowPass->findParamIndex(Dsp::Frequency)];
    const double hp = de.highPassParams[de.highPass->findParamIndex(Dsp::Frequency)];
    EXPECT_NEAR(lp, c.lowPass, 1e-9 * c.lowPass) << c.fs << " " << c.v;
    EXPECT_NEAR(hp, c.highPass, 1e-9 * c.highPass) << c.fs << " " << c.v;
    EXPECT_EQ(de.lowPass->params(), de.lowPassParams);
    EXPECT_EQ(de.highPass->params(), de.highPassParams);
  }
}

TEST(DumpExpand, DisplayText)
{
  struct Case
  {
    double v;
    const char* text;
  } cases[] = {
    {0.25, "469 Hz (LP)"}, {0.4999, "21000 Hz (LP)"}, {0.5, "20 Hz (HP)"},
    {0.75, "469 Hz (HP)"}, {1.0, "21000 Hz (HP)"},    {0.0, "20 Hz (LP)"},
  };
  DumpExpand de;
  for (const Case& c : cases)
  {
    de.SetSweep(c.v);
    char text[32];
    de.FormatDisplay(text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.v;
  }
  char tiny[4];
  de.FormatDisplay(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "20 ");
}

TEST(DumpExpand, NewSampleRateAppliesTheKeptSweep)
{
  DumpExpand de;
  de.SetSampleRate(96000.0);
  de.SetSweep(1.0);
  EXPECT_NEAR(de.GetDisplayCutoff(), 22040.0, 1e-8);
  de.SetSampleRate(44100.0);
  EXPECT_EQ(de.GetDisplayCutoff(), 21000.0);
  de.SetSampleRate(22050.0);
  EXPECT_DOUBLE_EQ(de.GetDisplayCutoff(), 0.49 * 22050.0);
  EXPECT_EQ(de.highPass->params()[de.highPass->findParamIndex(Dsp::SampleRate)], 22050.0);
  de.SetSampleRate(96000.0);
  EXPECT_NEAR(de.GetDisplayCutoff(), 22040.0, 1e-8);
  de.SetSweep(NAN);
  de.SetSampleRate(INFINITY);
  EXPECT_EQ(de.sweep, 1.0);
  EXPECT_EQ(de.sampleRate, 96000.0);
}

TEST(DumpExpand, OpenAtTheCentreAndClosingBelowIt)
{
  // Centre: both filters open, 1 kHz passes within the two filters' 0.01 dB ripple. At
  // 0.25 the low-pass stands at 469 Hz and takes 5 kHz down by more than 20 dB; at 0.75
  // the high-pass does the same to 30 Hz.
  const double fs = 48000.0;
  DumpExpand de;
  de.SetSampleRate(fs);
  EXPECT_NEAR(MeasuredGain(de, fs, 1000.0), 1.0, 0.003);
  de.SetSweep(0.25);
  EXPECT_LT(MeasuredGain(de, fs, 5000.0), 0.1);
  de.SetSweep(0.75);
  EXPECT_LT(MeasuredGain(de, fs, 30.0), 0.1);
  EXPECT_NEAR(MeasuredGain(de, fs, 10000.0), 1.0, 0.003);
}
} // namespace

namespace
{
// One change between two blocks, made alike to the units that run and to the ones whose
// filters run one by one.
struct EqChange
{
  const char* what;
  void (*change)(Equalizer& eq, DumpExpand& sweep);
};

const EqChange kEqChanges[] = {
  {"nothing", [](Equalizer&, DumpExpand&) {}},
  {"the bass", [](Equalizer& eq, DumpExpand&) { eq.SetLowControl(0.8); }},
  {"its glide", [](Equalizer&, DumpExpand&) {}},
  {"settled", [](Equalizer&, DumpExpand&) {}},
  {"the mids and the sweep", [](Equalizer& eq, DumpExpand& sweep) {
     eq.SetMidControl(0.2);
     sweep.SetSweep(0.3);
   }},
  {"their glides", [](Equalizer&, DumpExpand&) {}},
  {"settled again", [](Equalizer&, DumpExpand&) {}},
  {"a cleared memory", [](Equalizer& eq, DumpExpand& sweep) {
     eq.ResetFilters();
     sweep.ResetFilters();
   }},
  {"a new rate", [](Equalizer& eq, DumpExpand& sweep) {
     eq.SetSampleRate(96000.0);
     sweep.SetSampleRate(96000.0);
   }},
  {"its glide", [](Equalizer&, DumpExpand&) {}},
  {"settled at the rate", [](Equalizer&, DumpExpand&) {}},
  {"the sweep the other way", [](Equalizer&, DumpExpand& sweep) { sweep.SetSweep(0.9); }},
  {"its glide", [](Equalizer&, DumpExpand&) {}},
  {"settled at last", [](Equalizer&, DumpExpand&) {}},
};

void RunOneByOne(std::initializer_list<Dsp::Filter*> filters, StereoBuffer& b, int n)
{
  for (Dsp::Filter* f : filters)
    RunFilter(*f, b, n);
}
} // namespace

// The equaliser and the sweep keep their settled filters' stages from block to block; what
// they give after any change of a control, of the rate or a reset is exactly what their
// filters give one after the other, block after block, whether each unit runs on its own
// or the two run together.
TEST(Equalizer, KeptStagesFollowEveryChangeBetweenBlocks)
{
  Equalizer eq, eqApart, eqTogether;
  DumpExpand sweep, sweepApart, sweepTogether;
  constexpr int n = 256; // a glide of 512 samples ends in its second block
  StereoBuffer b, apart, together;
  for (const EqChange& c : kEqChanges)
  {
    SCOPED_TRACE(c.what);
    c.change(eq, sweep);
    c.change(eqApart, sweepApart);
    c.change(eqTogether, sweepTogether);
    FillNoise(b, n, 0.5);
    for (StereoBuffer* copy : {&apart, &together})
    {
      copy->Reserve(n);
      CopyFrames(b, *copy, n);
    }
    eq.ProcessBlock(b, n);
    sweep.ProcessBlock(b, n);
    eqTogether.ProcessWithSweep(sweepTogether, together, n);
    RunOneByOne({eqApart.lowShelf.get(), eqApart.bandShelf.get(), eqApart.highShelf.get()}, apart, n);
    RunOneByOne({sweepApart.lowPass.get(), sweepApart.highPass.get()}, apart, n);
    ASSERT_TRUE(std::equal(b.left, b.left + n, apart.left));
    ASSERT_TRUE(std::equal(b.right, b.right + n, apart.right));
    ASSERT_TRUE(std::equal(together.left, together.left + n, apart.left));
    ASSERT_TRUE(std::equal(together.right, together.right + n, apart.right));
  }
}

// Run together, each unit still skips a block longer than its own buffer, and the filters
// the sweep made anew are the ones that run.
TEST(Equalizer, WithTheSweepEachUnitKeepsItsOwnLimitsAndFilters)
{
  for (const bool sweepShorter : {true, false})
  {
    SCOPED_TRACE(sweepShorter ? "the sweep's buffer shorter" : "the equaliser's buffer shorter");
    Equalizer eq, eqApart;
    DumpExpand sweep, sweepApart;
    eq.SetLowControl(0.8);
    eqApart.SetLowControl(0.8);
    sweep.SetSweep(0.2);
    sweepApart.SetSweep(0.2);
    if (sweepShorter)
    {
      eq.ResizeBuffers(2048);
      eqApart.ResizeBuffers(2048);
    }
    else
    {
      sweep.ResizeBuffers(2048);
      sweepApart.ResizeBuffers(2048);
    }
    StereoBuffer b, apart;
    for (int k = 0; k < 4; ++k) // past the glides, so that the settled path runs too
    {
      const int n = k == 3 ? 1536 : 512;
      FillNoise(b, n, 0.5);
      apart.Reserve(n);
      CopyFrames(b, apart, n);
      eq.ProcessWithSweep(sweep, b, n);
      eqApart.ProcessBlock(apart, n);
      sweepApart.ProcessBlock(apart, n);
      ASSERT_TRUE(std::equal(b.left, b.left + n, apart.left)) << "block " << k;
      ASSERT_TRUE(std::equal(b.right, b.right + n, apart.right)) << "block " << k;
    }
  }

  Equalizer eq, eqApart;
  DumpExpand sweep, sweepApart;
  StereoBuffer b, apart;
  for (int k = 0; k < 4; ++k)
  {
    // Filters made over again may lie where the first ones did, settled as they were.
    if (k == 2)
      for (DumpExpand* d : {&sweep, &sweepApart})
      {
        for (int made = 0; made < 3; ++made)
          d->CreateFilters();
        d->SetSweep(0.5);
      }
    FillNoise(b, 512, 0.5);
    apart.Reserve(512);
    CopyFrames(b, apart, 512);
    eq.ProcessWithSweep(sweep, b, 512);
    eqApart.ProcessBlock(apart, 512);
    sweepApart.ProcessBlock(apart, 512);
    ASSERT_TRUE(std::equal(b.left, b.left + 512, apart.left)) << "block " << k;
  }
}
