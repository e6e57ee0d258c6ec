// Chunks got and set on several host threads while audio runs: a host copies a state by
// setting back the very bytes it was lent while another of its threads gets chunks.
#include "QuarnixVst2Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace qxtest;

namespace
{
std::vector<uint8_t> ChunkBytes(AEffect* e, int index)
{
  void* data = nullptr;
  const VstIntPtr size = Dispatch(e, effGetChunk, index, 0, &data);
  return size > 0 ? std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size)
                  : std::vector<uint8_t>{};
}
} // namespace

// Each set reads bytes that are still the plug-in's and hold a whole chunk, however the
// other thread's gets fall: no set is refused and the state is what it was. Each thread
// does a fixed number of rounds; the audio thread paces its blocks as a host does.
TEST(QuarnixVst2, LentChunksSetBackWhileAnotherThreadGetsChunks)
{
  QuarnixInstance q;
  Dispatch(q.e, effOpen);
  Dispatch(q.e, effSetProgram, 0, 5);
  q.e->setParameter(q.e, 9, 0.4f);
  Dispatch(q.e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  Dispatch(q.e, effSetBlockSize, 0, 64);
  Dispatch(q.e, effMainsChanged, 0, 1);
  const std::vector<uint8_t> bank = ChunkBytes(q.e, 0);
  const std::vector<uint8_t> program = ChunkBytes(q.e, 1);
  ASSERT_FALSE(bank.empty());
  ASSERT_FALSE(program.empty());

  constexpr int kRounds = 60;
  constexpr int kBlocks = 300;
  std::thread audio([&] {
    std::vector<float> inL(64), inR(64), outL(64), outR(64);
    for (size_t i = 0; i < inL.size(); ++i)
      inL[i] = inR[i] = 0.5f * float(std::sin(0.1 * double(i)));
    float* in[] = {inL.data(), inR.data()};
    float* out[] = {outL.data(), outR.data()};
    for (int b = 0; b < kBlocks; ++b)
    {
      q.e->processReplacing(q.e, in, out, 64);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  // The other thread gets a chunk of the same kind once per round of the copying thread,
  // as that round begins, so that its get falls into the copy's get and set.
  std::atomic<int> round{-1};
  std::thread getter([&] {
    for (int r = 0; r < 2 * kRounds; ++r)
    {
      while (round.load() < r)
        std::this_thread::yield();
      void* data = nullptr;
      Dispatch(q.e, effGetChunk, r % 2, 0, &data);
    }
  });
  std::vector<VstIntPtr> answers;
  for (int r = 0; r < 2 * kRounds; ++r)
  {
    round.store(r);
    void* data = nullptr;
    const VstIntPtr size = Dispatch(q.e, effGetChunk, r % 2, 0, &data);
    answers.push_back(Dispatch(q.e, effSetChunk, r % 2, size, data));
  }
  getter.join();
  audio.join();
  Dispatch(q.e, effMainsChanged, 0, 0);

  EXPECT_EQ(answers, std::vector<VstIntPtr>(answers.size(), 1));
  EXPECT_EQ(ChunkBytes(q.e, 0), bank);
  EXPECT_EQ(ChunkBytes(q.e, 1), program);
}
