/*
 * Tests the curve file formats on a Distortion with no factory tables: the comma-separated curve
 * text and its CSV file, WAV import and export, and the C array source export. Each test writes
 * its input into a ScratchDir and runs the import or export. It then compares the unit's 512
 * current points, or the written bytes, with values worked out here. For WAV these come from a
 * cookbook low-pass that follows the importer's resampling. Refused input must leave the curve as
 * it was.
 */
#include "units/CurveFiles.h"

#include "units/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using namespace Halvaren;
using qxtest::ReadBytes;
using qxtest::ScratchDir;
using qxtest::SplitLines;

// The x of curve point i: 0 gives -1, 511 gives 1, and 255 gives -1/511, about -0.00196.
double GridX(int i) { return 2.0 * i / 511.0 - 1.0; }

// A unit without factory tables: every curve starts as the identity.
struct Unit
{
  Distortion d{nullptr};
  Unit() { d.Init(); }
  // The editable points of the curve in use; tests write and read them directly.
  double* Current() { return d.GetCurrentCurve()->current.data; }
  std::vector<double> Points() { return std::vector<double>(Current(), Current() + kCurvePoints); }
};

// count values "v0,v1,..." with value i = (i % 7) / 10.
std::string Tokens(int count, const char* separator = ",")
{
  std::string text;
  for (int i = 0; i < count; ++i)
  {
    if (i > 0)
      text += separator;
    // to_string prints six decimals, so value 3 is "0.300000"; the cycle of seven lets each
    // point's index be checked from its value.
    text += std::to_string((i % 7) / 10.0);
  }
  return text;
}

TEST(CurveText, IdentityTextAndRoundTrip)
{
  Unit u;
  const std::string text = CurveToText(u.d);
  // The identity's first two points, -1 and 2/511 - 1 = -0.9960861057, each written with ten
  // decimals.
  EXPECT_EQ(text.rfind("-1.0000000000,-0.9960861057,", 0), 0u);
  ASSERT_GE(text.size(), 13u);
  EXPECT_EQ(text.substr(text.size() - 13), ",1.0000000000");
  EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos);
  // 512 values give 511 commas and no trailing one.
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 511);

  // A curve with values of every size comes back within half the last written digit.
  for (int i = 0; i < kCurvePoints; ++i)
    u.Current()[i] = std::sin(i * 0.37) * (i % 3 == 0 ? 1e-7 : 0.999999);
  // The stored values, taken before the text is written.
  const std::vector<double> written = u.Points();
  const std::string curve = CurveToText(u.d);
  Unit v;
  ASSERT_TRUE(CurveFromText(v.d, curve));
  for (int i = 0; i < kCurvePoints; ++i)
    EXPECT_NEAR(v.Current()[i], written[i], 0.5e-10) << i;
}

TEST(CurveText, AcceptsExactlyThePointCount)
{
  struct Case
  {
    const char* what;
    std::string text;
    bool accepted;
  };
  // Line breaks alone do not separate values, so that text is refused as short; a trailing comma
  // adds no 513th value.
  const Case cases[] = {
      {"511 values", Tokens(511), false},
      {"512 values", Tokens(512), true},
      {"513 values, the last ignored", Tokens(512) + ",0.9", true},
      {"512 values and a trailing comma", Tokens(512) + ",", true},
      {"values joined by line breaks without commas", Tokens(512, "\n"), false},
      {"empty text", "", false},
      {"a lone comma is one empty token", ",", false},
  };
  for (const Case& c : cases)
  {
    Unit u;
    const std::vector<double> before = u.Points();
    EXPECT_EQ(CurveFromText(u.d, c.text), c.accepted) << c.what;
    // An accepted text sets every point to its token, and a refused one leaves the identity
    // untouched.
    if (c.accepted)
    {
      for (int i = 0; i < kCurvePoints; ++i)
        ASSERT_DOUBLE_EQ(u.Current()[i], (i % 7) / 10.0) << c.what << " point " << i;
    }
    else
      EXPECT_EQ(u.Points(), before) << c.what;
  }
}

TEST(CurveText, TokensReadAsAtofThenCleaned)
{
  struct Case
  {
    std::string token;
    double value;
  };
  // Each token is read like atof and then cleaned. Leading whitespace is skipped and reading stops
  // at the first character that is not part of a number. Non-finite results, such as 1e999
  // overflowing, become 0, and values past 1 in size are clamped. A hex float is read too: 0x10p-6
  // is 16/64 = 0.25.
  const Case cases[] = {
      {"", 0.0},          {"nan", 0.0},      {"inf", 0.0},       {"-inf", 0.0},     {"1e999", 0.0},
      {"2.5", 1.0},       {"-7", -1.0},      {" \t\n0.25", 0.25}, {"0.5abc", 0.5},  {"abc0.5", 0.0},
      {"-0.125\r\n", -0.125}, {"0x10p-6", 0.25}, {"+.5e-1", 0.05},
  };
  std::string text;
  for (size_t i = 0; i < kCurvePoints; ++i)
    text += (i < std::size(cases) ? cases[i].token : std::string("0.75")) + ",";
  Unit u;
  ASSERT_TRUE(CurveFromText(u.d, text));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(u.Current()[i], cases[i].value) << "token '" << cases[i].token << "'";
  // The last point shows that the trailing comma did not shift the values.
  EXPECT_EQ(u.Current()[kCurvePoints - 1], 0.75);
}

TEST(CurveText, OverlongTokenKeepsItsNumber)
{
  // A token far longer than any number still reads its numeric start, and the values
  // after it are found.
  const std::string text = "0.5" + std::string(200000, 'x') + std::string(100000, ' ') + "," + Tokens(511);
  std::vector<double> points;
  // ParseCurveText fills a plain vector, with no unit involved.
  ASSERT_TRUE(ParseCurveText(text, points));
  EXPECT_EQ(points[0], 0.5);
  // Point 511 is the last of Tokens(511), whose value is (510 % 7) / 10 = 0.6.
  EXPECT_DOUBLE_EQ(points[511], (510 % 7) / 10.0);
}

TEST(CsvFile, LineLayoutsAndFailures)
{
  ScratchDir dir;
  // Two layouts with CR LF line ends: a comma closing every line, or every line but the last.
  std::string perLineWithCommas;
  std::string perLineLastBare;
  for (int i = 0; i < kCurvePoints; ++i)
  {
    perLineWithCommas += std::to_string((i % 7) / 10.0) + ",\r\n";
    perLineLastBare += std::to_string((i % 7) / 10.0) + (i < kCurvePoints - 1 ? ",\r\n" : "\r\n");
  }
  struct Case
  {
    const char* what;
    std::string content;
    bool accepted;
  };
  const Case cases[] = {
      {"512 lines each ending in a comma", perLineWithCommas, true},
      {"the last line without its comma", perLineLastBare, true},
      {"one value per line, no commas", Tokens(512, "\n"), false},
      {"empty file", "", false},
      {"511 values", Tokens(511), false},
  };
  for (const Case& c : cases)
  {
    Unit u;
    const std::vector<double> before = u.Points();
    // Point 511 should read (511 % 7) / 10 = 0.0, far from the identity's 1.0, so an import that
    // changed nothing would fail.
    EXPECT_EQ(ImportCsv(u.d, dir.Write("curve.csv", c.content).c_str()), c.accepted) << c.what;
    if (c.accepted)
      EXPECT_DOUBLE_EQ(u.Current()[511], (511 % 7) / 10.0) << c.what;
    else
      EXPECT_EQ(u.Points(), before) << c.what;
  }
  Unit u;
  // A missing file and a null path are both refused.
  EXPECT_FALSE(ImportCsv(u.d, dir.Path("missing.csv").c_str()));
  EXPECT_FALSE(ImportCsv(u.d, nullptr));
}

TEST(CsvFile, ExportWritesTheCurveTextAlone)
{
  ScratchDir dir;
  Unit u;
  for (int i = 0; i < kCurvePoints; ++i)
    u.Current()[i] = std::tanh(3.0 * GridX(i));
  const std::string path = dir.Path("out.csv");
  ASSERT_TRUE(ExportCsv(u.d, path.c_str()));
  // The file holds exactly CurveToText's output, with no header or line ending.
  EXPECT_EQ(ReadBytes(path), CurveToText(u.d));
  Unit v;
  ASSERT_TRUE(ImportCsv(v.d, path.c_str()));
  for (int i = 0; i < kCurvePoints; ++i)
    EXPECT_NEAR(v.Current()[i], u.Current()[i], 0.5e-10);
  // A path into a folder that does not exist makes the export fail.
  EXPECT_FALSE(ExportCsv(u.d, dir.Path("no/such/folder/out.csv").c_str()));
}

// ---- WAV

void Put(std::string& out, uint32_t v, int bytes)
{
  // Little-endian, lowest byte first, as RIFF fields are stored.
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A canonical 44-byte header followed by the given sample bytes.
std::string WavBytes(int formatTag, int channels, int bits, const std::string& samples, int64_t dataSize = -1)
{
  std::string out = "RIFF";
  // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the samples.
  Put(out, static_cast<uint32_t>(36 + samples.size()), 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, static_cast<uint32_t>(formatTag), 2);
  Put(out, static_cast<uint32_t>(channels), 2);
  Put(out, 44100, 4);
  // The byte rate is the rate times the block align; mono 16-bit gives 88200.
  Put(out, 44100u * channels * bits / 8, 4);
  Put(out, static_cast<uint32_t>(channels * bits / 8), 2);
  Put(out, static_cast<uint32_t>(bits), 2);
  out += "data";
  // dataSize lets a test state a data chunk size other than the real sample bytes; -1 uses the
  // real size.
  Put(out, static_cast<uint32_t>(dataSize >= 0 ? dataSize : int64_t(samples.size())), 4);
  return out + samples;
}

std::string Int16Samples(const std::vector<int>& values)
{
  std::string out;
  for (int v : values)
    Put(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))), 2);
  return out;
}

// The low-pass of the resampler, written out from the cookbook formulas (a0 normalised).
std::vector<double> CookbookLowPass(std::vector<double> x, double cutoff, double q)
{
  // cutoff is a fraction of the Nyquist frequency, so w = pi * cutoff is the angular frequency in
  // radians per sample.
  const double w = cutoff * std::numbers::pi;
  const double alpha = std::sin(w) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  const double b0 = (1.0 - std::cos(w)) / 2.0 / a0, b1 = (1.0 - std::cos(w)) / a0, b2 = b0;
  const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
  // Direct form I, starting from rest.
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (double& v : x)
  {
    const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    v = y;
  }
  return x;
}

std::vector<double> HeldToUnit(std::vector<double> v)
{
  for (double& x : v)
    x = std::clamp(x, -1.0, 1.0);
  return v;
}

std::vector<double> NormalisedByPeak(std::vector<double> v)
{
  // Needs a nonzero peak; a zero peak would divide to NaN or infinity.
  double peak = 0.0;
  for (double x : v)
    peak = std::max(peak, std::fabs(x));
  for (double& x : v)
    x /= peak;
  return v;
}

std::vector<double> ImportedPoints(const ScratchDir& dir, const std::string& bytes)
{
  Unit u;
  // Writes the bytes to in.wav, expects the import to succeed, and returns the points it leaves.
  EXPECT_TRUE(ImportWav(u.d, dir.Write("in.wav", bytes).c_str()));
  return u.Points();
}

// The bytes an export of the unit's curve writes to a file of that name.
std::string Exported(const ScratchDir& dir, Unit& u, const char* name, bool (*exporter)(const Distortion&, const char*))
{
  const std::string path = dir.Path(name);
  EXPECT_TRUE(exporter(u.d, path.c_str()));
  return ReadBytes(path);
}

TEST(WavFile, ExportLayoutAndRoundTrip)
{
  ScratchDir dir;
  Unit u;
  const std::string path = dir.Path("curve.wav");
  const std::string bytes = Exported(dir, u, "curve.wav", ExportWav);
  // A 44-byte header plus 512 float samples of 4 bytes each: 44 + 2048 = 2092.
  ASSERT_EQ(bytes.size(), 2092u);
  // The expected header is that of a mono 32-bit float file (tag 3) with 2048 sample bytes, cut to
  // its first 44 bytes.
  std::string header = WavBytes(3, 1, 32, std::string(2048, '\0')).substr(0, 44);
  EXPECT_EQ(bytes.substr(0, 44), header);
  float first, last;
  std::memcpy(&first, bytes.data() + 44, 4);
  // The last sample starts at 44 + 511 * 4 = 2088.
  std::memcpy(&last, bytes.data() + 2088, 4);
  EXPECT_EQ(first, -1.0f);
  EXPECT_EQ(last, 1.0f);

  // The points are overwritten with 0.25, so only the import can bring the identity back.
  for (int i = 0; i < kCurvePoints; ++i)
    u.Current()[i] = 0.25;
  ASSERT_TRUE(ImportWav(u.d, path.c_str()));
  for (int i = 0; i < kCurvePoints; ++i)
    ASSERT_EQ(u.Current()[i], static_cast<double>(static_cast<float>(GridX(i)))) << i;

  EXPECT_FALSE(ExportWav(u.d, dir.Path("no/such/folder/c.wav").c_str()));
}

TEST(WavFile, SilentShapesGiveAFlatCurve)
{
  ScratchDir dir;
  // A stereo mix that cancels (nothing to divide by), and 64-bit integer samples, which
  // read as 0.
  std::vector<int> interleaved;
  for (int i = 0; i < 512; ++i)
  {
    // Right is the negative of left in every frame.
    const int x = (i * 37) % 2000 - 1000;
    interleaved.push_back(x);
    interleaved.push_back(-x);
  }
  std::string int64Samples;
  for (int i = 0; i < 300; ++i)
  {
    // Each 64-bit sample has a nonzero low word, so a flat curve shows the samples themselves were
    // read as 0.
    Put(int64Samples, static_cast<uint32_t>(i * 1000 + 1), 4);
    Put(int64Samples, 0, 4);
  }
  // Both files must import, and every point must be exactly 0.0.
  for (const std::string& bytes : {WavBytes(1, 2, 16, Int16Samples(interleaved)), WavBytes(1, 1, 64, int64Samples)})
    for (double p : ImportedPoints(dir, bytes))
      ASSERT_EQ(p, 0.0);
}

TEST(WavFile, LongFileIsLowPassedAndDecimated)
{
  ScratchDir dir;
  std::vector<int> samples;
  std::vector<double> values;
  for (int i = 0; i < 1024; ++i)
  {
    // A slow sine plus a fast one at 1.3 radians per sample, over 1024 samples, twice the point
    // count.
    samples.push_back(static_cast<int>(std::lround(20000.0 * std::sin(i * 0.02) + 5000.0 * std::sin(i * 1.3))));
    values.push_back(samples.back());
  }
  // Expected path: normalise by the peak and low-pass at 0.693/2 of Nyquist with Q 0.707, both
  // constants rounded through float. Then keep every second sample from index 4 for 510 points,
  // leaving the last two at 0. Finally clamp to [-1, 1] and normalise again.
  const std::vector<double> filtered = CookbookLowPass(NormalisedByPeak(values), 0.693f / 2.0, 0.707f);
  std::vector<double> expected(512, 0.0);
  for (int j = 0; j < 510; ++j)
    expected[j] = filtered[2 * j + 4];
  expected = NormalisedByPeak(HeldToUnit(expected));
  const std::vector<double> points = ImportedPoints(dir, WavBytes(1, 1, 16, Int16Samples(samples)));
  for (int j = 0; j < 512; ++j)
    ASSERT_NEAR(points[j], expected[j], 1e-12) << j;
}

TEST(WavFile, ShortFileIsStretchedThenLowPassed)
{
  ScratchDir dir;
  std::vector<int> samples;
  std::vector<double> values;
  for (int i = 0; i < 256; ++i)
  {
    samples.push_back(static_cast<int>(
        std::lround(20000.0 * std::sin(2.0 * std::numbers::pi * i / 256.0) + 6000.0 * std::sin(0.3 * i))));
    values.push_back(samples.back());
  }
  values = NormalisedByPeak(values);
  values.resize(300, 0.0); // the zeros after the input
  // 516 values: each input value sits at an even index, with the mean of it and the next at the
  // odd index between; past the input the padded zeros are used.
  std::vector<double> stretched(516);
  for (int k = 0; k < 516; ++k)
    stretched[k] = k % 2 == 0 ? values[k / 2] : (values[k / 2] + values[k / 2 + 1]) / 2.0;
  const std::vector<double> filtered = CookbookLowPass(stretched, 0.693f * 0.5, 0.707f);
  // The 512 points are filtered values 2 to 513, clamped and then normalised.
  const std::vector<double> expected =
      NormalisedByPeak(HeldToUnit(std::vector<double>(filtered.begin() + 2, filtered.begin() + 514)));
  const std::vector<double> points = ImportedPoints(dir, WavBytes(1, 1, 16, Int16Samples(samples)));
  for (int j = 0; j < 512; ++j)
    ASSERT_NEAR(points[j], expected[j], 1e-12) << j;
}

TEST(WavFile, SampleFormats)
{
  struct Case
  {
    const char* what;
    int tag, bits;
    std::string sample;
    double value;
  };
  float f = -0.375f;
  std::string f32(4, '\0');
  std::memcpy(f32.data(), &f, 4);
  double d = 0.625;
  std::string f64(8, '\0');
  std::memcpy(f64.data(), &d, 8);
  // Integer samples keep their raw size and 8-bit ones are unsigned around 128, so 16 - 128 gives
  // -112. 24-bit samples come out 256 times their value, and 64-bit integers and 16-bit floats
  // read as 0.
  const Case cases[] = {
      {"8-bit unsigned", 1, 8, "\x10", 16 - 128},
      {"16-bit", 1, 16, std::string("\x00\x80", 2), -32768},
      {"24-bit, 256 times the sample", 1, 24, std::string("\x01\x00\x80", 3), -8388607.0 * 256},
      {"32-bit", 1, 32, std::string("\xff\xff\xff\x7f", 4), 2147483647.0},
      {"64-bit integer reads as 0", 1, 64, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0.0},
      {"32-bit float", 3, 32, f32, -0.375},
      {"64-bit float", 3, 64, f64, 0.625},
      {"float of 16 bits reads as 0", 3, 16, std::string("\x00\x40", 2), 0.0},
  };
  for (const Case& c : cases)
  {
    const std::string bytes = WavBytes(c.tag, 1, c.bits, c.sample);
    WaveFile w;
    ASSERT_TRUE(w.Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << c.what;
    ASSERT_EQ(w.frames.size(), 1u) << c.what;
    // first is the first channel's value in the first frame.
    EXPECT_EQ(w.frames[0].first, c.value) << c.what;
    EXPECT_EQ(w.formatTag, c.tag);
  }
}

TEST(WavFile, HeaderChecksAndDamagedFiles)
{
  ScratchDir dir;
  const std::string good = WavBytes(1, 1, 16, Int16Samples({100, -200, 300}));
  // Overwrites bytes of the good file at an offset: 0 and 8 are the RIFF and WAVE tags, 22 the
  // channel count, 34 the bits per sample and 40 the data size.
  auto with = [&](size_t offset, const std::string& bytes) {
    std::string s = good;
    s.replace(offset, bytes.size(), bytes);
    return s;
  };
  struct Case
  {
    const char* what;
    std::string bytes;
    bool accepted;
    size_t frames;
  };
  // A 4-byte LIST chunk between fmt and data, so data is only found by stepping over chunks by
  // their sizes.
  std::string listFirst = good.substr(0, 36) + "LIST" + std::string("\x04\0\0\0", 4) + "abcd" + "data" +
                          std::string("\x04\0\0\0", 4) + Int16Samples({7, 9});
  // Here only the tags, the channel count, the bit depth and a file shorter than the header cause
  // a refusal; with no usable data chunk the file still reads, with zero frames.
  const Case cases[] = {
      {"canonical", good, true, 3},
      {"not RIFF", with(0, "RIFX"), false, 0},
      {"not WAVE", with(8, "AVI "), false, 0},
      {"three channels", with(22, std::string("\x03\x00", 2)), false, 0},
      {"12 bits per sample", with(34, std::string("\x0c\x00", 2)), false, 0},
      {"shorter than the header", good.substr(0, 40), false, 0},
      {"data chunk found after another chunk", listFirst, true, 2},
      {"no data chunk", good.substr(0, 36) + "junk" + std::string(20, 'x'), true, 0},
      {"data size past the end is cut to the file", with(40, std::string("\xff\xff\xff\x7f", 4)), true, 3},
      {"odd byte left over", good + "z", true, 3},
      {"data tag at the very end, no size", good.substr(0, 36) + "junkjunk" + "data", true, 0},
      {"one-sample size: the RIFF size counts", with(40, std::string("\x02\0\0\0", 4)), true, 3},
  };
  for (const Case& c : cases)
  {
    // This WaveFile reads from a path; Parse above reads a byte span.
    WaveFile w(dir.Write("t.wav", c.bytes));
    EXPECT_EQ(w.Read(), c.accepted) << c.what;
    if (c.accepted)
    {
      EXPECT_EQ(w.frames.size(), c.frames) << c.what;
    }
  }

  // Importing a file with no samples, or a refused one, changes nothing.
  for (const std::string& bytes : {cases[7].bytes, cases[1].bytes})
  {
    // cases[7] has no data chunk and cases[1] is not RIFF; the import must fail for both.
    Unit u;
    const std::vector<double> before = u.Points();
    EXPECT_FALSE(ImportWav(u.d, dir.Write("t.wav", bytes).c_str()));
    EXPECT_EQ(u.Points(), before);
  }
}

TEST(WavFile, SizeLimit)
{
  ScratchDir dir;
  // The header and the samples make exactly the file size.
  auto fileOf = [](size_t size) { return WavBytes(1, 1, 64, std::string(size - 44, '\x90')); };
  WaveFile atLimit(dir.Write("big.wav", fileOf(WaveFile::kMaxFileBytes)));
  // A file of exactly kMaxFileBytes is refused, and one byte less is read.
  EXPECT_FALSE(atLimit.Read());
  WaveFile below(dir.Write("big.wav", fileOf(WaveFile::kMaxFileBytes - 1)));
  ASSERT_TRUE(below.Read());
  // 64-bit mono frames are 8 bytes: the file size minus 1, minus 44 header bytes, divided by 8.
  EXPECT_EQ(below.frames.size(), (WaveFile::kMaxFileBytes - 45) / 8);
}

TEST(WavFile, NonFiniteSamplesCountAsSilence)
{
  ScratchDir dir;
  std::string samples;
  for (int i = 0; i < 512; ++i)
  {
    // Point 10 is infinite and point 11 NaN; the rest are half the grid x, so normalising by the
    // peak of 0.5 puts point 0 at -1.
    const float v = i == 10 ? INFINITY : (i == 11 ? NAN : static_cast<float>(0.5 * GridX(i)));
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put(samples, bits, 4);
  }
  const std::vector<double> points = ImportedPoints(dir, WavBytes(3, 1, 32, samples));
  EXPECT_EQ(points[10], 0.0);
  EXPECT_EQ(points[11], 0.0);
  EXPECT_EQ(points[0], -1.0);
  // The 1e-7 bound covers the float rounding of the samples.
  EXPECT_NEAR(points[300], GridX(300), 1e-7);
}

TEST(WavFile, SingleSampleFile)
{
  ScratchDir dir;
  // dataSize of 2 bytes: one 16-bit sample.
  const std::vector<double> points = ImportedPoints(dir, WavBytes(1, 1, 16, Int16Samples({-1234}), 2 * 1));
  // One sample stretched over 516 outputs decays through the filter: finite and normalised.
  double peak = 0.0;
  for (double p : points)
  {
    ASSERT_TRUE(std::isfinite(p));
    peak = std::max(peak, std::fabs(p));
  }
  EXPECT_NEAR(peak, 1.0, 1e-15);
}

// ---- C array source

TEST(CurveSource, IdentityText)
{
  ScratchDir dir;
  Unit u;
  // Every line ends with CR LF.
  std::vector<std::string> lines = SplitLines(Exported(dir, u, "curve.h", ExportCArray));
  ASSERT_EQ(lines.size(), 69u);
  for (std::string& line : lines)
  {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
  }
  // The first line names the curve type, Linear for the identity.
  EXPECT_EQ(lines[0], "// Halvaren distortion-curve data: Linear");
  EXPECT_EQ(lines[1], "double curve_data[] = { ");
  EXPECT_EQ(lines[2], "  /* negative part */");
  // Values in the source are written with fifteen decimals.
  EXPECT_EQ(lines[3].rfind("  -1.000000000000000,-0.996086105675147,", 0), 0u);
  EXPECT_EQ(lines[35], "  /* positive part */");
  EXPECT_EQ(lines[68], "  }; ");
  const std::string end = ",1.000000000000000";
  EXPECT_EQ(lines[67].substr(lines[67].size() - end.size()), end);
  int values = 0;
  for (int l = 3; l < 68; ++l)
  {
    if (l == 35)
      continue;
    const auto commas = std::count(lines[l].begin(), lines[l].end(), ',');
    EXPECT_EQ(commas, l == 67 ? 7 : 8) << "line " << l + 1;
    values += 8;
  }
  EXPECT_EQ(values, 512);
  // The negative part's last line keeps its comma because the array goes on.
  EXPECT_EQ(lines[34].back(), ',');
  EXPECT_FALSE(ExportCArray(u.d, dir.Path("no/such/folder/c.h").c_str()));
}
} // namespace
