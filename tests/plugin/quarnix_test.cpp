#include "QuarnixTestSupport.h"

#include "units/InputProcessor.h"

#include "../units/LaneWidths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace Halvaren;
using namespace qxtest;

namespace
{
TEST(Quarnix, ConstructionFillsEveryPresetWithItsFactoryProgram)
{
  auto q = std::make_unique<Quarnix>();
  const std::vector<QuarnixProgram> programs = MakeFactoryProgramList();
  ASSERT_EQ(programs.size(), 101u);
  EXPECT_EQ(q->GetCurrentPresetIdx(), 0);
  for (int p = 0; p < IEffectBase::kNumPresets; ++p)
  {
    const PresetRecord* preset = q->GetPreset(p);
    ASSERT_TRUE(preset->initialised);
    EXPECT_STREQ(preset->presetName, programs[p].name.c_str());
    ASSERT_EQ(preset->chunk.Size(), 9800) << p;
    const double* table = q->AudioStage().distortion.GetFactoryTable(CurveTypeOf(programs[p].GetValue(kParamDistortionType)));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::memcmp(preset->chunk.GetData() + 5200, table, 512 * sizeof(double)), 0) << p;
    double lastParam = -1.0;
    std::memcpy(&lastParam, preset->chunk.GetData() + 9296 + 43 * 8, 8);
    EXPECT_EQ(lastParam, programs[p].GetValue(kParamOutputVolume));
  }
  for (int id = 0; id < kNumEffectParams; ++id)
    EXPECT_EQ(q->currentProgram.Get(id), programs[0].GetValue(id)) << id;
  EXPECT_EQ(q->GetParam(kParamOutputVolume)->GetDefault(), programs[0].GetValue(kParamOutputVolume));
  EXPECT_STREQ(q->GetParam(50)->GetGroup(), "Reserved Group");
}

double Rms(const std::vector<double>& v)
{
  double sum = 0.0;
  for (double x : v)
    sum += x * x;
  return std::sqrt(sum / double(v.size()));
}

// With every effect neutral, what leaves the plug-in is what the input stage made of the
// input: the equaliser at 0 dB and the sweep at its open position pass the audio band,
// and the output is clipped at +10 dB.
TEST(Quarnix, NeutralChainIsTheInputStageClippedAtTenDecibels)
{
  Quarnix q;
  Prepare(q);
  MakeNeutral(q);
  // The same input stage on its own, fed the same samples.
  DistortionDataProvider provider;
  InputProcessor reference;
  reference.saturator.SelectCurve(provider);
  reference.volume = 1.0;
  reference.scratch.Reserve(4096);
  reference.saturator.buffer.Reserve(4096);

  Block b(512);
  StereoBuffer ref;
  ref.Reserve(512);
  for (int block = 0; block < 12; ++block)
  {
    b.FillSine(block == 11 ? 10.0 : 0.8, 44.1, block * 512); // 1 kHz
    std::copy(b.left.begin(), b.left.end(), ref.left);
    std::copy(b.right.begin(), b.right.end(), ref.right);
    reference.ProcessBlock(ref, 512);
    b.Run(q);
    if (block < 8 || block == 11)
      continue; // the dry/wet, pan and unit fades settle first
    const double expectedLeft = Rms(std::vector<double>(ref.left, ref.left + 512));
    const double expectedRight = Rms(std::vector<double>(ref.right, ref.right + 512));
    EXPECT_NEAR(Rms(b.outLeft) / expectedLeft, 1.0, 0.005) << block; // within 0.05 dB
    EXPECT_NEAR(Rms(b.outRight) / expectedRight, 1.0, 0.005) << block;
  }
  EXPECT_EQ(*std::max_element(b.outLeft.begin(), b.outLeft.end()), 3.1622777);
  EXPECT_EQ(*std::min_element(b.outLeft.begin(), b.outLeft.end()), -3.1622777);
  EXPECT_EQ(q.peakLeft.load(), 3.1622777);
}

TEST(Quarnix, ScopeStepFollowsRateAndSanitisedZoom)
{
  Quarnix q;
  struct Case
  {
    double rate, zoom;
    uint32_t step;
  } cases[] = {
      {44100, 100, 84}, {44100, 500, 16}, {44100, 10, 848}, {44100, 0, 848},
      {44100, std::numeric_limits<double>::quiet_NaN(), 84}, {2000, 500, 1}, {96000, 1e9, 36},
  };
  for (const Case& c : cases)
  {
    q.SetSampleRateField(c.rate);
    q.SetScopeZoom(c.zoom);
    EXPECT_EQ(q.ScopeStep(), c.step) << c.rate << " " << c.zoom;
  }
}

TEST(Quarnix, ScopeFeedFrozenAndPeakReset)
{
  Quarnix q;
  Prepare(q);
  MakeNeutral(q);
  q.SetVisibleTab(EditorTab::Scope);
  q.SetScopeZoom(100);
  Block b(512);
  b.FillSine(0.5, 50.0);
  b.Run(q);
  // 512 samples at a step of 84 write entries at counter 0, 84, ..., 504.
  EXPECT_EQ(q.scopeRing.WriteIndex(), 7);
  EXPECT_EQ(q.scopeSampleCounter, 512u);
  EXPECT_NEAR(q.scopeRing.Get(1).inputLeft, 0.5 * (b.left[84] + b.left[85]), 1e-15);
  q.scopeFrozen = true;
  b.Run(q);
  EXPECT_EQ(q.scopeRing.WriteIndex(), 7);
  EXPECT_EQ(q.scopeSampleCounter, 1024u);

  EXPECT_GT(q.peakLeft.load(), 0.0);
  q.peakResetRequest = true;
  b.Run(q);
  EXPECT_EQ(q.peakLeft.load(), 0.0);
  EXPECT_EQ(q.peakRight.load(), 0.0);
  EXPECT_FALSE(q.peakResetRequest.load());
}

TEST(Quarnix, PanningIsALinearBalance)
{
  auto levels = [](double pan) {
    Quarnix q;
    Prepare(q);
    MakeNeutral(q);
    SetParam(q, kParamOutputPan, pan);
    Block b(512);
    for (int k = 0; k < 10; ++k)
    {
      b.FillSine(0.5, 44.1, k * 512);
      b.Run(q);
    }
    return std::pair(Rms(b.outLeft), Rms(b.outRight));
  };
  const auto centre = levels(0.5);
  struct Case
  {
    double pan, left, right;
  } cases[] = {{0.0, 1.0, 0.0}, {1.0, 0.0, 1.0}, {0.75, 0.5, 1.0}, {0.25, 1.0, 0.5}};
  for (const Case& c : cases)
  {
    const auto [l, r] = levels(c.pan);
    EXPECT_NEAR(l, c.left * centre.first, 1e-9) << c.pan;
    EXPECT_NEAR(r, c.right * centre.second, 1e-9) << c.pan;
  }
}

TEST(Quarnix, TempoSyncSetsThePhaserRateAndTellsTheHost)
{
  Quarnix q;
  q.tempo = 120.0;
  q.SetParamFromEditor(kParamPhaserTempoSync, 0.5);
  EXPECT_NEAR(q.GetParam(kParamPhaserRate)->Value(), 0.1, 1e-15);
  EXPECT_NEAR(q.phaser.rate, 0.1, 1e-15);
  ASSERT_GE(q.sent.size(), 2u);
  EXPECT_EQ(q.sent.back().first, kParamPhaserRate);

  // A new host tempo reaches the phaser at the next block.
  Prepare(q);
  q.tempo = 60.0;
  Block b(64);
  b.Run(q);
  EXPECT_NEAR(q.GetParam(kParamPhaserRate)->Value(), 0.05, 1e-15);
  // 16 times the beat at 240 bpm is above the parameter's range: held at 1.
  q.SetParamFromEditor(kParamPhaserTempoSync, 1.0);
  q.tempo = 240.0;
  b.Run(q);
  EXPECT_EQ(q.GetParam(kParamPhaserRate)->Value(), 1.0);
}

// "Bypass All Effect Units" fades between the processed signal and the input stage's
// output with the 0.988/0.012 smoother, both ways, instead of switching.
TEST(Quarnix, BypassAllFadesBothWays)
{
  auto make = [](double bypassAll) {
    auto q = std::make_unique<Quarnix>();
    Prepare(*q, 44100, 256);
    MakeNeutral(*q);
    SetParam(*q, kParamDistortionOnOff, 1.0);
    SetParam(*q, kParamDistortionAmount, 1.0);
    SetParam(*q, kParamDistortionType, 20.0 / 42.0);
    SetParam(*q, kParamBypassAll, bypassAll);
    return q;
  };
  auto processed = make(0.0); // never bypassed
  auto faded = make(0.0);     // bypassed in the middle
  auto dry = make(1.0);       // bypassed from the start: the input stage alone
  int start = 0;
  auto runAll = [&](Block& p, Block& f, Block& d) {
    for (Block* b : {&p, &f, &d})
      b->FillSine(0.3, 220.5, start);
    p.Run(*processed);
    f.Run(*faded);
    d.Run(*dry);
    start += 256;
  };
  Block p(256), f(256), d(256);
  for (int k = 0; k < 30; ++k)
    runAll(p, f, d);
  ASSERT_GT(Rms(p.outLeft) - Rms(d.outLeft), 0.05); // the distortion is audible
  EXPECT_EQ(f.outLeft, p.outLeft);

  SetParam(*faded, kParamBypassAll, 1.0);
  runAll(p, f, d);
  double e = 0.0;
  for (int i = 0; i < 256; ++i)
  {
    e = 0.988 * e + 0.012;
    ASSERT_NEAR(f.outLeft[i], (1.0 - e) * p.outLeft[i] + e * d.outLeft[i], 1e-12) << i;
  }
  for (int k = 0; k < 30; ++k)
    runAll(p, f, d);
  EXPECT_EQ(f.outLeft, d.outLeft); // the chain no longer runs
  EXPECT_GE(faded->bypassMix.value, Quarnix::kBypassMixThreshold);

  SetParam(*faded, kParamBypassAll, 0.0);
  runAll(p, f, d);
  EXPECT_NEAR(f.outLeft[0], d.outLeft[0], 0.02 * std::fabs(p.outLeft[0] - d.outLeft[0]) + 1e-12);
  for (int k = 0; k < 30; ++k)
    runAll(p, f, d);
  // Back to the processed sound; only the slow sweep filter still remembers the pause.
  for (int i = 0; i < 256; ++i)
    ASSERT_NEAR(f.outLeft[i], p.outLeft[i], 1e-4) << i;
}

TEST(Quarnix, NonFiniteInputEntersAsSilenceAndDoesNotRaiseThePeaks)
{
  Quarnix q;
  Prepare(q);
  MakeNeutral(q);
  Block b(64);
  std::fill(b.left.begin(), b.left.end(), std::numeric_limits<double>::quiet_NaN());
  std::fill(b.right.begin(), b.right.end(), -std::numeric_limits<double>::infinity());
  b.Run(q);
  EXPECT_EQ(q.peakLeft.load(), 0.0);
  EXPECT_EQ(q.peakRight.load(), 0.0);
  for (int i = 0; i < 64; ++i)
    ASSERT_TRUE(b.outLeft[i] == 0.0 && b.outRight[i] == 0.0) << i;
}

TEST(Quarnix, LongHostBlocksRunInPieces)
{
  Quarnix a, b;
  Prepare(a, 44100, 64);
  Prepare(b, 44100, 64);
  MakeNeutral(a);
  MakeNeutral(b);
  SetParam(a, kParamDistortionOnOff, 1.0);
  SetParam(b, kParamDistortionOnOff, 1.0);
  SetParam(a, kParamDistortionAmount, 0.7);
  SetParam(b, kParamDistortionAmount, 0.7);
  Block whole(1000);
  whole.FillSine(0.7, 33.0);
  whole.Run(a); // longer than the prepared 64 frames
  std::vector<double> pieces;
  for (int off = 0; off < 1000; off += 50)
  {
    Block part(50);
    std::copy(whole.left.begin() + off, whole.left.begin() + off + 50, part.left.begin());
    std::copy(whole.right.begin() + off, whole.right.begin() + off + 50, part.right.begin());
    part.Run(b);
    pieces.insert(pieces.end(), part.outLeft.begin(), part.outLeft.end());
  }
  for (int i = 0; i < 1000; ++i)
    ASSERT_NEAR(whole.outLeft[i], pieces[i], 1e-12) << i;
}

// Both ends of the chain run as one pass per block once their controls stand still, and
// pass by pass while one of them glides. The same audio in host blocks of 512 frames and
// in short blocks of odd lengths, with the controls moved between, must come out the same
// to the last bit: the frames after a glide settles run one way in the long blocks and the
// other way in the short ones. Both lane widths, and the peaks too.
TEST(Quarnix, ChainEndsSoundTheSameSettledOrGliding)
{
  struct Step
  {
    int frames;                                  // how long the controls stay as set
    std::vector<std::pair<int, double>> changes; // applied to both before the segment
  };
  const Step steps[] = {
    {8192,
     {{kParamInputVolume, 0.8}, {kParamInputDCOffset, 0.55}, {kParamInputSaturation, 0.4},
      {kParamOutputSaturation, 0.3}, {kParamOutputPan, 0.3}, {kParamDryWet, 0.7}, {kParamLimiterMode, 1.0},
      {kParamLimiterLevel, 0.3}, {kParamOutputVolume, 0.9}}},
    {8192, {{kParamOutputPan, 0.8}, {kParamDryWet, 0.4}, {kParamInputVolume, 1.0}}},
    {8192, {{kParamLimiterLevel, 0.6}, {kParamOutputVolume, 0.5}, {kParamInputDCOffset, 0.5}}},
    {800, {{kParamBypassAll, 1.0}, {kParamInputMode, 0.25}}}, // back before the chain stops
    {16384, {{kParamBypassAll, 0.5}}}, // a crossfade held half way (a value between steps)
    // The crossfade takes about 60000 frames to come back to exactly 0.
    {65536, {{kParamBypassAll, 0.0}, {kParamLimiterMode, 0.0}, {kParamInputDCOffset, 0.3}}},
  };
  constexpr int kShort[] = {1, 7, 61, 130, 3, 250, 2};

  ForEachLaneWidth([&] {
    Quarnix longBlocks, shortBlocks;
    for (Quarnix* q : {&longBlocks, &shortBlocks})
    {
      Prepare(*q, 44100, 512);
      MakeNeutral(*q);
    }
    std::vector<double> outputs[2][2];
    int start = 0;
    for (const Step& step : steps)
    {
      for (Quarnix* q : {&longBlocks, &shortBlocks})
        for (auto [id, v] : step.changes)
        {
          SetParam(*q, id, v);
          ASSERT_EQ(q->currentProgram.Get(id), v);
        }
      // Each segment opens with a whole block in both, so a peak reset a change asks for
      // drops the same frames in both.
      for (int run = 0; run < 2; ++run)
      {
        Quarnix& q = run == 0 ? longBlocks : shortBlocks;
        for (int done = 0, k = 0; done < step.frames; ++k)
        {
          const int length = std::min(run == 0 || done == 0 ? 512 : kShort[k % 7], step.frames - done);
          Block b(length);
          b.FillSine(0.9, 97.3, start + done);
          b.Run(q);
          outputs[run][0].insert(outputs[run][0].end(), b.outLeft.begin(), b.outLeft.end());
          outputs[run][1].insert(outputs[run][1].end(), b.outRight.begin(), b.outRight.end());
          done += length;
        }
      }
      start += step.frames;
      if (step.frames > 4096) // long enough for every glide to have come to rest
      {
        Quarnix& q = shortBlocks;
        ASSERT_FALSE(q.panSmoother.Glide(q.currentProgram.outputPan).Moving());
        ASSERT_FALSE(q.dryWetSmoother.Glide(q.currentProgram.dryWet).Moving());
        ASSERT_FALSE(q.outputVolumeSmoother.Glide(q.currentProgram.outputVolume.value).Moving());
        ASSERT_FALSE(q.bypassMix.Glide(q.currentProgram.bypassAll).Moving());
        ASSERT_TRUE(q.outputLimiter.KneeSettled());
      }
    }
    for (int c = 0; c < 2; ++c)
    {
      ASSERT_EQ(outputs[0][c].size(), outputs[1][c].size());
      for (size_t i = 0; i < outputs[0][c].size(); ++i)
        ASSERT_EQ(std::bit_cast<uint64_t>(outputs[0][c][i]), std::bit_cast<uint64_t>(outputs[1][c][i]))
          << "channel " << c << " frame " << i;
    }
    EXPECT_EQ(longBlocks.peakLeft.load(), shortBlocks.peakLeft.load());
    EXPECT_EQ(longBlocks.peakRight.load(), shortBlocks.peakRight.load());
    EXPECT_GT(longBlocks.peakRight.load(), 0.1);
  });
}

// The scope shows the dry signal as panned, also when the output end runs in one pass.
TEST(Quarnix, ScopeInputIsThePannedDrySignal)
{
  Quarnix q;
  Prepare(q);
  MakeNeutral(q);
  SetParam(q, kParamOutputPan, 0.25); // the right channel at half
  q.SetVisibleTab(EditorTab::Scope);
  q.SetScopeZoom(100);
  Block b(512);
  for (int k = 0; k < 20; ++k) // long past the pan's glide
  {
    b.FillSine(0.5, 50.0, k * 512);
    b.Run(q);
  }
  ASSERT_FALSE(q.panSmoother.Glide(q.currentProgram.outputPan).Moving());
  const double right = 2.0 * q.panSmoother.value; // where the glide came to rest, about 0.5
  ASSERT_NEAR(right, 0.5, 1e-9);
  // The entries of the last block: one every step frames of the running count.
  const int step = int(q.ScopeStep());
  const int blockStart = 19 * 512;
  for (int counter = (blockStart + step - 1) / step * step; counter < blockStart + 512; counter += step)
  {
    const int i = counter - blockStart;
    ASSERT_LT(i + 1, 512);
    const ScopeEntry entry = q.scopeRing.Get(counter / step);
    EXPECT_EQ(entry.inputLeft, 0.5 * (b.left[size_t(i)] + b.left[size_t(i + 1)])) << i;
    EXPECT_EQ(entry.inputRight, 0.5 * (b.right[size_t(i)] * right + b.right[size_t(i + 1)] * right)) << i;
  }
}

TEST(Quarnix, ActivationAndReservedParameters)
{
  Quarnix q;
  q.OnActivate(true);
  EXPECT_TRUE(q.audioActive.load());
  SetParam(q, kParamOutputVolume, 0.5); // a level change asks for a peak reset
  EXPECT_TRUE(q.peakResetRequest.load());
  q.OnActivate(false);
  q.peakLeft = 1.0;
  SetParam(q, kParamLimiterMode, 1.0);
  EXPECT_EQ(q.peakLeft.load(), 0.0);

  Quarnix a, b;
  Prepare(a);
  Prepare(b);
  for (int id = kParamOversampling; id < kNumParamsTotal; ++id)
    SetParam(b, id, 1.0);
  Block x(512), y(512);
  x.FillSine(0.9, 40.0);
  y.FillSine(0.9, 40.0);
  for (int k = 0; k < 3; ++k)
  {
    x.Run(a);
    y.Run(b);
  }
  EXPECT_EQ(x.outLeft, y.outLeft);
  EXPECT_EQ(x.outRight, y.outRight);
}
} // namespace
