// One instance of the plug-in as a host runs it: float buffers of the host's block length
// through IEffectBase::ProcessHostBlock, inside the audio block's scope and the denormal
// guard, as the bindings' process calls do. The input is a sine (period 101 frames, the
// right channel half the left) that runs on from block to block, read from one table that
// every instance shares, as a host's tracks read their own material; each instance writes
// its own output buffers.
#pragma once

#include "bench/EveryUnit.h"
#include "core/DenormalScope.h"

#include <cmath>
#include <memory>
#include <vector>

namespace bench
{
enum class ChainSetting
{
  everyUnit,
  defaultProgram,
  factoryProgram, // the program given beside it
};

class HostChain
{
public:
  static constexpr int kPeriod = 101;
  static constexpr int kMaxFrames = 8192;

  HostChain(double rate, int frames, ChainSetting setting, int program = 0)
      : m_frames(frames), m_outLeft(size_t(frames)), m_outRight(size_t(frames)), m_q(std::make_unique<Quarnix>())
  {
    qxtest::Prepare(*m_q, rate, frames);
    // As the bindings do once the host has set up its buses: an unconnected input reads
    // silence and an unconnected output is never copied to the host's buffer, and a chain
    // that runs on silence takes paths (and times) that real material does not.
    m_q->ConnectInputChannels(0, m_q->NInChannels(), true);
    m_q->ConnectOutputChannels(0, m_q->NOutChannels(), true);
    if (setting == ChainSetting::everyUnit)
      EveryUnitActive(*m_q);
    else if (setting == ChainSetting::factoryProgram)
      m_q->RestorePreset(program);
  }

  // One host block.
  void Run()
  {
    const Signal& s = TheSignal();
    float* in[] = {const_cast<float*>(s.left.data()) + m_position, const_cast<float*>(s.right.data()) + m_position};
    float* out[] = {m_outLeft.data(), m_outRight.data()};
    DenormalScope denormals;
    IEffectBase::AudioBlock block(*m_q);
    if (block)
      m_q->ProcessHostBlock(in, out, m_frames);
    m_position = (m_position + m_frames) % kPeriod;
  }

  // Blocks for about the given seconds of audio, until smoothers and glides have settled.
  void Settle(double seconds, double rate)
  {
    for (int k = int(seconds * rate / m_frames); k > 0; --k)
      Run();
  }

  const float* OutLeft() const { return m_outLeft.data(); }
  const float* OutRight() const { return m_outRight.data(); }
  Quarnix& Plug() { return *m_q; }

private:
  struct Signal
  {
    std::vector<float> left, right;
    Signal() : left(kPeriod + kMaxFrames), right(kPeriod + kMaxFrames)
    {
      for (size_t i = 0; i < left.size(); ++i)
      {
        left[i] = float(0.7 * std::sin(2.0 * 3.141592653589793 * double(i % kPeriod) / kPeriod));
        right[i] = 0.5f * left[i];
      }
    }
  };
  static const Signal& TheSignal()
  {
    static const Signal s;
    return s;
  }

  int m_frames;
  int m_position = 0;
  std::vector<float> m_outLeft, m_outRight;
  std::unique_ptr<Quarnix> m_q;
};
} // namespace bench
