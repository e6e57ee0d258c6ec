// Programs: one complete setting of the effect (the normalised values of parameters
// 0-44) with a name and the keys under which program files store the values; and the
// list of factory programs from which the presets are made.
#pragma once

#include "plugin/ParamTable.h"
#include "plugin/PlugConfig.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace Halvaren
{
// A value with labels; only the value takes part in what a program does.
struct NamedValue
{
  double value = 0.0;
  std::string name = "Test Parameter";
  int32_t id = 0;
  double spare = 0.0;
  std::string key = "Test";
};

// The parameter block of a program. Each parameter's row (ParamTable.h) names the field
// that holds its value and gives its reset value.
struct ProgramParams
{
  ProgramParams() { Reset(); }

  // The default values, with Output Limiter Mode 1, Output Volume 1 and Oversampling 0.
  void Reset();
  // Where the value of parameter id (0-44) lives; null for any other id.
  double* Slot(int id);
  const double* Slot(int id) const { return const_cast<ProgramParams*>(this)->Slot(id); }
  // The value of parameter id, 0 for an id outside 0-44.
  double Get(int id) const;
  // Stores v for parameter id; ignored for an id outside 0-44.
  void Set(int id, double v);

  double inputVolume;
  double inputDCOffset;
  double inputSaturation;
  double inputMode;
  double bitQuantization;
  double sampleRateReduction;
  double gateLevel;
  double filterOnOff;
  double filterDrive;
  double filterBalance;
  double filterCutoff;
  double filterResonance;
  double filter1Type;
  double filter2Type;
  double filterTransition;
  double distortionOnOff;
  double distortionAmount;
  double distortionType;
  double distortionMode;
  double distortionInterpolation;
  double shaperAmount;
  double shaperInvert;
  double shaperWaveform;
  double shaperMode;
  double shaperPolarity;
  double modulationOnOff;
  double ringModAmount;
  double ringModFrequency;
  double ringModWaveform;
  NamedValue phaserDepth;
  NamedValue phaserFeedback;
  NamedValue phaserRate;
  NamedValue phaserTempoSync;
  double eqBass;
  double eqMid;
  double eqHigh;
  double dumpExpand;
  double spare;
  double bypassAll;
  NamedValue limiterLevel;
  NamedValue limiterMode;
  double outputPan;
  double outputSaturation;
  double dryWet;
  NamedValue oversampling;
  NamedValue outputVolume;
};

// One row of a program's key table; the pointer is never used and stays null.
struct ProgramKey
{
  void* unused = nullptr;
  std::string key;
  int32_t id = 0;
};

// The curve type that a Distortion Type value selects, 0-42.
int CurveTypeOf(double distortionType);

class QuarnixProgram
{
public:
  static constexpr int kNumKeys = kNumParamsTotal; // every parameter has a key, reserved ones too
  static constexpr int kCurvePoints = 512;
  static constexpr int kFlatSize = kCurvePoints + kNumKeys;

  // "Basic Distortion": the values that program loading keeps for a key a file lacks.
  QuarnixProgram();
  virtual ~QuarnixProgram() = default;
  QuarnixProgram(const QuarnixProgram&) = default;
  QuarnixProgram& operator=(const QuarnixProgram&) = default;

  void BuildKeyTable();
  // Every value to its default, Output Volume to volume; Output Limiter Mode and
  // Oversampling keep theirs.
  void ResetToDefaults(double volume);

  double GetValue(int id) const { return params.Get(id); }
  void SetValue(int id, double v) { params.Set(id, v); }
  // The id of a key (exact, case-sensitive), or -1.
  int FindKey(const std::string& key) const;

  // The curve section and the parameter section of a state chunk for this program:
  // the factory table of its curve type (512 points) and its 63 parameter values.
  // unit is any object with GetFactoryTable(int curveType) returning 512 doubles.
  template <class DistortionUnit>
  std::vector<double> FlattenValues(const DistortionUnit& unit) const
  {
    std::vector<double> out;
    out.reserve(kFlatSize);
    const double* table = unit.GetFactoryTable(CurveTypeOf(params.Get(kParamDistortionType)));
    for (int i = 0; i < kCurvePoints; ++i)
      out.push_back(table ? table[i] : 0.0);
    for (int id = 0; id < kNumKeys; ++id)
      out.push_back(GetValue(id));
    return out;
  }

  // Program text files. ParseText reads the file at path into this program and its curve
  // line into curveText (left empty without one); false, and nothing changed, when the
  // path is empty, the file cannot be read, is larger than any program file, or holds a
  // value that is not a finite number where a number belongs (a parameter, a curve point).
  // ParseStream does the reading from an open file, ParseFileText from a file's whole
  // text ("\r\n" read as "\n"). MakeText is the program part of a file: the name line,
  // one line per parameter and the curve line.
  bool ParseText(const char* path, std::string& curveText);
  bool ParseStream(FILE* file, std::string& curveText);
  bool ParseFileText(std::string_view text, std::string& curveText);
  std::string MakeText(const std::string& curveText) const;

  ProgramParams params;
  std::string reservedText;
  std::string name;
  std::vector<ProgramKey> keys;
};

// A program file read and checked whole, its configuration section included, before
// anything of the plug-in changes: program loading reads it without the plug mutex and
// takes the mutex only to apply it.
struct ProgramFileContent
{
  QuarnixProgram program;
  // The curve line's points as read, when it holds a whole curve; empty otherwise.
  std::vector<double> curve;
  // The section's values, its paths checked.
  ConfigSection config;
};

// The text of the file at path ("\r\n" read as "\n"); false when the path is empty, the
// file cannot be read or is larger than both parts of a program file may be.
bool ReadProgramText(const char* path, std::string& text);

// False when ParseText would refuse the file, or when a configuration number in it is
// not a finite number.
bool ReadProgramFile(const char* path, ProgramFileContent& content);

// The 101 factory programs in menu order; entries named "### ... ###" head a group.
std::vector<QuarnixProgram> MakeFactoryProgramList();
} // namespace Halvaren
