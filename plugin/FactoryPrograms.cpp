// The factory programs, one row each. A row starts either fresh from the defaults with
// a given output volume, or like an earlier or later row, and then changes a handful
// of values. Variants say so: "(8-bit)" adds bit reduction to its namesake, "I/O sat"
// adds input and output saturation, "+ ... Shaper" adds the dynamic shaper. A group
// header plays like the first program of its group.
#include "plugin/IEffectBase.h"
#include "plugin/QuarnixProgram.h"

#include <cstddef>

namespace Halvaren
{
namespace
{
// Short names for the rows.
constexpr int InVol = kParamInputVolume;
constexpr int DC = kParamInputDCOffset;
constexpr int InSat = kParamInputSaturation;
constexpr int FDrive = kParamFilterDrive;
constexpr int FBal = kParamFilterBalance;
constexpr int Cutoff = kParamFilterCutoff;
constexpr int Reso = kParamFilterResonance;
constexpr int F1 = kParamFilter1Type;
constexpr int F2 = kParamFilter2Type;
constexpr int RingAmt = kParamRingModAmount;
constexpr int RingFreq = kParamRingModFrequency;
constexpr int PhDepth = kParamPhaserDepth;
constexpr int PhFb = kParamPhaserFeedback;
constexpr int PhRate = kParamPhaserRate;
constexpr int PhSync = kParamPhaserTempoSync;
constexpr int Quant = kParamBitQuantization;
constexpr int Gate = kParamGateLevel;
constexpr int Amount = kParamDistortionAmount;
constexpr int Type = kParamDistortionType;
constexpr int Mode = kParamDistortionMode;
constexpr int Interp = kParamDistortionInterpolation;
constexpr int DistOn = kParamDistortionOnOff;
constexpr int ShAmt = kParamShaperAmount;
constexpr int ShWave = kParamShaperWaveform;
constexpr int ShMode = kParamShaperMode;
constexpr int Bass = kParamEqBass;
constexpr int Mid = kParamEqMid;
constexpr int High = kParamEqHigh;
constexpr int DumpEx = kParamDumpExpand;
constexpr int OutSat = kParamOutputSaturation;
constexpr int LimLvl = kParamLimiterLevel;
constexpr int Volume = kParamOutputVolume;

// Curve type k and filter type k as the parameters store them.
constexpr double T(int k) { return k / 42.0; }
constexpr double F(int k) { return k / 11.0; }

// Bit reduction to 8 bits: 1 + 63 v^2 = 8.
constexpr double k8Bit = 1.0 / 3.0;
// Distortion Mode: 0 plain gain (a pure waveshaper), 0.5 drive, 1 drive with sine fold.
constexpr double kPlainGain = 0.0;
// Only the two ends of the Mode range are named. Rows 29 and 31 set sine fold, and rows 46 to 55
// set plain gain.
constexpr double kSineFold = 1.0;
// Dynamic shaper waveforms and its boost mode.
constexpr double kSine = 0.0;
constexpr double kTriangle = 0.5;
constexpr double kPulse = 1.0;
// Waveform takes three values: sine 0, triangle 0.5 and pulse 1. Shaper Mode is set only to the
// boost value, and only by rows 60 to 62, each on top of a copy of row 57, 58 or 59.
constexpr double kBoost = 2.0 / 3.0;

// A row's starting point. Volume is read only when base is negative, where it goes to
// ResetToDefaults.
struct Start
{
  int base;      // row to start from, or -1 for the defaults
  double volume; // Output Volume of a fresh start
};
// A fresh start has no base row, so the program begins from the defaults with this Output Volume.
constexpr Start Fresh(double volume) { return {-1, volume}; }
// Volume stays 0 and is never read: a copy brings the base row's own Output Volume. Rows that want
// a different volume, such as 60 or 73, set Volume among their changes.
constexpr Start Like(int row) { return {row, 0.0}; }

// Slots a row leaves out keep id -1 and value 0. The builder still passes them to SetValue, like
// any other slot.
struct Setting
{
  int id = -1;
  double value = 0.0;
};

// Up to 14 changes per row. The longest row, 44, uses 13. The changes are applied in the order
// listed, after the start is copied or reset.
struct FactoryRow
{
  const char* name;
  Start start;
  Setting set[14];
};

// Rows 44 and 100 both carry this name. Row 100 copies row 44's values unchanged.
constexpr const char* kPro = "More presets available in PRO version";

// The row number is the array index, and Like refers to rows by that index, so inserting or moving
// a row shifts every later reference. Headers 26, 34, 39, 45, 56, 63 and 72 point one row forward.
// Header 13 is a fresh start of its own, and row 14 copies it without change. Row 34 reaches row 7
// through row 35, two steps deep.
const FactoryRow kRows[] = {
    /*  0 */ {"Initial Preset", Fresh(1.0), {}},
    /*  1 */ {"Soft Compressor", Fresh(1.0), {{Amount, 0.1}, {Type, T(1)}}},
    /*  2 */ {"Soft Limiter", Fresh(1.0), {{Amount, 0.3}, {Type, T(4)}}},
    /*  3 */ {"Hard Compressor", Fresh(0.85), {{Amount, 0.6}, {Type, T(1)}, {Bass, 0.55}}},
    /*  4 */ {"Linear Distortion", Fresh(0.705), {{Amount, 0.5}, {Type, T(0)}, {Interp, 0.5}}},
    /*  5 */ {"Hard Overload", Fresh(0.705), {{Amount, 0.8}, {Type, T(7)}}},
    /*  6 */ {"Soft Tube Drive", Fresh(0.705), {{Amount, 0.4}, {Type, T(15)}, {Bass, 0.55}}},
    /*  7 */ {"Tube Drive", Fresh(0.705), {{Amount, 0.6}, {Type, T(16)}, {InSat, 0.15}, {High, 0.45}}},
    /*  8 */ {"Transistor 1", Fresh(0.705), {{Amount, 0.65}, {Type, T(17)}, {Mid, 0.55}}},
    /*  9 */ {"Full Clip", Fresh(0.6), {{Amount, 0.5}, {Type, T(18)}}},
    /* 10 */ {"Fuzz Distortion 1", Fresh(0.705), {{Amount, 0.7}, {Type, T(19)}, {Mid, 0.55}, {DumpEx, 0.45}}},
    /* 11 */ {"Krak Moth 1", Fresh(0.705), {{Amount, 0.7}, {Type, T(29)}, {FBal, 1}, {Cutoff, 0.25}, {F2, F(6)}}},
    /* 12 */ {"Krak Moth 2", Fresh(0.705),
              {{Amount, 0.75}, {Type, T(30)}, {FBal, 1}, {Cutoff, 0.3}, {F2, F(6)}, {Bass, 0.55}}},
    // Hardcore: a Chebyshev high-pass just above DC mixed with a closed low-pass.
    /* 13 */ {"### HARDCORE ###", Fresh(0.705),
              {{FBal, 0.8}, {Cutoff, 0.1}, {Reso, 0.1}, {F2, F(6)}, {Amount, 1}, {Type, T(20)}}},
    /* 14 */ {"HC Fuzz 1", Like(13), {}},
    /* 15 */ {"HC Fuzz 2", Like(13), {{Type, T(21)}, {Amount, 0.9}, {Bass, 0.6}}},
    /* 16 */ {"Morv Fuzz", Like(13), {{Type, T(12)}, {Amount, 0.85}}},
    /* 17 */ {"RZV Fuzz 1", Like(13), {{Type, T(13)}, {Amount, 0.85}, {Mid, 0.55}}},
    /* 18 */ {"RZV Fuzz 2", Like(13), {{Type, T(14)}, {Amount, 0.9}, {High, 0.45}}},
    /* 19 */ {"Industrial 1", Like(13), {{Type, T(24)}, {Amount, 0.9}, {Gate, 0.15}, {High, 0.55}}},
    /* 20 */ {"Big Bad Drive", Like(13), {{Type, T(33)}, {Amount, 0.8}, {Bass, 0.6}}},
    /* 21 */ {"Big Fat Drive", Like(13), {{Type, T(34)}, {Amount, 0.8}, {Bass, 0.65}, {Mid, 0.45}}},
    /* 22 */ {"Vicious Viper", Like(13), {{Type, T(35)}, {Amount, 0.85}, {High, 0.55}}},
    /* 23 */ {"Ass Kicking", Like(13), {{Type, T(36)}, {Amount, 0.9}, {InSat, 0.2}}},
    /* 24 */ {"Tiger's Blood", Like(13), {{Type, T(37)}, {Amount, 0.85}, {Mid, 0.55}}},
    /* 25 */ {"Mad Cat", Like(13), {{Type, T(38)}, {Amount, 0.9}, {DumpEx, 0.45}}},
    /* 26 */ {"### EXPERIMENTAL ###", Like(27), {}},
    /* 27 */ {"Squallor Fuzz", Fresh(0.705),
              {{InVol, 0.7}, {InSat, 0.3}, {FBal, 1}, {Cutoff, 0.25}, {Reso, 0.2}, {F1, F(2)}, {F2, F(6)},
               {Amount, 0.5}, {Type, T(11)}, {OutSat, 0.3}}},
    /* 28 */ {"Sigmoid Drive 1", Fresh(0.705), {{Amount, 0.6}, {Type, T(8)}, {Interp, 0.5}}},
    /* 29 */ {"Sigmoid Drive 2", Fresh(0.705), {{Amount, 0.6}, {Type, T(9)}, {Interp, 0.5}, {Mode, kSineFold}}},
    /* 30 */ {"Halvaren 1", Fresh(0.705), {{Amount, 0.7}, {Type, T(25)}, {FBal, 1}, {Cutoff, 0.2}, {F2, F(6)}}},
    /* 31 */ {"Halvaren 2", Fresh(0.705),
              {{Amount, 0.75}, {Type, T(26)}, {Mode, kSineFold}, {FBal, 1}, {Cutoff, 0.2}, {F2, F(6)}}},
    // The curve drives the quietest input hardest; the gate keeps the noise floor out.
    /* 32 */ {"Invert Input", Fresh(0.6), {{Amount, 0.6}, {Type, T(32)}, {Gate, 0.15}}},
    // The offset makes the curve clip one half-wave harder; the sweep's high-pass takes
    // the offset out again after the distortion.
    /* 33 */ {"DC offset control", Fresh(0.705), {{DC, 0.6}, {Amount, 0.6}, {Type, T(5)}, {DumpEx, 0.55}}},
    /* 34 */ {"### DIRTY + NOISY ###", Like(35), {}},
    /* 35 */ {"Tube Drive (8-bit)", Like(7), {{Quant, k8Bit}}},
    /* 36 */ {"Squallor Fuzz (8-bit)", Like(27), {{Quant, k8Bit}}},
    /* 37 */ {"Krak Moth 1 (8-bit)", Like(11), {{Quant, k8Bit}}},
    /* 38 */ {"Krak Moth 2 (8-bit)", Like(12), {{Quant, k8Bit}}},
    // Kick curves behind low-pass filters, so the drive works on the body of the drum.
    /* 39 */ {"### BASS-/KICK DRUMS ###", Like(40), {}},
    /* 40 */ {"Gabber Mayhem Drive", Fresh(0.705),
              {{Amount, 0.9}, {Type, T(39)}, {F1, F(9)}, {Cutoff, 0.6}, {Reso, 0.3}, {Bass, 0.65}, {OutSat, 0.2}}},
    /* 41 */ {"Public Enemy by Y:ARN", Fresh(0.705),
              {{Amount, 0.85}, {Type, T(40)}, {F1, F(8)}, {Cutoff, 0.65}, {Reso, 0.2}, {Bass, 0.6}, {DumpEx, 0.45}}},
    /* 42 */ {"Thrashcore by RZV", Fresh(0.705),
              {{Amount, 0.9}, {Type, T(41)}, {F1, F(0)}, {Cutoff, 0.7}, {Reso, 0.25}, {Bass, 0.6}, {Mid, 0.45}}},
    /* 43 */ {"High Resonant Raw-Kick", Fresh(0.6),
              {{Amount, 0.8}, {Type, T(39)}, {F1, F(4)}, {Cutoff, 0.5}, {Reso, 0.7}, {InSat, 0.2}, {Bass, 0.6}}},
    /* 44 */ {kPro, Fresh(1.0),
              {{FDrive, 0.5}, {FBal, 0.2}, {Cutoff, 0.25}, {Reso, 0.5}, {F1, F(2)}, {F2, F(7)}, {RingFreq, 0.05},
               {Amount, 0.5}, {Type, T(42)}, {Bass, 0.25}, {Mid, 0.75}, {High, 0.25}, {LimLvl, 0.5}}},
    // Curves as plain waveshapers: gain without the drive stage.
    /* 45 */ {"### WAVE SHAPERS (8xOVER) ###", Like(46), {}},
    /* 46 */ {"Soft-Knee Limiter Shaper", Fresh(0.9), {{Amount, 1}, {Type, T(4)}, {Mode, kPlainGain}}},
    /* 47 */ {"Warm Saturation Shaper", Fresh(0.9), {{Amount, 1}, {Type, T(5)}, {Mode, kPlainGain}}},
    /* 48 */ {"Morv-Fuzz Shaper", Fresh(0.8), {{Amount, 0.9}, {Type, T(12)}, {Mode, kPlainGain}}},
    /* 49 */ {"Fuzz-Drive Shaper", Fresh(0.8), {{Amount, 0.9}, {Type, T(19)}, {Mode, kPlainGain}}},
    /* 50 */ {"Hardcore Fuzz Shaper", Fresh(0.8), {{Amount, 1}, {Type, T(22)}, {Mode, kPlainGain}}},
    /* 51 */ {"Krak Moth Shaper", Fresh(0.8), {{Amount, 1}, {Type, T(31)}, {Mode, kPlainGain}}},
    /* 52 */ {"Halvaren Shaper", Fresh(0.8), {{Amount, 1}, {Type, T(27)}, {Mode, kPlainGain}}},
    /* 53 */ {"Big Fat Shaper", Fresh(0.8), {{Amount, 1}, {Type, T(34)}, {Mode, kPlainGain}, {Bass, 0.6}}},
    /* 54 */ {"Mad Cat Shaper", Fresh(0.8), {{Amount, 1}, {Type, T(38)}, {Mode, kPlainGain}}},
    /* 55 */ {"Y:ARN's Public Enemy Shaper", Fresh(0.8), {{Amount, 1}, {Type, T(40)}, {Mode, kPlainGain}}},
    /* 56 */ {"### DYNAMIC SHAPERS ###", Like(57), {}},
    /* 57 */ {"Sine Shaper", Fresh(1.0), {{Amount, 0.5}, {Interp, 0.5}, {ShAmt, 1}, {ShWave, kSine}}},
    /* 58 */ {"Triangle Shaper", Fresh(1.0), {{Amount, 0.5}, {Interp, 0.5}, {ShAmt, 1}, {ShWave, kTriangle}}},
    /* 59 */ {"Pulse Shaper", Fresh(1.0), {{Amount, 0.5}, {Interp, 0.5}, {ShAmt, 1}, {ShWave, kPulse}}},
    /* 60 */ {"Boost + Sine Shaper", Like(57), {{ShMode, kBoost}, {Volume, 0.705}}},
    /* 61 */ {"Boost + Triangle Shaper", Like(58), {{ShMode, kBoost}, {Volume, 0.705}}},
    /* 62 */ {"Boost + Pulse Shaper", Like(59), {{ShMode, kBoost}, {Volume, 0.705}}},
    // The ring modulator's frequency is 4000 Hz times the value.
    /* 63 */ {"### MODULATIONS ###", Like(64), {}},
    /* 64 */ {"100 Hz Ring Modulation", Fresh(0.705),
              {{RingAmt, 1}, {RingFreq, 0.025}, {PhFb, 0.5}, {PhRate, 0.2}, {Interp, 0.5}, {DistOn, 0}}},
    /* 65 */ {"200 Hz Ring Modulation", Like(64), {{RingFreq, 0.05}}},
    /* 66 */ {"400 Hz Ring Modulation", Like(64), {{RingFreq, 0.1}}},
    /* 67 */ {"800 Hz Ring Modulation", Like(64), {{RingFreq, 0.2}}},
    /* 68 */ {"1000 Hz Ring Modulation", Like(64), {{RingFreq, 0.25}}},
    /* 69 */ {"1600 Hz Ring Modulation", Like(64), {{RingFreq, 0.4}}},
    /* 70 */ {"Slow Phaser", Fresh(0.705), {{PhDepth, 0.8}, {PhFb, 0.6}, {PhRate, 0.01}, {Interp, 0.5}}},
    /* 71 */ {"Tempo-Synced Singing Phaser", Fresh(0.705),
              {{RingFreq, 0.2}, {PhDepth, 0.9}, {PhFb, 0.95}, {PhSync, 1.0 / 9.0}, {Interp, 0.5}, {DumpEx, 0.55}}},
    /* 72 */ {"### DISTORTED SHAPERS ###", Like(73), {}},
    /* 73 */ {"Morv Fuzz I/O sat", Like(16), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 74 */ {"RZV Fuzz 1 + Pulse Shaper", Like(17), {{ShAmt, 0.7}, {ShWave, kPulse}}},
    /* 75 */ {"RZV Fuzz 2 + Pulse Shaper", Like(18), {{ShAmt, 0.7}, {ShWave, kPulse}}},
    /* 76 */ {"Full Clip I/O sat", Like(9), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.55}}},
    /* 77 */ {"Fuzz Distortion 1 I/O sat", Like(10), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 78 */ {"HC Fuzz 1 I/O sat", Like(14), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 79 */ {"HC Fuzz 1 + Triangle Shaper", Like(14), {{ShAmt, 0.7}, {ShWave, kTriangle}}},
    /* 80 */ {"HC Fuzz 2 I/O sat", Like(15), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 81 */ {"HC Fuzz 2 + Triangle Shaper", Like(15), {{ShAmt, 0.7}, {ShWave, kTriangle}}},
    /* 82 */ {"Industrial 1 I/O sat", Like(19), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 83 */ {"Industrial 1 + Triangle Shaper", Like(19), {{ShAmt, 0.7}, {ShWave, kTriangle}}},
    /* 84 */ {"Halvaren 1 I/O sat", Like(30), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 85 */ {"Halvaren 1 + Sine Shaper", Like(30), {{ShAmt, 0.7}, {ShWave, kSine}}},
    /* 86 */ {"Halvaren 2 I/O sat", Like(31), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 87 */ {"Halvaren 2 + Triangle Shaper", Like(31), {{ShAmt, 0.7}, {ShWave, kTriangle}}},
    /* 88 */ {"Krak Moth 1 + Triangle Shaper", Like(11), {{ShAmt, 0.7}, {ShWave, kTriangle}}},
    /* 89 */ {"Krak Moth 2 + Pulse Shaper", Like(12), {{ShAmt, 0.7}, {ShWave, kPulse}}},
    /* 90 */ {"Invert Input I/O sat", Like(32), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.55}}},
    /* 91 */ {"Big Bad Drive I/O sat", Like(20), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 92 */ {"Big Bad + Sine Shaper", Like(20), {{ShAmt, 0.7}, {ShWave, kSine}}},
    /* 93 */ {"Big Fat Drive I/O sat", Like(21), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 94 */ {"Big Fat + Triangle Shaper", Like(21), {{ShAmt, 0.7}, {ShWave, kTriangle}}},
    /* 95 */ {"Vicious Viper I/O sat", Like(22), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 96 */ {"Ass Kicking I/O sat", Like(23), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 97 */ {"Tiger's Blood I/O sat", Like(24), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 98 */ {"Mad Cat I/O sat", Like(25), {{InSat, 0.3}, {OutSat, 0.3}, {Volume, 0.63}}},
    /* 99 */ {"Mad Cat + Pulse Shaper", Like(25), {{ShAmt, 0.7}, {ShWave, kPulse}}},
    /*100 */ {kPro, Like(44), {}},
};

// 101 rows, 0 to 100. Because of the static_assert below, adding or removing a row without
// changing the number of preset slots stops the build.
constexpr int kNumRows = static_cast<int>(sizeof kRows / sizeof kRows[0]);
// Every preset slot starts as a factory program.
static_assert(kNumRows == IEffectBase::kNumPresets);
} // namespace

// Returns one program per row, in row order. Row i becomes slot i, whatever order the rows are
// built in.
std::vector<QuarnixProgram> MakeFactoryProgramList()
{
  // Every entry starts as QuarnixProgram's default. A row that is never built keeps that default,
  // with no name assigned.
  std::vector<QuarnixProgram> list(kNumRows);
  // Marks the rows already filled in, so each row is built once and a Like waits for its base.
  std::vector<bool> built(kNumRows, false);
  // A row that starts like another waits until that one is built; rows may point
  // forward (headers play like the program after them).
  for (bool progress = true; progress;)
  {
    // Passes repeat until one builds nothing. The first pass builds every row whose base is fresh
    // or lies earlier, including row 35 before header 34 needs it. It skips only the seven
    // forward-pointing headers. The second pass builds those seven, and the third finds nothing
    // left and stops. A cycle of Like rows ends the loop in the same way, leaving those rows
    // unbuilt.
    progress = false;
    for (int i = 0; i < kNumRows; ++i)
    {
      const FactoryRow& row = kRows[i];
      const int base = row.start.base;
      // A row is skipped if it is already built, if its base is out of range (such a row can never
      // be built), or if its base is not built yet in this or an earlier pass.
      if (built[i] || (base >= 0 && (base >= kNumRows || !built[static_cast<size_t>(base)])))
        continue;
      QuarnixProgram& program = list[static_cast<size_t>(i)];
      // A fresh row starts from the defaults with its own volume. A copied row takes only the
      // base's params; the base's name is not copied, because the row's own name is set below.
      if (base < 0)
        program.ResetToDefaults(row.start.volume);
      else
        program.params = list[static_cast<size_t>(base)].params;
      // All 14 slots are applied, including the unused ones with id -1.
      for (const Setting& setting : row.set)
        program.SetValue(setting.id, setting.value);
      // The name is set last, after the params are copied and changed.
      program.name = row.name;
      built[static_cast<size_t>(i)] = true;
      // Marks this pass as productive, so one more pass follows and can build rows that were
      // waiting on this one.
      progress = true;
    }
  }
  // Rows that were never built appear here still in their default-constructed state.
  return list;
}
} // namespace Halvaren
