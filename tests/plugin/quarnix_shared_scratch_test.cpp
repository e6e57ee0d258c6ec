// Instances that a thread runs in turn lend their block's working buffers from one shared
// slot: whatever another instance left in that memory, and whichever block lengths each
// runs, every instance's output is bit for bit what it gives in buffers of its own.
#include "FactoryExcerpts.h"
#include "bench/EveryUnit.h"

#include "core/DenormalScope.h"
#include "core/ScratchPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
struct TrackSetup
{
  int declaredBlock;
  int program;                  // a factory program, or -1 for every unit on
  std::vector<int> hostBlocks;  // host block lengths, repeated
  double period;                // of the input sine, in frames
};

class Track
{
public:
  Track(const TrackSetup& setup, double rate) : setup_(setup), q_(std::make_unique<Quarnix>())
  {
    q_->ConnectInputChannels(0, 2, true);
    q_->ConnectOutputChannels(0, 2, true);
    Prepare(*q_, rate, setup.declaredBlock);
    if (setup.program < 0)
      bench::EveryUnitActive(*q_);
    else
      q_->RestorePreset(setup.program);
  }

  // The next host block, in 64 or 32 bits.
  template <class Sample>
  void Run()
  {
    const int frames = setup_.hostBlocks[size_t(blocks_++) % setup_.hostBlocks.size()];
    std::vector<Sample> in[2], out[2];
    for (int c = 0; c < 2; ++c)
    {
      in[c].resize(size_t(frames));
      out[c].assign(size_t(frames), Sample(7)); // never what the block writes
      for (int i = 0; i < frames; ++i)
        in[c][size_t(i)] = Sample((c == 0 ? 0.8 : 0.4) * std::sin(2.0 * 3.141592653589793 * double(position_ + i) / setup_.period));
    }
    position_ += frames;
    Sample* inputs[] = {in[0].data(), in[1].data()};
    Sample* outputs[] = {out[0].data(), out[1].data()};
    {
      DenormalScope denormals;
      IEffectBase::AudioBlock block(*q_);
      ASSERT_TRUE(block);
      q_->ProcessHostBlock(inputs, outputs, frames);
    }
    for (int c = 0; c < 2; ++c)
      output_.insert(output_.end(), out[c].begin(), out[c].end());
  }

  const std::vector<double>& Output() const { return output_; }

private:
  TrackSetup setup_;
  std::unique_ptr<Quarnix> q_;
  int blocks_ = 0;
  int64_t position_ = 0;
  std::vector<double> output_;
};

// Instances of different block sizes, programs and host block lengths (shorter ones too,
// which leave the tails of the dry and work buffers to clear).
const std::vector<TrackSetup> kSetups = {
    {64, -1, {64}, 101.0},
    {64, 0, {64, 17, 64, 33, 1}, 77.0},
    {128, 27, {128, 50, 128}, 230.0},
    {32, -1, {32, 9, 32}, 45.0},
    {512, 7, {512, 300}, 500.0},
    {2048, 63, {2048, 1000}, 901.0},
};
constexpr int kRounds = 60;

// Each setup's output alone, with every slot of the pool held elsewhere: the instance
// works in its own buffers throughout.
template <class Sample>
std::vector<std::vector<double>> OwnBufferOutputs(double rate)
{
  std::vector<ScratchPool::Lease> held;
  for (ScratchPool::Lease l = ScratchPool::Claim(); l; l = ScratchPool::Claim())
    held.push_back(std::move(l));
  std::vector<std::vector<double>> outputs;
  for (const TrackSetup& s : kSetups)
  {
    Track t(s, rate);
    for (int r = 0; r < kRounds; ++r)
      t.Run<Sample>();
    outputs.push_back(t.Output());
  }
  return outputs;
}

template <class Sample>
void ExpectSameInSharedMemory(double rate)
{
  const auto alone = OwnBufferOutputs<Sample>(rate);
  std::vector<std::unique_ptr<Track>> tracks;
  for (const TrackSetup& s : kSetups)
    tracks.push_back(std::make_unique<Track>(s, rate));
  for (int r = 0; r < kRounds; ++r)
    for (auto& t : tracks)
      t->Run<Sample>();
  for (size_t k = 0; k < kSetups.size(); ++k)
  {
    SCOPED_TRACE(k);
    const std::vector<double>& out = tracks[k]->Output();
    ASSERT_EQ(out.size(), alone[k].size());
    double peak = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
      ASSERT_EQ(out[i], alone[k][i]) << i;
      peak = std::max(peak, std::fabs(out[i]));
    }
    EXPECT_GT(peak, 0.01); // real audio, not silence on both sides
  }
}

TEST(QuarnixSharedScratch, InstancesInTurnSoundAsInTheirOwnBuffers)
{
  ExpectSameInSharedMemory<double>(48000.0);
  ExpectSameInSharedMemory<float>(44100.0);
}

TEST(QuarnixSharedScratch, ThreadsAtOnceEachSoundAsInTheirOwnBuffers)
{
  const auto alone = OwnBufferOutputs<float>(48000.0);
  // Each thread runs every setup in turn, as a host's audio threads run their tracks, and
  // the threads compete for one slot: a block that finds it busy works in its own buffers.
  std::vector<ScratchPool::Lease> held;
  for (int i = 0; i < ScratchPool::kSlots - 1; ++i)
    held.push_back(ScratchPool::Claim());
  constexpr int kThreads = 3;
  std::vector<std::vector<std::vector<double>>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &results] {
      std::vector<std::unique_ptr<Track>> tracks;
      for (const TrackSetup& s : kSetups)
        tracks.push_back(std::make_unique<Track>(s, 48000.0));
      for (int r = 0; r < kRounds; ++r)
        for (auto& track : tracks)
          track->Run<float>();
      for (auto& track : tracks)
        results[size_t(t)].push_back(track->Output());
    });
  for (std::thread& th : threads)
    th.join();
  for (int t = 0; t < kThreads; ++t)
    for (size_t k = 0; k < kSetups.size(); ++k)
      EXPECT_TRUE(results[size_t(t)][k] == alone[k]) << "thread " << t << ", setup " << k;
}
} // namespace
