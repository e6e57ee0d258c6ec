// The state chunk: configuration record, the 512-point curve and the 63 parameter
// values, 9800 bytes. It is what hosts store with their projects, what every preset slot
// holds and what the factory presets are made of.
#include "plugin/Quarnix.h"

#include "plugin/ParamTable.h"

#include <cmath>
#include <cstring>

using namespace Halvaren;

namespace
{
// The configuration's numbers: four version numbers and five editor values, after the
// record size.
constexpr int kConfigNumbersOffset = 4;
constexpr int kConfigNumbers = 4 + 5;
constexpr int kCurveCountOffset = 4 + PlugConfig::kStateVersion; // 5196
constexpr int kCurveOffset = kCurveCountOffset + 4;              // 5200
constexpr int kParamsOffset = kCurveOffset + kCurvePoints * 8;   // 9296
constexpr int kStateSize = kParamsOffset + kNumParamsTotal * 8;  // 9800
constexpr int32_t kValueCount = kCurvePoints + kNumParamsTotal;  // 575
} // namespace

bool Quarnix::SerializeState(StateChunk& chunk)
{
  MutexLock lock(GetMutex());
  SyncPreview();
  config.AppendToState(chunk);
  chunk.PutInt(kValueCount);
  const DistortionCurve* curve = previewStage.distortion.GetCurrentCurve();
  for (int i = 0; i < kCurvePoints; ++i)
  {
    const double v = curve && i < curve->pointCount ? curve->current.data[i] : 0.0;
    chunk.PutDouble(v);
  }
  return SerializeParams(chunk);
}

// A chunk is taken only whole: it must hold the 9800 bytes from position with the record
// size and the value count where they belong, and every number where the state keeps one
// (the configuration's version numbers and editor values, the curve points, the
// parameter values) must be finite. Finite numbers out of range are held to their ranges
// when read; a value that is not a number has no sensible meaning, so it marks the chunk
// as damaged.
int Quarnix::CheckState(const StateChunk& chunk, int position) const
{
  if (position < 0 || int64_t(chunk.Size()) - position < kStateSize)
    return -1;
  int32_t recordSize = 0;
  int32_t valueCount = 0;
  chunk.GetInt(&recordSize, position);
  chunk.GetInt(&valueCount, position + kCurveCountOffset);
  if (recordSize != PlugConfig::kStateVersion || valueCount != kValueCount)
    return -1;
  if (CheckNumbers(chunk, position + kConfigNumbersOffset, kConfigNumbers) < 0 ||
      CheckNumbers(chunk, position + kCurveOffset, kCurvePoints) < 0 ||
      CheckNumbers(chunk, position + kParamsOffset, kNumParamsTotal) < 0)
    return -1;
  return position + kStateSize;
}

int Quarnix::StateSize() const
{
  return kStateSize;
}

// The state as UnserializeState takes it and SerializeState then writes it: the plug-in's
// own version numbers, the editor values and texts held as the configuration holds them,
// the curve points held to [-1, 1] (the current curve always has all 512 points) and the
// parameters held to their ranges. The version numbers are set once at construction, so
// they are read here without the plug mutex.
int Quarnix::PrepareState(const StateChunk& chunk, int position, StateChunk& out) const
{
  const int32_t before = out.Size();
  const int next = CheckState(chunk, position);
  if (next < 0)
    return -1;
  PlugConfig record;
  record.Reset();
  record.ReadFromState(chunk, position);
  std::memcpy(record.VersionNumbers, config.VersionNumbers, sizeof record.VersionNumbers);
  record.AppendToState(out);
  out.PutInt(kValueCount);
  double points[kCurvePoints];
  chunk.GetBytes(points, sizeof points, position + kCurveOffset);
  DistortionCurve::ClampToUnit(points, kCurvePoints);
  out.PutBytes(points, sizeof points);
  PrepareParams(chunk, position + kParamsOffset, out);
  return out.Size() == before + kStateSize ? next : -1;
}

// A chunk CheckState refuses changes nothing and reads -1, so a short, foreign or damaged
// chunk never leaves half a state applied.
int Quarnix::UnserializeState(const StateChunk& chunk, int position)
{
  MutexLock lock(GetMutex());
  if (CheckState(chunk, position) < 0)
    return -1;

  double points[kCurvePoints];
  for (int i = 0; i < kCurvePoints; ++i)
    chunk.GetDouble(&points[i], position + kCurveOffset + 8 * i);

  config.ReadFromState(chunk, position);
  PublishConfig();
  // The audio side takes the values and the curve together, in one block.
  HandOverBatch batch(*this);
  // The parameters select the curve type; the chunk's points then go into whichever
  // curve is current, so a drawn curve survives whatever type the state names.
  const int next = UnserializeParams(chunk, position + kParamsOffset);
  if (DistortionCurve* curve = previewStage.distortion.GetCurrentCurve())
    curve->SetValues(points);
  HandOverCurve();
  UpdateCurveDisplay();
  // Hosts read states on any thread: the editor shows the restored tab and scope
  // settings at its next tick.
  MarkEditorStale(kStaleUiState);
  return next;
}

// Equal when the curve points and the parameter values of a state (laid out as the chunk
// lays them out, data pointing at the state's first byte seen as doubles from position)
// match the current ones.
bool Quarnix::CompareState(const double* data, int position)
{
  MutexLock lock(GetMutex());
  SyncPreview();
  const DistortionCurve* curve = previewStage.distortion.GetCurrentCurve();
  const double* stateCurve = data + position + kCurveOffset / 8;
  for (int i = 0; i < kCurvePoints; ++i)
  {
    const double v = curve && i < curve->pointCount ? curve->current.data[i] : 0.0;
    if (!(std::fabs(static_cast<float>(v) - static_cast<float>(stateCurve[i])) < 0.00001f))
      return false;
  }
  return IEffectBase::CompareState(data, position + kParamsOffset / 8);
}

namespace
{
// A copy of a curve for the audio side, made off the audio thread.
struct CurveCopy : HandOverObject
{
  DistortionCurve curve;
};
} // namespace

void Quarnix::HandOverCurve()
{
  const DistortionCurve* current = previewStage.distortion.GetCurrentCurve();
  if (!current)
    return;
  AudioCommand command{kCommandCurve};
  if (OnAudioSide())
  {
    command.data = current;
    HandOver(command);
    return;
  }
  auto copy = std::make_unique<CurveCopy>();
  copy->curve.CopyFrom(*current);
  command.data = &copy->curve;
  HandOver(command, std::move(copy));
}

void Quarnix::ApplyPlugInCommand(const AudioCommand& command)
{
  switch (command.kind)
  {
  case kCommandCurve:
    // The stages select their curves alike, and a copy of the same size allocates nothing.
    if (DistortionCurve* curve = audioStage.distortion.GetCurrentCurve())
      if (const auto* source = static_cast<const DistortionCurve*>(command.data); source && source != curve)
        curve->CopyFrom(*source);
    break;
  case kCommandCurveType:
    audioStage.distortion.SetCurveType(command.value);
    break;
  default:
    break;
  }
}
