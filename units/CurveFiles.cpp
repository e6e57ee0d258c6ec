/*
 * Moves distortion curves between a unit's current curve and text, CSV, WAV and C source form.
 * Each reader first collects a complete point list, using CurveTextReader for comma-separated text
 * and WaveFile plus a resampler for audio. Only a finished list reaches AssignToCurrent, so a
 * failed read leaves the curve as it was. Exports hand the current curve to the matching writer
 * through ExportCurrent. WAV input is mixed to mono, peak-normalised and, unless it already has
 * kCurvePoints frames, resampled through a cascaded low-pass and linear interpolation.
 */
#include "units/CurveFiles.h"

#include "core/TextIO.h"
#include "core/FileOpen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace Halvaren
{
namespace
{
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Every reader hands over a result only when it is complete; this writes it into the
// unit's current curve (cleaning it on the way).
bool AssignToCurrent(Distortion& unit, const std::vector<double>& points)
{
  DistortionCurve* curve = unit.GetCurrentCurve();
  // A list whose length differs from the curve's point count is refused, not truncated or padded.
  if (curve == nullptr || points.size() != static_cast<size_t>(curve->pointCount))
    return false;
  curve->AssignValues(points);
  return true;
}

uint32_t ReadLe(const uint8_t* p, int bytes)
{
  uint32_t v = 0;
  // Little-endian: the highest byte is shifted in first, so the bytes 0x34, 0x12 give 0x1234.
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}

void PutLe(std::string& out, uint32_t v, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

double SampleValue(const uint8_t* p, int32_t bytesPerSample, int32_t formatTag)
{
  // Format tag 3 is IEEE float; any other tag is read as integer PCM.
  if (formatTag == 3)
  {
    if (bytesPerSample == 4)
    {
      const uint32_t bits = ReadLe(p, 4);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    if (bytesPerSample == 8)
    {
      // Eight-byte floats are assembled from two little-endian halves, with the low half first.
      const uint64_t bits = uint64_t(ReadLe(p, 4)) | (uint64_t(ReadLe(p + 4, 4)) << 32);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    return 0.0;
  }
  switch (bytesPerSample)
  {
  case 1:
    // Integer samples are returned unscaled, because CurveFromFrames peak-normalises them anyway;
    // 8-bit WAV samples are unsigned, so 128 is centred on 0.
    return static_cast<int>(p[0]) - 128;
  case 2:
    return static_cast<int16_t>(ReadLe(p, 2));
  case 3:
    // 256 times the sample: the 24 bits land in the top of a 32-bit word.
    return static_cast<int32_t>(ReadLe(p, 3) << 8);
  case 4:
    return static_cast<int32_t>(ReadLe(p, 4));
  default:
    return 0.0;
  }
}

int32_t BytesPerSampleOf(int bits)
{
  switch (bits)
  {
  case 8: return 1;
  case 16: return 2;
  case 24: return 3;
  case 32: return 4;
  case 64: return 8;
  // 9 marks an unsupported bit depth, and Parse refuses any file that yields it.
  default: return 9;
  }
}

template <class Write>
bool ExportCurrent(const Distortion& unit, const char* path, Write write)
{
  const DistortionCurve* curve = unit.GetCurrentCurve();
  // Writes only when the unit has a current curve; otherwise the export fails without touching the
  // file.
  return curve != nullptr && write(*curve, path);
}
} // namespace

// ---- Curve text

std::string CurveToText(const double* points, int count)
{
  std::string text;
  // Reserves about 14 characters per point, enough for "-0.1234567890" plus a comma; longer
  // numbers still grow the string.
  text.reserve(static_cast<size_t>(count > 0 ? count : 0) * 14);
  char buf[400];
  for (int i = 0; i < count; ++i)
  {
    const int n = TextIO::FormatFixed(points[i], 10, buf, sizeof buf);
    text.append(buf, static_cast<size_t>(n));
    // Commas go only between points, so the text has no trailing comma.
    if (i < count - 1)
      text += ',';
  }
  return text;
}

std::string CurveToText(const Distortion& unit)
{
  const DistortionCurve* curve = unit.GetCurrentCurve();
  return curve != nullptr ? CurveToText(curve->current.data, curve->pointCount) : std::string();
}

// A negative count becomes 0, which keeps the reservation valid.
CurveTextReader::CurveTextReader(int pointCount) : count(pointCount > 0 ? pointCount : 0)
{
  values.reserve(static_cast<size_t>(count));
}

void CurveTextReader::EndToken()
{
  // Every comma ends a token and adds a value, even for an empty token, so ",," still yields a
  // point with whatever Atof returns for empty text.
  values.push_back(TextIO::Atof(token.c_str()));
  token.clear();
  tokenStarted = false;
}

bool CurveTextReader::Feed(const char* data, size_t size)
{
  for (size_t i = 0; i < size; ++i)
  {
    // Once Complete() holds, the rest of the input is ignored, and the false result tells the
    // caller to stop reading.
    if (Complete())
      return false;
    const char c = data[i];
    if (c == ',')
    {
      EndToken();
      continue;
    }
    // A token counts as started even when it holds only white space, so spaces after the last
    // comma still make Finish add a point.
    tokenStarted = true;
    // Leading white space is what atof skips anyway: it is never stored.
    if (token.empty() && IsSpace(c))
      continue;
    // Characters beyond kMaxTokenChars are dropped, which bounds the memory used by a run of text
    // without commas.
    if (token.size() < kMaxTokenChars)
      token += c;
  }
  return !Complete();
}

void CurveTextReader::Finish()
{
  // The last value has no comma after it, so it is ended here; input that ends in a comma adds
  // nothing more.
  if (tokenStarted && !Complete())
    EndToken();
}

bool ParseCurveText(std::string_view text, std::vector<double>& points)
{
  // Needs exactly kCurvePoints values: fewer returns false, and extra values are ignored.
  CurveTextReader reader(kCurvePoints);
  reader.Feed(text.data(), text.size());
  reader.Finish();
  if (!reader.Complete())
    return false;
  points = reader.Values();
  return true;
}

bool CurveFromText(Distortion& unit, std::string_view text)
{
  std::vector<double> points;
  // The current curve is checked first, so text is never parsed for a unit without one.
  return unit.GetCurrentCurve() != nullptr && ParseCurveText(text, points) && AssignToCurrent(unit, points);
}

// ---- CSV files

bool ReadCsvCurve(const char* path, std::vector<double>& points)
{
  FILE* file = OpenUtf8File(path, "rb");
  if (file == nullptr)
    return false;
  CurveTextReader reader(kCurvePoints);
  // Carriage returns need no dropping: atof skips them with the other white space.
  char buf[16384];
  for (;;)
  {
    const size_t n = std::fread(buf, 1, sizeof buf, file);
    // Stops at end of file, on a read error, or as soon as the reader has all its points.
    if (n == 0 || !reader.Feed(buf, n))
      break;
  }
  // The error flag must be read before fclose, after which the stream can no longer be queried.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  reader.Finish();
  if (failed || !reader.Complete())
    return false;
  points = reader.Values();
  return true;
}

bool ImportCsv(Distortion& unit, const char* path)
{
  std::vector<double> points;
  return unit.GetCurrentCurve() != nullptr && ReadCsvCurve(path, points) && AssignToCurrent(unit, points);
}

bool WriteCsvCurve(const DistortionCurve& curve, const char* path)
{
  return TextIO::WriteTextFile(path, CurveToText(curve.current.data, curve.pointCount));
}

bool ExportCsv(const Distortion& unit, const char* path) { return ExportCurrent(unit, path, WriteCsvCurve); }

// ---- WAV files

bool WaveFile::Read()
{
  FILE* file = OpenUtf8File(path.c_str(), "rb");
  if (file == nullptr)
    return false;
  // Read at most one byte past the limit: that is enough to refuse the file.
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  bool ok = true;
  for (;;)
  {
    const size_t n = std::fread(buf, 1, sizeof buf, file);
    if (n == 0)
      break;
    bytes.insert(bytes.end(), buf, buf + n);
    // Reaching kMaxFileBytes stops the reading and refuses the file; Parse refuses that size as
    // well.
    if (bytes.size() >= kMaxFileBytes)
    {
      ok = false;
      break;
    }
  }
  if (std::ferror(file))
    ok = false;
  std::fclose(file);
  return ok && Parse(bytes.data(), bytes.size());
}

bool WaveFile::Parse(const uint8_t* data, size_t size)
{
  // A file too short for the header fields read at fixed places is no WAV file.
  if (data == nullptr || size < kHeaderBytes || size >= kMaxFileBytes)
    return false;
  // The header fields are read at their fixed places in the standard layout: format tag at 20,
  // channels at 22 and bits per sample at 34.
  const int32_t width = BytesPerSampleOf(static_cast<int>(ReadLe(data + 34, 2)));
  const uint32_t channelCount = ReadLe(data + 22, 2);
  if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0 || width == 9 ||
      (channelCount != 1 && channelCount != 2))
    return false;
  bytesPerSample = width;
  formatTag = static_cast<int32_t>(ReadLe(data + 20, 2));

  size_t start = 0;
  uint64_t dataBytes = 0;
  // When a "data" chunk directly follows a 16-byte fmt chunk, the samples start right after the
  // header.
  if (std::memcmp(data + 36, "data", 4) == 0)
  {
    start = kHeaderBytes;
    dataBytes = ReadLe(data + 40, 4);
    // Writers that stream their samples may leave a placeholder of one sample as the
    // data size; the RIFF size then tells how many bytes follow the header.
    if (dataBytes == static_cast<uint64_t>(bytesPerSample))
    {
      const uint32_t riff = ReadLe(data + 4, 4);
      // For example, a RIFF size of 36 + 2048 gives 2048 data bytes.
      dataBytes = riff > 36 ? riff - 36 : 0;
    }
  }
  else
  {
    // Otherwise the bytes are scanned one at a time for the first "data" tag; with no match, start
    // stays 0 and the file parses with no frames.
    for (size_t p = kHeaderBytes; p + 8 <= size; ++p)
    {
      if (std::memcmp(data + p, "data", 4) == 0)
      {
        start = p + 8;
        dataBytes = ReadLe(data + p + 4, 4);
        break;
      }
    }
  }

  // A declared size that runs past the end of the file is cut to what is there.
  const size_t frameBytes = static_cast<size_t>(bytesPerSample) * channelCount;
  // For example, 2048 bytes of 16-bit stereo give 2048 / 2 / 2 = 512 frames.
  uint64_t frameCount = (dataBytes / static_cast<uint64_t>(bytesPerSample)) / channelCount;
  const size_t available = start > 0 && start <= size ? (size - start) / frameBytes : 0;
  if (frameCount > available)
    frameCount = available;

  frames.clear();
  frames.reserve(static_cast<size_t>(frameCount));
  const uint8_t* p = data + start;
  for (uint64_t f = 0; f < frameCount; ++f, p += frameBytes)
  {
    double value = SampleValue(p, bytesPerSample, formatTag);
    // Stereo is averaged to mono, and the second field of each frame stays 0.
    if (channelCount == 2)
      value = (value + SampleValue(p + bytesPerSample, bytesPerSample, formatTag)) * 0.5;
    frames.push_back({value, 0.0});
  }
  return true;
}

bool WaveFile::Write() const
{
  // The limit keeps 36 plus 4 bytes per frame within the 32-bit RIFF size field.
  if (frames.empty() || frames.size() > (0xFFFFFFFFu - 36) / 4)
    return false;
  const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * 4);
  // A rate that is not positive, is NaN or does not fit 32 bits is written as 44100.
  const uint32_t rate = sampleRate > 0.0 && sampleRate < 4294967295.0 ? static_cast<uint32_t>(sampleRate) : 44100;
  std::string out;
  out.reserve(kHeaderBytes + dataBytes);
  out += "RIFF";
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 3, 2);    // IEEE float
  PutLe(out, 1, 2);    // mono
  PutLe(out, rate, 4);
  PutLe(out, rate * 4, 4);
  PutLe(out, 4, 2);    // block align
  PutLe(out, 32, 2);   // bits per sample
  out += "data";
  PutLe(out, dataBytes, 4);
  for (const WaveFrame& frame : frames)
  {
    // Points are narrowed to 32-bit float, so a round trip keeps about seven significant digits.
    const float f = static_cast<float>(frame.first);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutLe(out, bits, 4);
  }
  FILE* file = OpenUtf8File(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // fclose's result counts too, because buffered bytes can fail to reach the file only at close.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

void ResamplerLowPass::SetParams(double cutoff, double q)
{
  // Coefficients are recomputed only when cutoff moves by at least 1e-6; q is read only then.
  if (std::fabs(cutoff - lastCutoff) < 0.000001)
    return;
  lastCutoff = cutoff;
  // cutoff is a fraction of Nyquist: w = cutoff * pi, so 0.5 puts the corner at a quarter of the
  // sample rate. All coefficients are divided by 1 + alpha, so a0 is 1.
  const double w = cutoff * std::numbers::pi;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  const double k = 1.0 / (1.0 + alpha);
  b1 = (1.0 - c) * k;
  // With b0 = b2 = b1 / 2 the DC gain works out to exactly 1, since 1 + a1 + a2 equals 2(1 - c)k.
  b0 = b1 / 2.0;
  b2 = b1 / 2.0;
  a1 = -2.0 * c * k;
  a2 = (1.0 - alpha) * k;
}

void ResamplerLowPass::Process(const double* in, double* out, int count, int stage)
{
  if (stage < 0 || stage >= kMaxStages)
    return;
  // Each stage keeps its own history, so cascaded passes over one block do not share state; an
  // out-of-range stage leaves out untouched.
  State& s = states[stage];
  for (int i = 0; i < count; ++i)
  {
    // x is read before out[i] is written, so in and out may be the same array, as the Resampler
    // passes them.
    const double x = in[i];
    double y = b0 * x + b1 * s.x1 + b2 * s.x2 - a1 * s.y1 - a2 * s.y2;
    // Zero and denormal results (no exponent bits) are stored as plain 0.
    if (y == 0.0 || std::fpclassify(y) == FP_SUBNORMAL)
      y = 0.0;
    out[i] = y;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
  }
}

// ratio is input samples per output sample; 1024 inputs onto 512 outputs give 2.
Resampler::Resampler(double in, double out) : rateIn(in), rateOut(out), ratio(in * (1.0 / out)) {}

int Resampler::Prepare(int outCount)
{
  // The input needed for outCount outputs, plus 4 spare: 516 outputs at ratio 2 need 1036 samples.
  // A need that is not positive or reaches 1e9 yields 0.
  const double need = std::trunc(outCount * ratio) + 4.0;
  prepared = need > 0.0 && need < 1.0e9 ? static_cast<int32_t>(need) : 0;
  if (input.size() < static_cast<size_t>(prepared))
    input.resize(static_cast<size_t>(prepared), 0.0);
  return prepared;
}

int Resampler::ResampleOut(double* output, int inCount, int outCount)
{
  if (inCount < 0 || static_cast<size_t>(inCount) > input.size())
    return 0;
  const float q = filterQ;
  // When downsampling, the input is filtered before sampling with the cutoff lowered by the ratio;
  // when upsampling, the output is filtered afterwards instead.
  if (ratio > 1.0)
  {
    lowPass.SetParams(filterPosition / ratio, q);
    for (int stage = 0; stage < filterStages; ++stage)
      lowPass.Process(input.data(), input.data(), inCount, stage);
  }
  buffered = inCount;
  // Zeros after the input let the interpolation run past its last sample.
  const int32_t padding = inCount < prepared ? 2 * (prepared - inCount) : 0;
  input.resize(static_cast<size_t>(inCount) + static_cast<size_t>(padding), 0.0);
  std::fill(input.begin() + inCount, input.end(), 0.0);
  // Keeping trunc(position) below limit leaves input[i + 1] inside the buffer for the
  // interpolation.
  const double limit = static_cast<double>(buffered) + padding - 1.0;
  int produced = 0;
  for (; produced < outCount; ++produced)
  {
    // A negative or NaN position stops the output early.
    if (!(position >= 0.0) || std::trunc(position) >= limit)
      break;
    const size_t i = static_cast<size_t>(position);
    const double f = position - static_cast<double>(i);
    output[produced] = interpolate ? (1.0 - f) * input[i] + f * input[i + 1] : input[i];
    // position is a member, so a following call continues where this one stopped.
    position += ratio;
  }
  if (ratio < 1.0)
  {
    lowPass.SetParams(filterPosition * ratio, q);
    for (int stage = 0; stage < filterStages; ++stage)
      lowPass.Process(output, output, produced, stage);
  }
  return produced;
}

bool CurveFromFrames(const std::vector<WaveFrame>& frames, std::vector<double>& points)
{
  if (frames.empty())
    return false;
  // A sample that is not a number carries no shape: it counts as silence, so that it
  // cannot take over the peak and flatten every other point.
  auto sample = [&](size_t i) { return std::isfinite(frames[i].first) ? frames[i].first : 0.0; };
  double peak = 0.0;
  for (size_t i = 0; i < frames.size(); ++i)
    peak = std::fmax(peak, std::fabs(sample(i)));
  // Peak-normalised; a silent file stays as it is.
  const double divisor = peak != 0.0 ? peak : 1.0;

  DistortionCurve curve;
  // A file of exactly kCurvePoints frames is used point for point; any other length is resampled
  // onto the curve.
  if (frames.size() == kCurvePoints)
  {
    std::vector<double> values(kCurvePoints);
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = sample(i) / divisor;
    curve.AssignValues(values);
  }
  else
  {
    constexpr int kOutCount = kCurvePoints + 4;
    const int n = static_cast<int>(frames.size());
    // The rates are the frame count and the point count, so the ratio maps the whole file onto the
    // curve: 1024 frames give 2. A single frame gives a rate of 1, never 0.
    Resampler resampler(n > 1 ? n : 1, kCurvePoints);
    resampler.Prepare(kOutCount);
    // Prepare asks for more than n samples, so this check fails only when Prepare refused the
    // size.
    if (resampler.input.size() < frames.size())
      return false;
    double* input = resampler.Input();
    for (size_t i = 0; i < frames.size(); ++i)
      input[i] = sample(i) / divisor;
    double output[kOutCount] = {};
    resampler.ResampleOut(output, n, kOutCount);
    // The first two outputs lead in; the curve is the 512 after them.
    curve.SetValues(output + 2);
  }
  // Normalize runs on both paths, after the peak division.
  curve.Normalize();
  points.assign(curve.current.data, curve.current.data + curve.pointCount);
  return true;
}

bool ReadWavCurve(const char* path, std::vector<double>& points)
{
  WaveFile file(path != nullptr ? path : "");
  // path is tested before Read, so a null path returns false without opening anything.
  return path != nullptr && file.Read() && CurveFromFrames(file.frames, points);
}

bool ImportWav(Distortion& unit, const char* path)
{
  std::vector<double> points;
  return unit.GetCurrentCurve() != nullptr && ReadWavCurve(path, points) && AssignToCurrent(unit, points);
}

bool WriteWavCurve(const DistortionCurve& curve, const char* path)
{
  if (path == nullptr)
    return false;
  WaveFile file(path);
  file.bytesPerSample = 4;
  file.formatTag = 3;
  file.sampleRate = 44100.0;
  file.channels = 1;
  for (int i = 0; i < curve.pointCount; ++i)
    file.frames.push_back({curve.current.data[i], 0.0});
  return file.Write();
}

bool ExportWav(const Distortion& unit, const char* path) { return ExportCurrent(unit, path, WriteWavCurve); }

// ---- C array source

std::string CurveSourceText(const DistortionCurve& curve)
{
  std::string text = "// Halvaren distortion-curve data: ";
  text += curve.name;
  text += "\ndouble curve_data[] = { \n  /* negative part */\n  ";
  const int n = curve.pointCount;
  char buf[400];
  for (int i = 0; i < n; ++i)
  {
    // Fifteen decimals per point, a finer grid than the ten used for the CSV text.
    text.append(buf, static_cast<size_t>(TextIO::FormatFixed(curve.current.data[i], 15, buf, sizeof buf)));
    if (i < n - 1)
      text += ',';
    // Breaks the line after every eighth value, that is after indexes 7, 15, 23 and so on.
    if (i != 0 && (i + 1) % 8 == 0)
      text += "\n  ";
    // The second-half marker follows point 255, which is the midpoint of a 512-point curve.
    if (i == 255)
      text += "/* positive part */\n  ";
  }
  text += "}; \n";
  return text;
}

bool WriteCurveSource(const DistortionCurve& curve, const char* path)
{
  return TextIO::WriteTextFile(path, CurveSourceText(curve));
}

bool ExportCArray(const Distortion& unit, const char* path) { return ExportCurrent(unit, path, WriteCurveSource); }
} // namespace Halvaren
