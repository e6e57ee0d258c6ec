// The files a distortion curve is exchanged in: the curve text (CSV files and the curve
// line of program files), WAV audio (written as 512 float samples; read at any length
// and resampled to 512 points) and C array source text.
//
// Every reader works in two steps: it turns a file into a finished set of points without
// touching any unit, and only a complete, accepted result is then written into a curve.
// So a rejected file changes nothing, and the plug-in can read a file without holding
// its lock and apply the points under it.
#pragma once

#include "units/Distortion.h"
#include "units/DistortionCurve.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Halvaren
{
// ---- Curve text: the points in fixed notation with 10 decimals, separated by ",".

// The curve text of count points.
std::string CurveToText(const double* points, int count);
// The curve text of the unit's current curve ("" when it has none).
std::string CurveToText(const Distortion& unit);

// Splits text at every "," and reads each piece as the C library's atof reads it (white
// space, line breaks included, skipped; 0 for a piece without a number at its start).
// Collects values until count are there and ignores the rest. Feed it the input in as
// many pieces as convenient, then call Finish.
class CurveTextReader
{
public:
  // A value needs far fewer characters; the rest of a longer token is dropped, so no
  // input can make a token grow without bound.
  static constexpr size_t kMaxTokenChars = 4096;

  explicit CurveTextReader(int count);
  // Returns false once enough values are collected: the rest of the input is not needed.
  bool Feed(const char* data, size_t size);
  // Ends the input: a last token without a "," after it counts.
  void Finish();
  // True when exactly count values were collected; they are as read (not yet cleaned).
  bool Complete() const { return static_cast<int>(values.size()) == count; }
  const std::vector<double>& Values() const { return values; }

private:
  void EndToken();

  int count;
  std::vector<double> values;
  std::string token;
  bool tokenStarted = false; // a character since the last ","
};

// Reads a curve text into points; false (points untouched) when it has fewer values
// than the point count.
bool ParseCurveText(std::string_view text, std::vector<double>& points);
// Parses a curve text into the current table of the unit's current curve: values that
// are not finite become 0, the rest is held in [-1, 1]. False, and the curve unchanged,
// when the text holds fewer values than the curve has points.
bool CurveFromText(Distortion& unit, std::string_view text);

// ---- CSV curve files: one curve text as the whole content.

// Reads a CSV file into points (as read); false when it cannot be read or holds too few
// values. Reading stops as soon as the points are complete.
bool ReadCsvCurve(const char* path, std::vector<double>& points);
bool ImportCsv(Distortion& unit, const char* path);
// Writes the curve's current table as a CSV file; false when nothing could be written.
bool WriteCsvCurve(const DistortionCurve& curve, const char* path);
bool ExportCsv(const Distortion& unit, const char* path);

// ---- WAV files.

struct WaveFrame
{
  double first = 0.0;
  double second = 0.0;
};

class WaveFile
{
public:
  // Larger files are refused before anything is read.
  static constexpr size_t kMaxFileBytes = 10485760;
  static constexpr size_t kHeaderBytes = 44;

  explicit WaveFile(std::string filePath = std::string()) : path(std::move(filePath)) {}

  // Reads the file at path. True when its header was accepted, also when it holds no
  // sample; false for a file that cannot be read, is not RIFF/WAVE with its format chunk
  // right after "WAVE", is 10 MiB or larger, or has another sample width than 8, 16, 24,
  // 32 or 64 bits, or more than two channels.
  bool Read();
  // The same from a file's bytes in memory.
  bool Parse(const uint8_t* data, size_t size);
  // Writes frames (each frame's first value) as 32-bit float mono with this object's
  // sample rate; false when there are no frames or nothing could be written.
  bool Write() const;

  std::string path;
  int32_t bytesPerSample = 4;
  int32_t formatTag = 3; // 3 IEEE float, anything else integer
  double sampleRate = 44100.0;
  int16_t channels = 1;
  std::vector<WaveFrame> frames;
};

// The RBJ low-pass biquad the resampler filters with, direct form I, per stage.
class ResamplerLowPass
{
public:
  static constexpr int kMaxStages = 256;

  // cutoff as a fraction of the Nyquist frequency; a change below 1e-6 is ignored.
  void SetParams(double cutoff, double q);
  // in and out may be the same buffer. Results that are zero or denormal become 0.
  void Process(const double* in, double* out, int count, int stage);

  double lastCutoff = -1.0;
  double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  struct State
  {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  };
  State states[kMaxStages];
};

// Linear-interpolation resampler with an anti-aliasing low-pass on the side of the lower
// rate. The curve import feeds it the sample count as the input rate and 512 as the
// output rate.
class Resampler
{
public:
  Resampler(double rateIn, double rateOut);

  // Makes room for the input that outCount output samples need and returns how many
  // input samples that is; the caller writes its samples at the start of Input().
  int Prepare(int outCount);
  double* Input() { return input.data(); }
  // Produces up to outCount samples from the first inCount input samples; returns how
  // many were produced.
  int ResampleOut(double* output, int inCount, int outCount);

  double rateIn;
  double rateOut;
  double position = 0.0;
  double ratio;
  float filterQ = 0.707f;
  float filterPosition = 0.693f;
  std::vector<double> input;
  ResamplerLowPass lowPass;
  int32_t prepared = 0;
  int32_t buffered = 0;
  int32_t filterStages = 1;
  bool interpolate = true;
};

// The 512 points a WAV file's frames make: peak-normalised, resampled when the file does
// not hold exactly 512 frames, cleaned (not finite -> 0, held in [-1, 1]) and normalised.
// False for no frames.
bool CurveFromFrames(const std::vector<WaveFrame>& frames, std::vector<double>& points);
// Reads a WAV file into the 512 points of a curve; false when it cannot be read, is
// refused or holds no sample.
bool ReadWavCurve(const char* path, std::vector<double>& points);
bool ImportWav(Distortion& unit, const char* path);
bool WriteWavCurve(const DistortionCurve& curve, const char* path);
bool ExportWav(const Distortion& unit, const char* path);

// ---- C array source text.

// The curve as an array definition of its points (15 decimals, eight to a line) with a
// comment that names it; lines end with "\n".
std::string CurveSourceText(const DistortionCurve& curve);
bool WriteCurveSource(const DistortionCurve& curve, const char* path);
bool ExportCArray(const Distortion& unit, const char* path);
} // namespace Halvaren
