// State chunks come from host projects and preset banks: any bytes must either restore
// a sane state or be refused with -1 and change nothing; a state holding a value that is
// not finite is refused.
#include "FuzzHarness.h"

#include "plugin/Quarnix.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
Quarnix& Plugin()
{
  static std::unique_ptr<Quarnix> q = [] {
    auto p = std::make_unique<Quarnix>();
    p->SetSampleRateField(44100.0);
    p->SetBlockSize(64);
    p->Reset();
    return p;
  }();
  return *q;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Quarnix& q = Plugin();
  static const std::vector<uint8_t> valid = [&] {
    StateChunk c;
    q.SerializeState(c);
    return std::vector<uint8_t>(c.GetData(), c.GetData() + c.Size());
  }();

  StateChunk chunk;
  if (size >= 5 && data[0] & 1)
  {
    // Near-valid states: a valid state with the input laid over it at an offset, cut to a
    // length the input chooses.
    std::vector<uint8_t> bytes = valid;
    const size_t offset = (size_t(data[1]) << 8 | data[2]) % bytes.size();
    const size_t length = bytes.size() - ((size_t(data[3]) << 8 | data[4]) % 64);
    for (size_t i = 5; i < size && offset + i - 5 < bytes.size(); ++i)
      bytes[offset + i - 5] ^= data[i];
    chunk.PutBytes(bytes.data(), static_cast<int32_t>(length));
  }
  else
  {
    chunk.PutBytes(data, static_cast<int32_t>(size > 65536 ? 65536 : size));
  }

  const std::vector<uint8_t> before = qxfuzz::Snapshot(q);
  const int result = q.UnserializeState(chunk, 0);
  qxfuzz::RequireOutcome(q, before, result != -1, [&](double** io, int frames) { q.ProcessAudio(io, io, frames); });
  if (result == -1)
    return 0;
  qxfuzz::Require(result == 9800);
  qxfuzz::Require(!qxfuzz::HoldsNonFiniteValue(chunk.GetData(), valid.size(), q.NParams()));
  const double zoom = q.ScopeZoom();
  qxfuzz::Require(zoom >= 10.0 && zoom <= 500.0 && q.ScopeStep() != 0);
  for (int i = 0; i < q.NParams(); ++i)
  {
    const double v = q.GetParam(i)->Value();
    qxfuzz::Require(v >= 0.0 && v <= 1.0);
  }
  const Halvaren::DistortionCurve* curve = q.AudioStage().distortion.GetCurrentCurve();
  for (int i = 0; i < 512; ++i)
    qxfuzz::Require(std::fabs(curve->current.data[i]) <= 1.0);
  // Put the plug-in back to a known state for the next input.
  StateChunk reset;
  reset.PutBytes(valid.data(), static_cast<int32_t>(valid.size()));
  q.UnserializeState(reset, 0);
  return 0;
}
