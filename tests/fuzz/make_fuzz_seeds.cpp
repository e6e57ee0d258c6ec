// Writes the seed inputs of the fuzz targets that read the plug-in's own formats, from the
// plug-in itself, so that every run starts from real inputs: states, banks, program
// chunks, FXP and program files, texts and events, each with a variant that holds a value
// that is not a number where the format holds one.
//   build/fuzz/tests/fuzz/make_fuzz_seeds tests/data/fuzz
// rewrites tests/data/fuzz/{fuzz_state,fuzz_vst2,fuzz_vst3,fuzz_core_readers}.
#include "FuzzPaths.h"

#include "vst2/Fxp.h"
#include "vst2/QuarnixVst2Support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

void Check(bool ok, const char* what)
{
  if (!ok)
  {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", what);
    std::exit(1);
  }
}

void Write(const fs::path& dir, const char* name, const Bytes& bytes)
{
  fs::create_directories(dir);
  Check(Fxp::WriteWholeFile((dir / name).string().c_str(), bytes), "cannot write a seed");
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes operator+(Bytes a, const Bytes& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Prefixed(uint8_t path, const Bytes& bytes)
{
  Bytes out{path};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

Bytes Chunk(AEffect* e, int index)
{
  void* data = nullptr;
  const VstIntPtr size = qxtest::Dispatch(e, effGetChunk, index, 0, &data);
  Check(size > 0, "no chunk");
  return Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

Bytes State(Quarnix& plug)
{
  StateChunk c;
  Check(plug.SerializeState(c), "no state");
  return Bytes(c.GetData(), c.GetData() + c.Size());
}

// The double at `offset` of a state, where the caller expects `expected`, replaced.
Bytes WithDouble(Bytes state, size_t offset, double expected, double value)
{
  double was = 0.0;
  std::memcpy(&was, state.data() + offset, 8);
  Check(was == expected, "the state's layout is not the one expected");
  std::memcpy(state.data() + offset, &value, 8);
  return state;
}

void PutBig(Bytes& out, uint32_t v)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(v >> shift));
}

// A parameter FXP ("FxCk") with the given values.
Bytes ParamFxp(int32_t uniqueId, const std::vector<float>& values)
{
  Bytes out;
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("CcnK");
  PutBig(out, uint32_t(48 + 4 * values.size()));
  tag("FxCk");
  PutBig(out, 1);
  PutBig(out, uint32_t(uniqueId));
  PutBig(out, 1);
  PutBig(out, uint32_t(values.size()));
  char name[Fxp::kNameSize] = "Seed";
  out.insert(out.end(), name, name + sizeof name);
  for (float v : values)
  {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    PutBig(out, bits);
  }
  return out;
}

std::string ReadText(const std::string& path)
{
  Bytes bytes;
  Check(Fxp::ReadWholeFile(path.c_str(), bytes), "cannot read back a file");
  return std::string(bytes.begin(), bytes.end());
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
  const size_t at = text.find(from);
  Check(at != std::string::npos, "a program file without the line expected");
  return text.replace(at, from.size(), to);
}
} // namespace

int main(int argc, char** argv)
{
  Check(argc == 2, "usage: make_fuzz_seeds <tests/data/fuzz>");
  const fs::path root = argv[1];
  qxtest::QuarnixInstance q;
  AEffect* e = q.e;
  Quarnix& plug = *q.plug;
  qxtest::Dispatch(e, effOpen);
  qxtest::Dispatch(e, effSetProgram, 0, 27); // filters, distortion and saturation at work
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  // States: the curve's 512 values, then the 63 parameters, end the state.
  const Bytes state = State(plug);
  const int params = plug.NParams();
  const size_t paramsAt = state.size() - 8 * size_t(params);
  const size_t curveAt = paramsAt - 8 * 512;
  const Bytes nanParam = WithDouble(state, paramsAt + 8 * 7, plug.GetParam(7)->Value(), nan);
  const Bytes infCurve =
      WithDouble(state, curveAt, plug.PreviewStage().distortion.GetCurrentCurve()->current.data[0], -inf);
  qxtest::Dispatch(e, effSetProgram, 0, 3);
  const Bytes other = State(plug);
  qxtest::Dispatch(e, effSetProgram, 0, 27);

  const fs::path stateDir = root / "fuzz_state";
  Write(stateDir, "program27.bin", state);
  Write(stateDir, "program3.bin", other);
  Write(stateDir, "nan_cutoff.bin", nanParam);
  Write(stateDir, "minus_inf_curve.bin", infCurve);

  // VST 2: a bank of a few slots (a whole one is larger than the fuzzer's inputs), program
  // chunks, FXP files of both kinds, program files, texts, names and events.
  const Bytes program = Chunk(e, 1);
  const Bytes header(program.begin(), program.begin() + 8);
  auto bank = [&](const Bytes& slotState) {
    StateChunk c;
    c.PutBytes(header.data(), 8);
    for (int i = 0; i < plug.NPresets(); ++i)
    {
      c.PutStr(plug.GetPreset(i)->presetName);
      c.PutBool(i < 3);
      if (i < 3)
        c.PutBytes(i == 1 ? slotState.data() : state.data(), static_cast<int32_t>(state.size()));
    }
    return Bytes(c.GetData(), c.GetData() + c.Size());
  };
  auto programChunk = [&](const Bytes& s) {
    Bytes out = header;
    out.insert(out.end(), s.begin(), s.end());
    return out;
  };
  // The tail a bank or a state carries after all else (the current program's index among
  // its records), written by the plug-in with that program current for the moment.
  auto withProgram = [&](Bytes bytes, int program) {
    const int current = plug.GetCurrentPresetIdx();
    StateChunk c;
    plug.SetCurrentPresetIdx(program);
    Check(plug.PutStateTail(c), "cannot write a state's tail");
    plug.SetCurrentPresetIdx(current);
    bytes.insert(bytes.end(), c.GetData(), c.GetData() + c.Size());
    return bytes;
  };
  const fs::path vst2 = root / "fuzz_vst2";
  using namespace qxfuzz;
  Write(vst2, "bank_three_slots.bin", Prefixed(kBankChunk, bank(other)));
  Write(vst2, "bank_three_slots_program.bin", Prefixed(kBankChunk, withProgram(bank(other), 1)));
  Write(vst2, "bank_nan_slot.bin", Prefixed(kBankChunk, bank(nanParam)));
  Write(vst2, "program_chunk.bin", Prefixed(kProgramChunk, program));
  Write(vst2, "program_chunk_inf.bin", Prefixed(kProgramChunk, programChunk(infCurve)));

  const std::string scratch = (fs::temp_directory_path() / "quarnix-seeds").string();
  Check(plug.SaveFxp((scratch + ".fxp").c_str()), "cannot save an FXP file");
  Bytes fxp;
  Check(Fxp::ReadWholeFile((scratch + ".fxp").c_str(), fxp), "cannot read the FXP file back");
  Write(vst2, "fxp_chunk.bin", Prefixed(kFxpFile, fxp));
  std::vector<float> values;
  for (int i = 0; i < params; ++i)
    values.push_back(static_cast<float>(plug.GetParam(i)->Value()));
  Write(vst2, "fxp_params.bin", Prefixed(kFxpFile, ParamFxp(plug.GetUniqueId(), values)));
  values[7] = std::numeric_limits<float>::quiet_NaN();
  Write(vst2, "fxp_params_nan.bin", Prefixed(kFxpFile, ParamFxp(plug.GetUniqueId(), values)));

  Check(plug.SaveProgram((scratch + ".tqm").c_str()), "cannot save a program file");
  const std::string text = ReadText(scratch + ".tqm");
  std::remove((scratch + ".fxp").c_str());
  std::remove((scratch + ".tqm").c_str());
  Write(vst2, "program_file.bin", Prefixed(kProgramFile, Text(text)));
  Write(vst2, "program_file_nan.bin", Prefixed(kProgramFile, Text(Replaced(text, "InputVolume = ", "InputVolume = nan;\n#"))));
  Write(vst2, "program_file_inf_zoom.bin",
        Prefixed(kProgramFile, Text(Replaced(text, "UiConfig.ScopeZoom = ", "UiConfig.ScopeZoom = inf;\n#"))));

  // A number for a continuous parameter, a display text for a switch, and "inf".
  char name[64] = {};
  qxtest::Dispatch(e, effGetParamDisplay, 12, 0, name);
  Write(vst2, "text_cutoff.bin", Prefixed(kParameterText, Bytes{uint8_t(7 + 1)}) + Text("1200"));
  Write(vst2, "text_switch.bin", Prefixed(kParameterText, Bytes{uint8_t(12 + 1)}) + Text(name));
  Write(vst2, "text_inf.bin", Prefixed(kParameterText, Bytes{uint8_t(23 + 1)}) + Text("inf"));
  Write(vst2, "name_long.bin", Prefixed(kProgramName, Text("A program name far longer than a host's field")));
  // Two MIDI events and a SysEx event whose dump is the input's last four bytes.
  Write(vst2, "events.bin",
        Prefixed(kEvents, Bytes{3, 2, 0, 0x90, 60, 100, 2, 10, 0xB0, 7, 127, 1, 20, 4, 0, 0, 0xF0, 0x7E, 0x01, 0xF7}));

  // VST 3: the state stream (the state, then the bypass flag and the current program's
  // index; states stored before have less) and parameter texts.
  auto stream = [&](const Bytes& s, uint8_t bypass) {
    Bytes out = s;
    out.insert(out.end(), {bypass, 0, 0, 0});
    return out;
  };
  const fs::path vst3 = root / "fuzz_vst3";
  Write(vst3, "state.bin", Prefixed(kState, stream(state, 0)));
  Write(vst3, "state_nan.bin", Prefixed(kState, stream(nanParam, 0)));
  Write(vst3, "editor_state_bypassed.bin", Prefixed(kEditorState, stream(other, 1)));
  Write(vst3, "editor_state_no_flag.bin", Prefixed(kEditorState, other));
  Write(vst3, "state_program.bin", Prefixed(kState, withProgram(stream(state, 0), 27)));
  auto wide = [](const std::string& s) {
    Bytes out;
    for (char c : s)
      out.insert(out.end(), {uint8_t(c), 0});
    return out;
  };
  Write(vst3, "text_cutoff.bin", Prefixed(kParamValueText, Bytes{7}) + wide("1200"));
  Write(vst3, "text_switch.bin", Prefixed(kParamValueText, Bytes{12}) + wide(name));
  Write(vst3, "text_nan.bin", Prefixed(kParamValueText, Bytes{23}) + wide("nan"));

  // The core readers: a state's ints, doubles and strings, and number texts.
  const fs::path core = root / "fuzz_core_readers";
  Write(core, "state.bin", state);
  Write(core, "number.txt", Text("-1.25e-3"));
  Write(core, "nan.txt", Text("nan"));
  Write(core, "inf.txt", Text("-inf"));
  return 0;
}
