// The largest block a host declares: an instance's memory stops growing at the plug-in's
// cap, and a host block longer than the cap runs whole, as the same audio would in blocks
// of the cap.
#include "FactoryExcerpts.h"
#include "HeapInUse.h"

#include "core/DenormalScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
constexpr int kCap = IEffectBase::kMaxBlockSize;

#ifdef QX_HEAP_IN_USE
// The heap an instance holds once built and prepared for the declared block size.
size_t InstanceCost(int declared)
{
  const size_t before = HeapInUse();
  auto q = std::make_unique<Quarnix>();
  Prepare(*q, 44100.0, declared);
  const size_t after = HeapInUse();
  return after - before;
}

TEST(QuarnixBlockSize, MemoryStopsGrowingAtTheCap)
{
  InstanceCost(512); // the first instance also builds what every instance shares
  const size_t atCap = InstanceCost(kCap);
  // Today about 17 MB, 14 of them sized by the block.
  EXPECT_LT(atCap, size_t(32) << 20);
  for (int declared : {65536, 1 << 20})
    EXPECT_LE(InstanceCost(declared), atCap + (size_t(256) << 10)) << declared;
}
#endif

// The host's way in: one block of any length through the plug-in base, in 64 or 32 bits.
template <class Sample>
void RunHostBlock(Quarnix& q, const Block& input, int from, int frames, std::vector<double>& left,
                  std::vector<double>& right)
{
  std::vector<Sample> in[2], out[2];
  for (int c = 0; c < 2; ++c)
  {
    const std::vector<double>& source = c == 0 ? input.left : input.right;
    in[c].assign(source.begin() + from, source.begin() + from + frames);
    out[c].assign(size_t(frames), Sample(0));
  }
  Sample* inputs[] = {in[0].data(), in[1].data()};
  Sample* outputs[] = {out[0].data(), out[1].data()};
  {
    DenormalScope denormals;
    q.ProcessHostBlock(inputs, outputs, frames);
  }
  left.insert(left.end(), out[0].begin(), out[0].end());
  right.insert(right.end(), out[1].begin(), out[1].end());
}

std::unique_ptr<Quarnix> Instance(int declared, bool reduceRate)
{
  auto q = std::make_unique<Quarnix>();
  q->ConnectInputChannels(0, 2, true);
  q->ConnectOutputChannels(0, 2, true);
  Prepare(*q, 44100.0, declared);
  q->RestorePreset(27);
  if (reduceRate)
  {
    // The sample-rate reducer holds samples on a grid that starts with each block.
    SetParam(*q, kParamDistortionOnOff, 1.0);
    SetParam(*q, kParamSampleRateReduction, 0.7);
  }
  return q;
}

template <class Sample>
void ExpectLongBlockRunsAsCapSizedBlocks(bool reduceRate)
{
  const int frames = 2 * kCap + 300;
  Block input(frames);
  FillExcerptInput(input, 44100.0, 0);

  std::vector<double> wholeLeft, wholeRight, piecesLeft, piecesRight;
  auto whole = Instance(1 << 20, reduceRate);
  RunHostBlock<Sample>(*whole, input, 0, frames, wholeLeft, wholeRight);
  auto pieces = Instance(kCap, reduceRate);
  for (int from = 0; from < frames; from += kCap)
    RunHostBlock<Sample>(*pieces, input, from, std::min(kCap, frames - from), piecesLeft, piecesRight);

  double peak = 0.0;
  for (int i = 0; i < frames; ++i)
  {
    ASSERT_EQ(wholeLeft[size_t(i)], piecesLeft[size_t(i)]) << i;
    ASSERT_EQ(wholeRight[size_t(i)], piecesRight[size_t(i)]) << i;
    peak = std::max(peak, std::fabs(wholeLeft[size_t(i)]));
  }
  EXPECT_GT(peak, 0.05); // real audio, not silence on both sides
}

TEST(QuarnixBlockSize, HostBlockLongerThanTheCapRunsAsCapSizedBlocks)
{
  for (bool reduceRate : {false, true})
  {
    SCOPED_TRACE(reduceRate ? "sample-rate reducer on" : "factory program");
    ExpectLongBlockRunsAsCapSizedBlocks<double>(reduceRate);
    ExpectLongBlockRunsAsCapSizedBlocks<float>(reduceRate);
  }
}
} // namespace
