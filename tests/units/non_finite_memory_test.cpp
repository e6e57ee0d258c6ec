// A unit whose memory took in a NaN or an infinity clears it at the end of the block: the
// next block is finite and exactly what the unit plays from an empty memory, as if its
// memory had been cleared by hand at that point.
#include "units/Equalizer.h"
#include "units/FilterUnit.h"
#include "units/Phaser.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "ChainTestSignals.h"

namespace
{
using namespace Halvaren;

constexpr int kFrames = 512;
constexpr double kPoisons[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};

// Two units made alike run three blocks of the same noise, except that the first unit's
// second block holds the poison in a few frames of both channels; the twin's memory is
// cleared by hand after its second block. The third blocks must be the same, bit for bit.
template <class Make, class Run, class Clear>
void ExpectPoisonClearedWithinTheBlock(const char* name, Make make, Run run, Clear clear)
{
  for (double poison : kPoisons)
  {
    auto unit = make();
    auto twin = make();
    StereoBuffer blocks[3];
    for (StereoBuffer& b : blocks)
      FillNoise(b, kFrames, 0.5);
    for (int k = 0; k < 3; ++k)
    {
      StereoBuffer a;
      StereoBuffer b;
      FillBlock(a, kFrames, 0.0, 0.0);
      FillBlock(b, kFrames, 0.0, 0.0);
      CopyFrames(blocks[k], a, kFrames);
      CopyFrames(blocks[k], b, kFrames);
      if (k == 1)
        for (int i : {100, 101, 300})
          a.left[i] = a.right[i] = poison;
      run(*unit, a);
      run(*twin, b);
      if (k == 1)
        clear(*twin);
      if (k < 2)
        continue;
      ASSERT_TRUE(AllFinite(a, kFrames)) << name << ", poison " << poison;
      for (int i = 0; i < kFrames; ++i)
      {
        ASSERT_EQ(a.left[i], b.left[i]) << name << ", poison " << poison << ", frame " << i;
        ASSERT_EQ(a.right[i], b.right[i]) << name << ", poison " << poison << ", frame " << i;
      }
    }
  }
}

std::unique_ptr<FilterUnit> MakeFilterUnit(int32_t typeA, int32_t typeB)
{
  auto unit = std::make_unique<FilterUnit>();
  unit->SetSampleRate(48000.0);
  unit->ResizeBuffers(kFrames);
  unit->SetTypeA(typeA);
  unit->SetTypeB(typeB);
  unit->SetCutoff(800.0);
  unit->SetResonance(0.6);
  unit->balance = 0.5;
  return unit;
}

TEST(NonFiniteMemory, EveryRecursiveUnitClearsItAtTheEndOfTheBlock)
{
  ExpectPoisonClearedWithinTheBlock(
    "phaser",
    [] {
      auto p = std::make_unique<Phaser>();
      p->SetSampleRate(48000.0);
      p->SetRate(0.3);
      p->SetFeedback(0.9);
      p->depth = 0.8;
      return p;
    },
    [](Phaser& p, StereoBuffer& b) { p.ProcessBlock(b, kFrames); }, [](Phaser& p) { p.ClearMemory(); });

  auto runFilterUnit = [](FilterUnit& u, StereoBuffer& b) { u.ProcessBlock(b, kFrames); };
  auto clearFilterUnit = [](FilterUnit& u) { u.ResetFilters(); };
  const struct
  {
    const char* name;
    int32_t typeA;
    int32_t typeB;
  } slots[] = {
    {"filter unit, RBJ low-pass and Chebyshev high-pass", kFilterRbjLowPass, kFilterChebyshevHighPass12},
    {"filter unit, state-variable low-pass and high-pass", kFilterSvLowPass, kFilterSvHighPass},
    {"filter unit, Butterworth band-pass and state-variable low-pass", kFilterButterworthBandPass, kFilterSvLowPass},
  };
  for (const auto& s : slots)
    ExpectPoisonClearedWithinTheBlock(
      s.name, [&] { return MakeFilterUnit(s.typeA, s.typeB); }, runFilterUnit, clearFilterUnit);

  ExpectPoisonClearedWithinTheBlock(
    "equaliser",
    [] {
      auto e = std::make_unique<Equalizer>();
      e->SetSampleRate(48000.0);
      e->ResizeBuffers(kFrames);
      e->SetLowControl(0.9);
      e->SetMidControl(0.2);
      e->SetHighControl(0.7);
      return e;
    },
    [](Equalizer& e, StereoBuffer& b) { e.ProcessBlock(b, kFrames); }, [](Equalizer& e) { e.ResetFilters(); });

  // The two run together as one cascade once every filter has settled, which the block
  // before the poison gives them time to do.
  struct EqualizerWithSweep
  {
    Equalizer eq;
    DumpExpand sweep;
  };
  ExpectPoisonClearedWithinTheBlock(
    "equaliser with the sweep",
    [] {
      auto u = std::make_unique<EqualizerWithSweep>();
      for (AudioProcessingUnit* unit : std::initializer_list<AudioProcessingUnit*>{&u->eq, &u->sweep})
        unit->SetSampleRate(48000.0);
      u->eq.ResizeBuffers(kFrames);
      u->sweep.ResizeBuffers(kFrames);
      u->eq.SetLowControl(0.9);
      u->eq.SetHighControl(0.7);
      u->sweep.SetSweep(0.8);
      return u;
    },
    [](EqualizerWithSweep& u, StereoBuffer& b) { u.eq.ProcessWithSweep(u.sweep, b, kFrames); },
    [](EqualizerWithSweep& u) {
      u.eq.ResetFilters();
      u.sweep.ResetFilters();
    });

  for (double sweep : {0.2, 0.8})
    ExpectPoisonClearedWithinTheBlock(
      "dump/expand",
      [sweep] {
        auto d = std::make_unique<DumpExpand>();
        d->SetSampleRate(48000.0);
        d->ResizeBuffers(kFrames);
        d->SetSweep(sweep);
        return d;
      },
      [](DumpExpand& d, StereoBuffer& b) { d.ProcessBlock(b, kFrames); }, [](DumpExpand& d) { d.ResetFilters(); });
}

TEST(NonFiniteMemory, ResetFiltersClearsTheStateVariableFiltersToo)
{
  auto unit = MakeFilterUnit(kFilterSvLowPass, kFilterSvHighPass);
  StereoBuffer b;
  FillNoise(b, kFrames, 0.5);
  unit->ProcessBlock(b, kFrames);
  const auto& running = {&unit->bankA.svLowPass.state, &unit->bankB.svHighPass.state};
  for (const auto* state : running)
    EXPECT_NE((*state)[1][0], 0.0);
  unit->ResetFilters();
  for (const auto* state : running)
    for (const auto& channel : *state)
      EXPECT_TRUE(channel[0] == 0.0 && channel[1] == 0.0);
}
} // namespace
