// Helpers for driving the plug-in object in tests: parameter changes as a host makes them
// and blocks of stereo audio.
#pragma once

#include "plugin/ParamTable.h"
#include "plugin/Quarnix.h"

#include <cmath>
#include <vector>

namespace qxtest
{
// The value is stored first and OnParameterChange called after it, so the plug-in's reaction to
// the change already sees the new value.
inline void SetParam(Quarnix& q, int id, double v)
{
  q.GetParam(id)->Set(v);
  q.OnParameterChange(id);
}

// Rate and block size are both in place before Reset, so the reset prepares the plug-in for these
// two values rather than for the ones it had before.
inline void Prepare(Quarnix& q, double sampleRate = 44100.0, int blockSize = 512)
{
  q.SetSampleRateField(sampleRate);
  q.SetBlockSize(blockSize);
  q.Reset();
}

// Every effect unit neutral or off, input and output at unity.
inline void MakeNeutral(Quarnix& q)
{
  using namespace Halvaren;
  // The centred controls (DC offset, the three EQ bands, dump/expand, pan) sit at 0.5, the middle
  // of their range; every on/off switch is 0 and every level or mix that passes the signal
  // unchanged is 1.
  const std::pair<int, double> values[] = {
      {kParamInputVolume, 1.0},       {kParamInputDCOffset, 0.5},    {kParamInputSaturation, 0.0},
      {kParamInputMode, 0.0},         {kParamFilterOnOff, 0.0},      {kParamModulationOnOff, 0.0},
      {kParamDistortionOnOff, 0.0},   {kParamGateLevel, 0.0},        {kParamShaperAmount, 0.0},
      {kParamEqBass, 0.5},            {kParamEqMid, 0.5},            {kParamEqHigh, 0.5},
      {kParamDumpExpand, 0.5},        {kParamBypassAll, 0.0},        {kParamOutputPan, 0.5},
      {kParamOutputSaturation, 0.0},  {kParamDryWet, 1.0},           {kParamLimiterMode, 0.0},
      {kParamOutputVolume, 1.0},      {kParamPhaserTempoSync, 0.0},  {kParamSampleRateReduction, 1.0},
      {kParamBitQuantization, 1.0},
  };
  for (auto [id, v] : values)
    SetParam(q, id, v);
}

// All four buffers have the same length, and Run processes exactly left.size() frames from the two
// inputs into the two outputs.
struct Block
{
  explicit Block(int frames) : left(frames), right(frames), outLeft(frames), outRight(frames) {}
  std::vector<double> left, right, outLeft, outRight;

  void Run(Quarnix& q)
  {
    double* in[] = {left.data(), right.data()};
    double* out[] = {outLeft.data(), outRight.data()};
    q.ProcessAudio(in, out, static_cast<int>(left.size()));
  }
  // The period is in samples and start continues the phase across blocks; with period 4 and start
  // 1, frame 0 is sin(pi/2), the full amplitude. The right channel is always half the left.
  void FillSine(double amplitude, double period, int start = 0)
  {
    for (size_t i = 0; i < left.size(); ++i)
    {
      left[i] = amplitude * std::sin(2.0 * 3.141592653589793 * double(start + int(i)) / period);
      right[i] = 0.5 * left[i];
    }
  }
};
} // namespace qxtest
