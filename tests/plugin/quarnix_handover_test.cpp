// The audio thread never waits for another thread: a thread that stalls while it holds
// the plug mutex, in the middle of a state load, or inside a call to the host keeps no
// block waiting, and every block sees the state before a load or the state after it,
// never part of each.
#include "QuarnixTestSupport.h"
#include "ThreadTime.h"

#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
constexpr auto kStall = std::chrono::milliseconds(200);

// A plug-in whose other threads can be made to stall where the test says.
class StallingQuarnix : public Quarnix
{
public:
  // Set before the stalling thread starts, cleared by it.
  std::atomic<bool> stallInLoad{false};
  std::atomic<bool> stallInHostCall{false};
  std::atomic<bool> stalling{false};

  void OnParameterChange(int index) override
  {
    Quarnix::OnParameterChange(index);
    // Half-way through the parameters of a state load, with the plug mutex held.
    if (index == kNumParamsTotal / 2 && stallInLoad.exchange(false))
      Stall();
  }
  void SendParamToHost(int index, double normalized) override
  {
    if (stallInHostCall.exchange(false))
      Stall();
    Quarnix::SendParamToHost(index, normalized);
  }

  void Stall()
  {
    stalling = true;
    HoldStall();
    stalling = false;
  }
  // At least kStall, and on until the audio side has run enough blocks during the stall
  // (counted by the test's audio loop), so that a slow scheduler never ends a stall before
  // the blocks it is there to see; blocks that wait for the stalled thread never come, and
  // the stall ends after a long cap.
  void HoldStall()
  {
    std::this_thread::sleep_for(kStall);
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (blocksDuringStall.load() <= kBlocksDuringStall && std::chrono::steady_clock::now() < cap)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  static constexpr int kBlocksDuringStall = 10;
  std::atomic<int> blocksDuringStall{0};
};

// Two states that differ in every effect parameter and in the curve.
struct TwoStates
{
  StateChunk a, b;
  std::vector<double> valuesA, valuesB;
  std::vector<double> curveA, curveB;
};

std::vector<double> AudioValues(const Quarnix& q)
{
  std::vector<double> v;
  for (int id = 0; id < kParamOversampling; ++id)
    v.push_back(q.currentProgram.Get(id));
  return v;
}

std::vector<double> AudioCurve(const Quarnix& q)
{
  const DistortionCurve* c = q.AudioStage().distortion.GetCurrentCurve();
  return std::vector<double>(c->current.data, c->current.data + c->pointCount);
}

void MakeStates(Quarnix& q, TwoStates& s)
{
  MutexLock lock(q.GetMutex());
  for (const bool second : {false, true})
  {
    for (int id = 0; id < kParamOversampling; ++id)
      SetParam(q, id, second ? 0.75 - id / 400.0 : 0.25 + id / 400.0);
    double points[kCurvePoints];
    for (int i = 0; i < kCurvePoints; ++i)
      points[i] = second ? -0.5 + i / 2048.0 : 0.5 - i / 2048.0;
    if (DistortionCurve* c = q.previewStage.distortion.GetCurrentCurve())
      c->SetValues(points);
    q.HandOverCurve();
    StateChunk& chunk = second ? s.b : s.a;
    EXPECT_TRUE(q.SerializeState(chunk));
    (second ? s.valuesB : s.valuesA) = AudioValues(q);
    (second ? s.curveB : s.curveA) = AudioCurve(q);
  }
  EXPECT_NE(s.valuesA, s.valuesB);
  EXPECT_NE(s.curveA, s.curveB);
}

struct Stall
{
  const char* what;
  // Runs on a host thread of its own: it stalls and loads state b.
  void (*run)(StallingQuarnix& q, const TwoStates& states);
};

TEST(QuarnixHandOffs, AStalledThreadNeverHoldsUpABlockNorShowsItHalfAState)
{
  const Stall stalls[] = {
      {"a thread holding the plug mutex while another loads",
       [](StallingQuarnix& q, const TwoStates& states) {
         std::thread loader;
         {
           MutexLock lock(q.GetMutex());
           q.stalling = true;
           loader = std::thread([&] { q.UnserializeState(states.b, 0); });
           q.HoldStall();
           q.stalling = false;
         }
         loader.join();
       }},
      {"a state load stalling half-way",
       [](StallingQuarnix& q, const TwoStates& states) {
         q.stallInLoad = true;
         q.UnserializeState(states.b, 0);
       }},
      {"the host taking its time over an editor's edit, then a load",
       [](StallingQuarnix& q, const TwoStates& states) {
         q.stallInHostCall = true;
         q.SetParamFromEditor(kParamLimiterLevel, q.GetParam(kParamLimiterLevel)->GetNormalized());
         q.UnserializeState(states.b, 0);
       }},
  };
  for (const Stall& stall : stalls)
  {
    SCOPED_TRACE(stall.what);
    StallingQuarnix q;
    Prepare(q, 48000, 128);
    TwoStates states;
    MakeStates(q, states);
    ASSERT_GE(q.UnserializeState(states.a, 0), 0);
    q.OnActivate(true);
    Block b(128);
    auto block = [&] {
      IEffectBase::AudioBlock audio(q); // as the bindings run every block
      b.Run(q);
    };
    block(); // audio runs: from here on hand-overs wait for the next block
    ASSERT_EQ(AudioValues(q), states.valuesA);

    std::atomic<bool> done{false};
    std::thread host([&] {
      stall.run(q, states);
      done = true;
    });
    int blocks = 0, blocksDuringStall = 0, mixed = 0;
    double longestMs = 0.0;
    // At least 100 blocks, and on until the host thread is through.
    while (blocks < 100 || !done)
    {
      b.FillSine(0.5, 110.0, blocks * 128);
      const bool duringStall = q.stalling;
      const ThreadStamp start = ThreadStamp::Now();
      block();
      longestMs = std::max(longestMs, JudgedMs(start, ThreadStamp::Now()));
      if (duringStall && q.stalling)
      {
        ++blocksDuringStall;
        ++q.blocksDuringStall;
      }
      const std::vector<double> values = AudioValues(q);
      const std::vector<double> curve = AudioCurve(q);
      const bool before = values == states.valuesA && curve == states.curveA;
      const bool after = values == states.valuesB && curve == states.curveB;
      mixed += before || after ? 0 : 1;
      ++blocks;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    host.join();
    block();
    EXPECT_EQ(AudioValues(q), states.valuesB);
    EXPECT_EQ(AudioCurve(q), states.curveB);
    EXPECT_LT(longestMs, 20.0) << "a block waited for the stalled thread";
    EXPECT_GT(blocksDuringStall, 10) << "blocks stopped while the other thread stalled";
    EXPECT_EQ(mixed, 0) << "blocks saw part of one state and part of the other";
  }
}
} // namespace
