// The audio block, the reset that prepares every unit for a sample rate and block size,
// and the tempo synchronisation of the phaser.
#include "plugin/Quarnix.h"

#include "core/Lanes.h"
#include "plugin/ParamTable.h"
#include "units/ChainMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

using namespace Halvaren;

namespace
{
void Clear(StereoBuffer& b)
{
  if (b.size > 0)
  {
    std::fill(b.left, b.left + b.size, 0.0);
    std::fill(b.right, b.right + b.size, 0.0);
  }
}

// Zeros in frames from .. until-1 of both channels (nothing when until <= from).
void ClearTail(StereoBuffer& b, int from, int until)
{
  if (until > b.size)
    until = b.size;
  if (until > from)
  {
    std::fill(b.left + from, b.left + until, 0.0);
    std::fill(b.right + from, b.right + until, 0.0);
  }
}

// Below this (-180 dBFS, far under the resolution of any converter or 24-bit file) an
// output sample is exact zero. The chain's tails decay exponentially, some slowly (a low
// cut followed by a curve with a steep slope at 0), and rounding can keep a recursion
// cycling at about 1e-14 on a constant input; without the floor silent input would never
// come out as digital silence, which hosts and meters rely on.
constexpr double kSilenceFloor = 1e-9;

// What the chain takes from the host at most: +80 dBFS, far above any real signal, yet
// small enough that what the recursions build from it stays finite and has died away
// about a second later, where a burst near the largest doubles held the output at the
// clip for seconds.
constexpr double kInputLimit = 1e4;

// A host sample as the chain takes it: a NaN or an infinity enters as 0 (one glitch
// upstream would otherwise poison every memory it reached), anything else held within
// ±kInputLimit. Of a double, or per lane of a pair or quad.
template <class V>
QX_SAMPLE_INLINE V ChainInput(V x)
{
  const V finite = Less(Magnitude(x), Constant(x, std::numeric_limits<double>::infinity()));
  return Min(Constant(x, kInputLimit), Max(And(finite, x), Constant(x, -kInputLimit)));
}

// A lane of host samples at p, of 64 bits or of 32 (each exact as a double).
template <class V>
QX_SAMPLE_INLINE V LoadSamples(V lane, const double* p)
{
  return LoadLike(lane, p);
}
QX_SAMPLE_INLINE double LoadSamples(double, const float* p) { return static_cast<double>(*p); }
QX_SAMPLE_INLINE Pair LoadSamples(Pair, const float* p)
{
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
// Unused where the build has no four-lane loops.
[[maybe_unused]] QX_AVX2_INLINE Quad LoadSamples(Quad, const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }

// count samples of a host channel through ChainInput into two chain buffers.
template <class Sample>
void TakeInput(const Sample* from, double* to, double* alsoTo, int count)
{
  ForEachLane(0, count, [&](auto lane, int i) {
    const auto x = ChainInput(LoadSamples(lane, from + i));
    StoreLike(to + i, x);
    StoreLike(alsoTo + i, x);
  });
}

// p, read on its own. Pointers stored one by one shortly before (the host glue's output
// pointers, a buffer's own pointers given back at the end of the last block) and read as
// one 16-byte pair, as the compiler would otherwise read them, wait until those stores
// reach the cache.
template <class T>
T* ReadAlone(T* p)
{
  asm("" : "+r"(p));
  return p;
}

// What leaves the plug-in: held at the clip level, and 0 below the silence floor.
double ClipOutput(double x)
{
  // NaN passes unchanged: every comparison fails.
  if (x > Quarnix::kClipLevel)
    return Quarnix::kClipLevel;
  if (x < -Quarnix::kClipLevel)
    return -Quarnix::kClipLevel;
  if (std::fabs(x) < kSilenceFloor)
    return 0.0;
  return x;
}

// ClipOutput per lane.
template <class V>
QX_SAMPLE_INLINE V ClipOutput(V x)
{
  const V held = Max(Constant(x, -Quarnix::kClipLevel), Min(Constant(x, Quarnix::kClipLevel), x));
  return AndNot(Less(Magnitude(held), Constant(x, kSilenceFloor)), held);
}

// The larger of the lanes of a channel's peak; a double is its own.
template <class V>
QX_SAMPLE_INLINE double FoldPeak(V peak)
{
  if constexpr (std::is_same_v<V, double>)
  {
    return peak;
  }
  else
  {
    double folded = peak[0];
    for (int k = 1; k < static_cast<int>(sizeof(V) / sizeof(double)); ++k)
      folded = peak[k] > folded ? peak[k] : folded;
    return folded;
  }
}

// body(lane, i, peak) for the frames i .. to-1 in steps of V's width, peak the two
// channels' peaks as lanes of V, starting from peaks and folded back into them at the end.
// Returns the first frame left over.
template <class V, class Body>
QX_SAMPLE_INLINE int RunPeakLanes(int i, int to, double (&peaks)[2], const Body& body)
{
  constexpr int width = static_cast<int>(sizeof(V) / sizeof(double));
  // (The narrower lanes mostly have no frames left: they copy nothing then.)
  if (i + width > to)
    return i;
  // A copy of the body: what it captured by value stays in registers, where the lanes'
  // stores, which may alias anything, would otherwise have it read again on every step.
  const Body run = body;
  V peak[2] = {Constant(V{}, peaks[0]), Constant(V{}, peaks[1])};
  for (; i + width <= to; i += width)
    run(V{}, i, peak);
  for (int c = 0; c < 2; ++c)
    peaks[c] = FoldPeak(peak[c]);
  return i;
}

template <class Body>
QX_AVX2 int RunPeakQuads(int i, int to, double (&peaks)[2], const Body& body)
{
  return RunPeakLanes<Quad>(i, to, peaks, body);
}

// ForEachLane with the output peaks of both channels carried along per lane: each lane
// keeps the largest magnitude of its own frames, and the lanes are folded at the end (the
// larger of two peaks is the same whichever order found them, and a NaN never enters one).
template <class Body>
void ForEachLaneWithPeaks(int from, int to, double (&peaks)[2], const Body& body)
{
  int i = from;
  if constexpr (kFourLaneLoops)
    if (WideLanes())
      i = RunPeakQuads(i, to, peaks, body);
  i = RunPeakLanes<Pair>(i, to, peaks, body);
  RunPeakLanes<double>(i, to, peaks, body);
}

// count frames of both host channels through ChainInput into dry, and on through the
// input stage's settled layout, gain and offset into work, in one pass.
template <class Sample>
void TakeShapedInput(const Sample* const* from, StereoBuffer& dry, StereoBuffer& work, int count,
                     const InputStageCore::SettledShape& shape)
{
  const Sample* const inLeft = from[0];
  const Sample* const inRight = from[1];
  double* const dryLeft = dry.left;
  double* const dryRight = dry.right;
  double* const workLeft = work.left;
  double* const workRight = work.right;
  // The body holds its pointers by value, and every lane loop runs on its own copy of it.
  ForEachLane(0, count, [=](auto lane, int i) {
    auto left = ChainInput(LoadSamples(lane, inLeft + i));
    auto right = ChainInput(LoadSamples(lane, inRight + i));
    StoreLike(dryLeft + i, left);
    StoreLike(dryRight + i, right);
    shape(left, right);
    StoreLike(workLeft + i, left);
    StoreLike(workRight + i, right);
  });
}

// One lane of a channel's frames times the output volume, clipped, stored at to (in 64
// bits, or rounded to 32); the peak takes its magnitude (a NaN leaves the peak as it was).
template <class V, class Out>
QX_SAMPLE_INLINE void EmitOutput(Out* to, V x, double volume, V& peak)
{
  const V y = ClipOutput(x * Constant(x, volume));
  if constexpr (std::is_same_v<Out, float>)
    StoreFloats(to, y);
  else
    StoreLike(to, y);
  peak = Max(Magnitude(y), peak);
}

// The linear balance law of the pan p: 0.5 leaves both channels as they are; below it the
// right channel is turned down, above it the left one.
struct Balance
{
  explicit Balance(double p) : channel(p < 0.5 ? 1 : 0), gain(p < 0.5 ? 2.0 * p : 1.0 - 2.0 * (p - 0.5)) {}
  int channel; // the channel turned down
  double gain;
};

// The balance and dry/wet m of one lane of frames, wet w and dry d as left and right: the
// balance on both, then m of the wet against 1 - m of the dry into w; d comes back panned.
template <class V>
QX_SAMPLE_INLINE void PanAndMix(V (&w)[2], V (&d)[2], const Balance& balance, double m)
{
  if (balance.channel == 1)
  {
    w[1] = w[1] * Constant(w[1], balance.gain);
    d[1] = d[1] * Constant(d[1], balance.gain);
  }
  else
  {
    w[0] = w[0] * Constant(w[0], balance.gain);
    d[0] = d[0] * Constant(d[0], balance.gain);
  }
  for (int c = 0; c < 2; ++c)
    w[c] = Constant(w[c], m) * w[c] + Constant(w[c], 1.0 - m) * d[c];
}

// The "Bypass All" crossfade at e of the chain's output against the input stage's, which
// is read only when e is not 0.
template <class V>
QX_SAMPLE_INLINE V BypassCrossfade(V chain, const double* stage, double e)
{
  if (e == 0.0)
    return chain;
  return Constant(chain, 1.0 - e) * chain + Constant(chain, e) * LoadLike(chain, stage);
}

// What the settled output end works with, for one block.
struct SettledEnd
{
  const double* wet[2];
  double* dry[2];
  double* out[2]; // the input stage's output where crossfading, the result
  Balance balance;
  double mix;
  double crossfade;
  double volume;
  LimiterCurve limit;
};

// The settled output end over count frames, in one pass: the limiter, the crossfade and
// the store of the panned dry signal compiled in only where they run, so that the loop
// keeps its values in registers. The result goes to `to`: end.out, or the host's 32-bit
// channels. Inlined where end is built: a call would copy end, just stored value by value,
// with wider loads, which wait until those stores have reached the cache (the copy then
// cost as much as a short block's frames).
template <bool Limiting, bool Crossfading, bool KeepDry, class Out>
QX_SAMPLE_INLINE void RunSettledEnd(const SettledEnd& end, Out* const* to, int count, double (&peaks)[2])
{
  Out* const toLeft = to[0];
  Out* const toRight = to[1];
  ForEachLaneWithPeaks(0, count, peaks, [end, toLeft, toRight](auto lane, int i, auto& peak) {
    decltype(lane) wet[2] = {LoadLike(lane, end.wet[0] + i), LoadLike(lane, end.wet[1] + i)};
    decltype(lane) dry[2] = {LoadLike(lane, end.dry[0] + i), LoadLike(lane, end.dry[1] + i)};
    PanAndMix(wet, dry, end.balance, end.mix);
    for (int c = 0; c < 2; ++c)
    {
      if constexpr (KeepDry)
        StoreLike(end.dry[c] + i, dry[c]);
      auto x = wet[c];
      if constexpr (Limiting)
        x = end.limit(x);
      if constexpr (Crossfading)
        x = BypassCrossfade(x, end.out[c] + i, end.crossfade);
      EmitOutput((c == 0 ? toLeft : toRight) + i, x, end.volume, peak[c]);
    }
  });
}
} // namespace

void Quarnix::Reset()
{
  // The preview stage under the plug mutex, the units with no block running.
  MutexLock lock(GetMutex());
  AudioSideScope audioSide(*this);
  const double fs = GetSampleRate();
  const int n = GetBlockSize();
  const int oversampled = n * 8;

  for (OversamplingFilter& f : oversamplers)
    f.Prepare(fs, n);

  dryBuffer.Reserve(n);
  workBuffer.Reserve(n);

  inputStage.scratch.Reserve(oversampled);
  inputStage.saturator.buffer.Reserve(oversampled);
  Clear(inputStage.saturator.buffer);

  ringModulator.SetSampleRate(fs);
  phaser.SetSampleRate(fs);
  phaser.ClearMemory();

  for (DistortionStage* stage : {&previewStage, &audioStage})
  {
    stage->SetSampleRate(fs);
    stage->ResizeBuffers(oversampled);
  }

  filterUnit.SetSampleRate(fs);
  filterUnit.ResizeBuffers(n);
  filterUnit.ResetFilters();

  equalizer.SetSampleRate(fs);
  equalizer.ResizeBuffers(n);
  equalizer.ResetFilters();
  hardcoreBass.SetSampleRate(fs);
  hardcoreBass.ResizeBuffers(n);
  hardcoreBass.ResetFilters();
  dumpExpand.SetSampleRate(fs);
  dumpExpand.ResizeBuffers(n);
  dumpExpand.ResetFilters();

  envFollower.SetSampleRate(fs);
  outputSaturator.buffer.Reserve(oversampled);
  Clear(outputSaturator.buffer);
  PublishAllReadouts();
  MarkAllParamDisplaysStale();
}

// While a block runs, the chain's working buffers that carry nothing from one block to the
// next point into the slot of shared memory the host block holds, so that the instances a
// thread runs in turn all write the same memory (see ScratchPool); between blocks they
// point at their own again. Only where they point changes, never their sizes. Lent are
// the buffers every block writes; those only a glide or a long block writes keep their
// own memory. The preview stage's are never lent: the editor runs it on other threads.
class Quarnix::LentBuffers
{
public:
  LentBuffers(Quarnix& q, ScratchPool::Lease* lease) : q_(q)
  {
    if (lease == nullptr)
      return;
    size_t need = 0;
    ForEach([&](const StereoBuffer& b, size_t) {
      need += 2 * (ScratchPool::Rounded(static_cast<size_t>(b.size)) + kStagger);
    });
    double* next = lease->Take(need);
    if (next == nullptr)
      return;
    lease_ = lease;
    start_ = lease->Used() - need;
    ForEach([&](StereoBuffer& b, size_t i) {
      const size_t length = ScratchPool::Rounded(static_cast<size_t>(b.size));
      own_[i][0] = ReadAlone(b.left);
      own_[i][1] = ReadAlone(b.right);
      b.left = next;
      b.right = next + length + kStagger;
      next += 2 * (length + kStagger);
    });
  }
  ~LentBuffers()
  {
    if (lease_ == nullptr)
      return;
    ForEach([&](StereoBuffer& b, size_t i) {
      b.left = own_[i][0];
      b.right = own_[i][1];
    });
    lease_->Rewind(start_);
  }
  LentBuffers(const LentBuffers&) = delete;
  LentBuffers& operator=(const LentBuffers&) = delete;

  explicit operator bool() const { return lease_ != nullptr; }

  // Frames beyond which the lent dry and work buffers hold zeros: what the slot's last
  // holder noted, when it lent them at the same place and sizes; otherwise anything may
  // be there.
  int32_t ZerosFrom() const
  {
    if (lease_->FoundTag() == Tag())
      return lease_->FoundCount();
    return std::max(q_.dryBuffer.size, q_.workBuffer.size);
  }
  // The block writes the dry and work buffers up to frames and no further.
  void NoteWritten(int32_t frames) { lease_->Leave(Tag(), frames); }

private:
  static constexpr size_t kLent = 5;
  // Doubles left free after each channel. The buffers are sized for the longest block
  // and hold at least 512 doubles, most of them a whole number of pages, so packed end to
  // end every channel would begin at the same place in its page, and a short block's
  // frames of all ten would fall into the same few sets of the first-level cache, more
  // than a set holds. Seven cache lines apart, the ten begin spread over the page.
  static constexpr size_t kStagger = 56;
  // fn(buffer, i) for the lent buffers in their order in the slot, the dry and work
  // buffers first. Named one by one, each is found at its place in the plug-in.
  template <class Fn>
  void ForEach(const Fn& fn) const
  {
    fn(q_.dryBuffer, 0);
    fn(q_.workBuffer, 1);
    fn(q_.filterUnit.bufferA, 2);
    fn(q_.filterUnit.bufferB, 3);
    fn(q_.audioStage.sampleRateReducer.held, 4);
  }
  // Where the dry and work buffers lie: the place in the slot and both sizes (block sizes
  // and slot places fit 24 bits each; the top bit keeps a tag from ever being 0).
  uint64_t Tag() const
  {
    return (uint64_t{1} << 63) | (static_cast<uint64_t>(start_) << 48) |
           (static_cast<uint64_t>(q_.dryBuffer.size) << 24) | static_cast<uint64_t>(q_.workBuffer.size);
  }

  Quarnix& q_;
  // The buffers' own memory while they are lent (written only then).
  double* own_[kLent][2];
  ScratchPool::Lease* lease_ = nullptr;
  size_t start_ = 0;
};

void Quarnix::ProcessBlock(double** inputs, double** outputs, int frames)
{
  if (frames <= 0)
    return;
  // After an activation the tempo sync follows the host's tempo before the first block.
  if (tempoResync.load(std::memory_order_relaxed) && tempoResync.exchange(false, std::memory_order_relaxed))
    UpdateTempoSync();
  // The plug-in base hands over at most its block size, and the reset the bindings run
  // after every change of that size sized these buffers for it (they only grow). A caller
  // that bypasses the base, or a size changed without a reset, can still pass a longer
  // block: it runs here in pieces of what the buffers hold.
  const int capacity = std::min(dryBuffer.size, workBuffer.size);
  if (capacity <= 0)
  {
    for (int c = 0; c < 2; ++c)
      std::memset(outputs[c], 0, sizeof(double) * static_cast<size_t>(frames));
    return;
  }
  // A 32-bit host's output, where the block writes it itself: the settled output end
  // stores it there at once, and what ends in outputs instead is converted at the end of
  // each piece.
  float* const* const hostOut = TakeHostFloatOutputs();
  for (int offset = 0; offset < frames; offset += capacity)
  {
    const int n = std::min(capacity, frames - offset);
    double* in[2] = {inputs[0] + offset, inputs[1] + offset};
    double* out[2] = {ReadAlone(outputs[0]) + offset, ReadAlone(outputs[1]) + offset};
    float* floatOut[2] = {};
    if (hostOut != nullptr)
      for (int c = 0; c < 2; ++c)
        floatOut[c] = hostOut[c] + offset;

    LentBuffers lent(*this, BlockScratch());
    // Both buffers hold zeros beyond the block: only what an earlier, longer block left
    // there needs clearing, and the block's own frames are overwritten next.
    const int32_t zerosFrom = lent ? lent.ZerosFrom() : workFrames;
    ClearTail(dryBuffer, n, zerosFrom);
    ClearTail(workBuffer, n, zerosFrom);
    if (lent)
      lent.NoteWritten(n);
    else
      workFrames = n;
    // Read once: the scope's tab keeps the panned dry signal of the block.
    const EditorTab tab = VisibleTab();
    // The inputs may be the outputs: read them before anything is written. With its gain
    // and offset settled, the input stage's work up to its saturator comes along.
    InputStageCore::SettledShape shape;
    const bool shaped = inputStage.SettledFor(workBuffer, n, shape);
    auto take = [&](const auto* const* from) {
      if (shaped)
      {
        TakeShapedInput(from, dryBuffer, workBuffer, n, shape);
      }
      else
      {
        TakeInput(from[0], dryBuffer.left, workBuffer.left, n);
        TakeInput(from[1], dryBuffer.right, workBuffer.right, n);
      }
    };
    if (const float* const* host = HostFloatInputs())
    {
      const float* from[2] = {host[0] + offset, host[1] + offset};
      take(from);
    }
    else
    {
      const double* from[2] = {in[0], in[1]};
      take(from);
    }

    // The input stage runs on the work buffer; its result is what the outputs hold when
    // every effect unit is bypassed, and what the chain's output fades against.
    if (shaped)
      inputStage.ProcessShapedBlock(workBuffer, n);
    else
      inputStage.ProcessBlock(workBuffer, n);

    const double bypassAll = currentProgram.bypassAll;
    const bool runChain = bypassAll == 0.0 || bypassMix.value < kBypassMixThreshold;
    const bool settledEnd = runChain && OutputEndSettled();
    // A settled crossfade at 0 never reads the input stage's output.
    if (!settledEnd || bypassMix.value != 0.0)
    {
      std::memcpy(out[0], workBuffer.left, sizeof(double) * static_cast<size_t>(n));
      std::memcpy(out[1], workBuffer.right, sizeof(double) * static_cast<size_t>(n));
    }

    const double peaksBefore[2] = {peakLeft.load(std::memory_order_relaxed),
                                   peakRight.load(std::memory_order_relaxed)};
    double peaks[2] = {peaksBefore[0], peaksBefore[1]};
    if (runChain)
      ProcessChain(n);
    // The scope and the eyes read the output in doubles after the end, and a crossfade
    // reads the input stage's output there.
    const bool endInFloats = hostOut != nullptr && settledEnd && bypassMix.value == 0.0 &&
                             tab != EditorTab::Scope && tab != EditorTab::About;
    if (settledEnd)
    {
      SettledOutputEnd(n, out, endInFloats ? floatOut : nullptr, peaks, tab == EditorTab::Scope);
    }
    else
    {
      if (runChain)
        GlidingOutputEnd(n, out);
      ApplyOutputVolume(n, out, peaks);
    }
    bool peaksChanged = peaks[0] != peaksBefore[0] || peaks[1] != peaksBefore[1];
    if (peakResetRequest.load(std::memory_order_relaxed) && peakResetRequest.exchange(false, std::memory_order_relaxed))
    {
      peaks[0] = peaks[1] = 0.0;
      peaksChanged = true;
    }
    if (peaksChanged)
    {
      peakLeft.store(peaks[0], std::memory_order_relaxed);
      peakRight.store(peaks[1], std::memory_order_relaxed);
      MarkEditorStale(kStaleMaxLevel);
    }

    switch (tab)
    {
    case EditorTab::Scope:
      FeedScope(out, n);
      MarkEditorStale(kStaleScope);
      break;
    case EditorTab::About:
      std::memcpy(workBuffer.left, out[0], sizeof(double) * static_cast<size_t>(n));
      std::memcpy(workBuffer.right, out[1], sizeof(double) * static_cast<size_t>(n));
      envFollower.ProcessBlock(workBuffer, n);
      MarkEditorStale(kStaleEyes);
      break;
    default:
      break;
    }
    if (hostOut != nullptr && !endInFloats)
      for (int c = 0; c < 2; ++c)
        DoubleToFloat(floatOut[c], out[c], n);

    const double hostTempo = GetTempo();
    if (std::isfinite(hostTempo) && hostTempo > 0.0 && hostTempo != lastTempo)
    {
      lastTempo = hostTempo;
      UpdateTempoSync();
      MarkEditorStale(kStaleHostInfo);
    }
  }
}

void Quarnix::ProcessChain(int n)
{
  filterUnit.ProcessBlock(workBuffer, n);
  ringModulator.ProcessBlock(workBuffer, n);
  phaser.ProcessBlock(workBuffer, n);
  audioStage.ProcessBlock(workBuffer, n);
  // Neither the equaliser nor the sweep is ever bypassed.
  equalizer.ProcessWithSweep(dumpExpand, workBuffer, n);

  outputSaturator.ProcessBlock(workBuffer, n);
}

namespace
{
// Whether a smoother's glide towards target would stand still from the first frame on.
bool GlideSettled(OnePoleSmoother& smoother, double target)
{
  return !smoother.Glide(target).Moving(); // the glide leaves the value as it found it
}
} // namespace

bool Quarnix::OutputEndSettled()
{
  return GlideSettled(panSmoother, currentProgram.outputPan) && GlideSettled(dryWetSmoother, currentProgram.dryWet) &&
         GlideSettled(bypassMix, currentProgram.bypassAll) &&
         GlideSettled(outputVolumeSmoother, currentProgram.outputVolume.value) &&
         (!LimiterRuns() || outputLimiter.KneeSettled());
}

void Quarnix::GlidingOutputEnd(int n, double** out)
{
  double* w[2] = {workBuffer.left, workBuffer.right};
  double* d[2] = {dryBuffer.left, dryBuffer.right};
  {
    // Frame i at pan p and mix m, in doubles or several frames in lanes.
    auto frames = [&](int i, auto lane, double p, double m) {
      decltype(lane) wet[2] = {LoadLike(lane, w[0] + i), LoadLike(lane, w[1] + i)};
      decltype(lane) dry[2] = {LoadLike(lane, d[0] + i), LoadLike(lane, d[1] + i)};
      PanAndMix(wet, dry, Balance(p), m);
      for (int c = 0; c < 2; ++c)
      {
        StoreLike(w[c] + i, wet[c]);
        StoreLike(d[c] + i, dry[c]);
      }
    };
    BlockGlide pan = panSmoother.Glide(currentProgram.outputPan);
    BlockGlide dryWet = dryWetSmoother.Glide(currentProgram.dryWet);
    RunGlided(
      pan, dryWet, n, [&](int i, double p, double m) { frames(i, 0.0, p, m); },
      [&](int from, int to, double p, double m) {
        ForEachLane(from, to, [&](auto lane, int j) { frames(j, lane, p, m); });
      });
  }

  if (LimiterRuns())
    outputLimiter.ProcessBlock(w[0], w[1], n);

  BlockGlide mix = bypassMix.Glide(currentProgram.bypassAll);
  RunGlided(mix, n, [&](int i, double e) {
    for (int c = 0; c < 2; ++c)
      out[c][i] = BypassCrossfade(w[c][i], out[c] + i, e);
  });
}

void Quarnix::SettledOutputEnd(int n, double** out, float* const* floats, double (&peaks)[2], bool keepDry)
{
  const bool limiting = LimiterRuns();
  if (limiting)
    outputLimiter.UpdateKnee(); // settled: the knee is what it was
  const SettledEnd end{{workBuffer.left, workBuffer.right},
                       {dryBuffer.left, dryBuffer.right},
                       {out[0], out[1]},
                       Balance(panSmoother.value),
                       dryWetSmoother.value,
                       bypassMix.value,
                       outputVolumeSmoother.value,
                       LimiterCurve(outputLimiter)};
  if (floats != nullptr)
  {
    if (limiting)
      RunSettledEnd<true, false, false>(end, floats, n, peaks);
    else
      RunSettledEnd<false, false, false>(end, floats, n, peaks);
    return;
  }
  // A crossfade at exactly 0 passes the chain's output as it is.
  switch ((limiting ? 4 : 0) + (end.crossfade != 0.0 ? 2 : 0) + (keepDry ? 1 : 0))
  {
  case 0: RunSettledEnd<false, false, false>(end, out, n, peaks); break;
  case 1: RunSettledEnd<false, false, true>(end, out, n, peaks); break;
  case 2: RunSettledEnd<false, true, false>(end, out, n, peaks); break;
  case 3: RunSettledEnd<false, true, true>(end, out, n, peaks); break;
  case 4: RunSettledEnd<true, false, false>(end, out, n, peaks); break;
  case 5: RunSettledEnd<true, false, true>(end, out, n, peaks); break;
  case 6: RunSettledEnd<true, true, false>(end, out, n, peaks); break;
  default: RunSettledEnd<true, true, true>(end, out, n, peaks); break;
  }
}

void Quarnix::ApplyOutputVolume(int n, double** out, double (&peaks)[2])
{
  BlockGlide volume = outputVolumeSmoother.Glide(currentProgram.outputVolume.value);
  RunGlided(
    volume, n,
    [&](int i, double v) {
      for (int c = 0; c < 2; ++c)
        EmitOutput(out[c] + i, out[c][i], v, peaks[c]);
    },
    [&](int from, int to, double v) {
      double* const samples[2] = {out[0], out[1]};
      ForEachLaneWithPeaks(from, to, peaks, [=](auto lane, int i, auto& peak) {
        for (int c = 0; c < 2; ++c)
          EmitOutput(samples[c] + i, LoadLike(lane, samples[c] + i), v, peak[c]);
      });
    });
}

void Quarnix::FeedScope(double** out, int n)
{
  const uint32_t step = ScopeStep();
  const bool frozen = scopeFrozen.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i)
  {
    if (scopeSampleCounter % step == 0 && !frozen)
    {
      const int j = i + 1 < n ? i + 1 : i;
      auto average = [&](const double* s) { return j == i ? s[i] : 0.5 * (s[i] + s[j]); };
      ScopeEntry e;
      e.inputLeft = average(dryBuffer.left);
      e.inputRight = average(dryBuffer.right);
      e.outputLeft = average(out[0]);
      e.outputRight = average(out[1]);
      scopeRing.Write(e);
    }
    ++scopeSampleCounter;
  }
}

void Quarnix::UpdateTempoSync()
{
  const int k = static_cast<int>(std::floor(9.0 * HoldIn(currentProgram.phaserTempoSync.value, 0.0, 1.0) + 0.5));
  if (k == 0)
    return;
  static constexpr double kFactors[] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0, 2.0, 4.0, 8.0, 16.0};
  const double factor = k <= 9 ? kFactors[k - 1] : 1.0;
  const double hostTempo = GetTempo();
  if (!std::isfinite(hostTempo) || hostTempo <= 0.0)
    return;
  const double rate = hostTempo * factor / 60.0 / 20.0;
  currentProgram.phaserRate.value = rate;
  SetParamFromAudio(kParamPhaserRate, rate);
}
