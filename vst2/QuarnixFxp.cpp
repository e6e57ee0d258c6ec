#include "vst2/QuarnixFxp.h"

#include "plugin/ParamTable.h"
#include "plugin/Quarnix.h"
#include "vst2/Fxp.h"
#include "core/TextIO.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Halvaren
{
namespace
{
void RememberProgramFile(Quarnix& plug, const char* path)
{
  char text[PlugConfig::kTextSize];
  CopyText(text, sizeof text, path);
  PlugConfig::StoreText(plug.config.LastSelectedProgramFile, text);
}
} // namespace

bool SaveFxp(Quarnix& plug, const char* path)
{
  if (!path || !path[0])
    return false;
  // The state and the preset's name are taken together under the plug mutex (a host may
  // rename or load at the same time); the file is written without it.
  StateChunk chunk;
  char name[sizeof PresetRecord::presetName] = {};
  {
    MutexLock lock(plug.GetMutex());
    IEffectVST::WriteChunkHeader(chunk);
    if (!plug.SerializeState(chunk))
      return false;
    if (const PresetRecord* preset = plug.GetPreset(plug.GetCurrentPresetIdx()))
      CopyText(name, sizeof name, preset->presetName);
  }
  const std::vector<uint8_t> image = Fxp::MakeChunkImage(
      plug.GetUniqueId(), IEffectVST::HostVersionNumber(plug.GetVersion()), plug.NParams(), name, chunk);
  // A file that could not be written whole is a failed save, not a saved program.
  if (!Fxp::WriteWholeFile(path, image))
    return false;
  // A state saved on another thread copies the path.
  MutexLock lock(plug.GetMutex());
  RememberProgramFile(plug, path);
  return true;
}

bool LoadFxp(Quarnix& plug, const char* path)
{
  std::vector<uint8_t> bytes;
  if (!Fxp::ReadWholeFile(path, bytes))
    return false;
  Fxp::Header header;
  if (!Fxp::ReadHeader(bytes.data(), bytes.size(), plug.GetUniqueId(), plug.NParams(), &header))
    return false;

  // The whole load is one step for the audio thread: no block runs half a program.
  MutexLock lock(plug.GetMutex());
  if (header.kind == Fxp::Kind::Chunk)
  {
    StateChunk chunk;
    if (bytes.size() > size_t(INT32_MAX) || !chunk.Resize(static_cast<int32_t>(bytes.size())))
      return false;
    std::copy(bytes.begin(), bytes.end(), chunk.GetData());
    int position = static_cast<int>(Fxp::kChunkOffset);
    IEffectVST::ReadChunkHeader(chunk, &position);
    const double distortionType = plug.GetParam(kParamDistortionType)->Value();
    {
      // The audio side takes the whole load in one block.
      Quarnix::HandOverBatch batch(plug);
      // A state the plug-in cannot read leaves everything as it was, and the load failed.
      if (plug.UnserializeState(chunk, position) < 0)
        return false;
      const double held = std::clamp(distortionType, 0.0, 1.0);
      plug.previewStage.distortion.SetCurveType(held);
      plug.HandOver({Quarnix::kCommandCurveType, 0, held});
      for (int i = 0; i < plug.NParams(); ++i)
        plug.OnParameterChange(i);
      plug.ModifyCurrentPreset(header.name);
    }
    // The host hears of it with no lock held.
    lock.Release();
    plug.NotifyHostProgramChanged();
    return true;
  }

  // Every value is read and checked before the first is set: a value that is not a number
  // refuses the file whole. A shorter file sets what it holds.
  std::vector<float> values;
  float value = 0.0f;
  while (static_cast<int>(values.size()) < plug.NParams() &&
         Fxp::ReadParamValue(bytes.data(), bytes.size(), static_cast<int>(values.size()), &value))
  {
    if (!std::isfinite(value))
      return false;
    values.push_back(value);
  }
  for (size_t i = 0; i < values.size(); ++i)
    plug.GetParam(static_cast<int>(i))->SetNormalized(static_cast<double>(values[i]));
  plug.ModifyCurrentPreset(header.name);
  plug.RestorePreset(plug.GetCurrentPresetIdx());
  RememberProgramFile(plug, path);
  lock.Release();
  plug.NotifyHostProgramChanged();
  return true;
}
} // namespace Halvaren
