// The block size a VST 2 host declares, through the module's entry point: a size that is
// not positive changes nothing, a huge one costs no more memory than the plug-in's cap,
// and an accumulating block longer than the cap runs as replacing blocks of the cap do.
#include "HeapInUse.h"
#include "QuarnixVst2Support.h"
#include "plugin/ParamTable.h"
#include "tests/ScenarioSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace qxtest;

namespace
{
constexpr int kCap = IEffectBase::kMaxBlockSize;

void Open(QuarnixInstance& q, VstIntPtr declared)
{
  Dispatch(q.e, effOpen);
  Dispatch(q.e, effSetSampleRate, 0, 0, nullptr, float(kScenarioRate));
  Dispatch(q.e, effSetBlockSize, 0, declared);
  Dispatch(q.e, effMainsChanged, 0, 1);
  Dispatch(q.e, effSetProgram, 0, kScenarioProgram);
}

Buffers<float> Signal(int from, int frames)
{
  Buffers<float> in(2, frames, 0.0f);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < frames; ++i)
      in.data[size_t(c)][size_t(i)] = float(ScenarioSignal(from + i, c));
  return in;
}
} // namespace

// Sent between blocks, a size of 0 or below leaves the instance exactly as an instance
// that never got it: the block size stays and so does every unit's state.
TEST(QuarnixVst2BlockSize, SizeThatIsNotPositiveChangesNothing)
{
  constexpr int kBlock = 512;
  QuarnixInstance steady, told;
  Open(steady, kBlock);
  Open(told, kBlock);
  const VstIntPtr bad[] = {0, -1, -kBlock, std::numeric_limits<VstIntPtr>::min()};
  float peak = 0.0f;
  for (int k = 0; k < 8; ++k)
  {
    if (k % 2 == 1)
      Dispatch(told.e, effSetBlockSize, 0, bad[k / 2]);
    Buffers<float> in = Signal(k * kBlock, kBlock);
    Buffers<float> a(2, kBlock, 9.0f), b(2, kBlock, 9.0f);
    steady.e->processReplacing(steady.e, in.get(), a.get(), kBlock);
    told.e->processReplacing(told.e, in.get(), b.get(), kBlock);
    ASSERT_EQ(a.data, b.data) << "block " << k;
    for (float x : a.data[0])
      peak = std::max(peak, std::fabs(x));
  }
  EXPECT_EQ(told.plug->GetBlockSize(), kBlock);
  EXPECT_GT(peak, 0.05f);
}

#ifdef QX_HEAP_IN_USE
namespace
{
// The heap of an instance as a host makes and prepares it, the accumulating path's float
// copy included.
size_t InstanceCost(VstIntPtr declared)
{
  const size_t before = HeapInUse();
  QuarnixInstance q;
  Open(q, declared);
  const size_t after = HeapInUse();
  return after - before;
}
} // namespace

TEST(QuarnixVst2BlockSize, MemoryStopsGrowingAtTheCap)
{
  InstanceCost(512); // the first instance also builds what every instance shares
  const size_t atCap = InstanceCost(kCap);
  for (VstIntPtr declared : {VstIntPtr(65536), VstIntPtr(1) << 20})
    EXPECT_LE(InstanceCost(declared), atCap + (size_t(256) << 10)) << declared;
}
#endif

// The accumulating callback cuts a long block into pieces through a float copy of the
// cap's size: each piece's output lands at its place, added to what the host held. The
// sample-rate reducer, whose grid starts with each block, shows where the cuts fall.
TEST(QuarnixVst2BlockSize, LongAccumulatingBlockRunsAsReplacingBlocksOfTheCap)
{
  const int frames = 2 * kCap + 300;
  QuarnixInstance whole, pieces;
  Open(whole, VstIntPtr(1) << 20);
  Open(pieces, kCap);
  for (AEffect* e : {whole.e, pieces.e})
  {
    e->setParameter(e, Halvaren::kParamDistortionOnOff, 1.0f);
    e->setParameter(e, Halvaren::kParamSampleRateReduction, 0.7f);
  }
  Buffers<float> in = Signal(0, frames);
  Buffers<float> accumulated(2, frames, 0.25f);
  whole.e->process(whole.e, in.get(), accumulated.get(), frames);
  Buffers<float> replaced(2, frames, 9.0f);
  for (int from = 0; from < frames; from += kCap)
  {
    float* inputs[] = {in.data[0].data() + from, in.data[1].data() + from};
    float* outputs[] = {replaced.data[0].data() + from, replaced.data[1].data() + from};
    pieces.e->processReplacing(pieces.e, inputs, outputs, std::min(kCap, frames - from));
  }
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < frames; ++i)
      ASSERT_EQ(accumulated.data[size_t(c)][size_t(i)], 0.25f + replaced.data[size_t(c)][size_t(i)]) << c << " " << i;
}
