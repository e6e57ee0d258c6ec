// Program text files: a "[Quarnix_Program]" section with the name, one "key = value;"
// line per parameter and the curve line, followed by the "[Quarnix_Config]" section
// that the configuration record appends.
#include "plugin/QuarnixProgram.h"

#include "core/TextIO.h"
#include "units/CurveCatalogue.h"
#include "units/CurveFiles.h"
#include "units/Distortion.h"
#include "units/FilterUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace Halvaren
{
namespace
{
constexpr const char* kProgramHeader = "[Quarnix_Program]";
constexpr const char* kConfigHeader = "[Quarnix_Config]";
constexpr const char* kCurveKey = "DistortionCurveData";
// The id a key line of no parameter takes: it sets nothing.
constexpr int kUnknownKey = kNumParamsTotal;
constexpr size_t kNameChars = 32;
// A line is read in pieces of at most this many characters.
constexpr size_t kMaxPiece = 262143;

// A program file is about 10 KB: some 66 lines and a configuration section of 8 lines, two
// of them paths of at most 1023 characters. Files far beyond that are no program files
// and are refused before they can keep the plug-in busy: the program part may hold 4 MiB
// in 16384 lines, the configuration section 64 KiB in 256 lines.
constexpr size_t kMaxProgramPartBytes = 4u << 20;
constexpr size_t kMaxProgramPartLines = 16384;
constexpr size_t kMaxConfigPartBytes = 64u << 10;
constexpr size_t kMaxConfigPartLines = 256;

constexpr size_t kMaxProgramFileBytes = kMaxProgramPartBytes + kMaxConfigPartBytes;

// floor(v * steps + 0.5), or -1 when that is no whole number an int holds.
int RoundedIndex(double v, int steps)
{
  const double x = std::floor(v * steps + 0.5);
  return x >= -1.0 && x <= 1.0e6 ? static_cast<int>(x) : -1;
}

// Hands each line of text to onLine with its line break, in pieces of at most kMaxPiece
// characters. onLine returns false to stop. Returns where the piece that stopped it
// starts, or the text's size.
template <class OnLine>
size_t ForEachPiece(std::string_view text, OnLine onLine)
{
  size_t start = 0;
  while (start < text.size())
  {
    const size_t lineEnd = text.find('\n', start);
    const size_t end = std::min(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1, start + kMaxPiece);
    if (!onLine(text.substr(start, end - start)))
      return start;
    start = end;
  }
  return text.size();
}

bool WithinCaps(std::string_view part, size_t maxBytes, size_t maxLines)
{
  if (part.size() > maxBytes)
    return false;
  size_t lines = static_cast<size_t>(std::count(part.begin(), part.end(), '\n'));
  if (!part.empty() && part.back() != '\n')
    ++lines;
  return lines <= maxLines;
}

// True when every value a curve text holds (as far as a curve takes them) is a number.
bool CurveTextIsFinite(std::string_view text)
{
  CurveTextReader reader(kCurvePoints);
  reader.Feed(text.data(), text.size());
  reader.Finish();
  return std::all_of(reader.Values().begin(), reader.Values().end(), [](double v) { return std::isfinite(v); });
}

// What a program's key lines and the curve line set, line by line.
class ProgramLineParser
{
public:
  ProgramLineParser(QuarnixProgram& target, std::string& curve) : program(target), curveText(curve) {}

  // False once the configuration section starts (nothing after it belongs to the
  // program) or a value is refused.
  bool Line(std::string_view line)
  {
    if (line.find(kProgramHeader) != std::string_view::npos)
      return true;
    if (line.find(kConfigHeader) != std::string_view::npos)
      return false;
    const size_t e = line.find('=');
    const size_t s = line.find(';');
    const bool hasValue = e != std::string_view::npos && s != std::string_view::npos && s > e + 2;
    if (counter >= 0 && hasValue && line.find(kCurveKey) != std::string_view::npos)
    {
      curveText.assign(line.substr(e + 2, s - e - 2));
      return true;
    }
    // The blank before the "=" and the one after it belong to the separator.
    if (hasValue && e >= 3)
      KeyLine(std::string(line.substr(0, e - 1)), std::string(line.substr(e + 2, s - e - 2)));
    ++counter;
    return !refused;
  }

  // A parameter's value was not a finite number ("nan", "inf", or too large for a double).
  bool Refused() const { return refused; }

private:
  void KeyLine(const std::string& key, const std::string& value)
  {
    // The first key line is the name line, whatever its key.
    if (counter == -1)
    {
      program.name = value.substr(0, kNameChars);
      return;
    }
    int id = program.FindKey(key);
    if (id < 0)
      id = kUnknownKey;
    if (id == kParamDistortionType)
      program.SetValue(id, Distortion::CurveTypeFromName(value.c_str()) / 42.0);
    else if (id == kParamFilter1Type || id == kParamFilter2Type)
      program.SetValue(id, FilterUnit::TypeFromName(value.c_str()) / 11.0);
    else if (id >= 0 && id <= kParamOversampling)
    {
      const double v = TextIO::Atof(value.c_str());
      refused = !std::isfinite(v);
      program.SetValue(id, v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
    }
  }

  QuarnixProgram& program;
  std::string& curveText;
  int counter = -1;
  bool refused = false;
};

std::string SingleLine(const std::string& text)
{
  // A line break in a name would end the name line early and start a line of its own.
  std::string out = text;
  for (char& c : out)
    if (c == '\n' || c == '\r')
      c = ' ';
  return out;
}
} // namespace

bool ReadProgramText(const char* path, std::string& text)
{
  return path != nullptr && path[0] != 0 && TextIO::ReadTextFile(path, text, kMaxProgramFileBytes);
}

bool QuarnixProgram::ParseText(const char* path, std::string& curveText)
{
  std::string text;
  return ReadProgramText(path, text) && ParseFileText(text, curveText);
}

bool QuarnixProgram::ParseStream(FILE* file, std::string& curveText)
{
  std::string text;
  return TextIO::ReadTextStream(file, text, kMaxProgramFileBytes) && ParseFileText(text, curveText);
}

bool QuarnixProgram::ParseFileText(std::string_view text, std::string& curveText)
{
  // Read into a copy, so that a file refused half-way changes nothing.
  QuarnixProgram parsed(*this);
  std::string curve;
  ProgramLineParser parser(parsed, curve);
  const size_t programEnd = ForEachPiece(text, [&](std::string_view line) { return parser.Line(line); });
  if (parser.Refused() || !WithinCaps(text.substr(0, programEnd), kMaxProgramPartBytes, kMaxProgramPartLines) ||
      !WithinCaps(text.substr(programEnd), kMaxConfigPartBytes, kMaxConfigPartLines) || !CurveTextIsFinite(curve))
    return false;
  *this = std::move(parsed);
  curveText = std::move(curve);
  return true;
}

bool ReadProgramFile(const char* path, ProgramFileContent& content)
{
  std::string text;
  std::string curveText;
  if (!ReadProgramText(path, text) || !content.program.ParseFileText(text, curveText) || !content.config.Read(text))
    return false;
  // A curve line that holds too few values changes no curve.
  if (!ParseCurveText(curveText, content.curve))
    content.curve.clear();
  content.config.CheckPaths();
  return true;
}

std::string QuarnixProgram::MakeText(const std::string& curveText) const
{
  std::string text;
  text.reserve(curveText.size() + 4096);
  text += kProgramHeader;
  text += "\nName = " + SingleLine(name) + ";\n";
  for (int id = 0; id < kNumKeys; ++id)
  {
    std::string key;
    for (const ProgramKey& row : keys)
      if (row.id == id)
        key = row.key;
    const double v = GetValue(id);
    std::string value;
    if (id == kParamDistortionType)
      value = GetDistortionTypeName(RoundedIndex(v, kCurveTypeCount - 1));
    else if (id == kParamFilter1Type || id == kParamFilter2Type)
      value = FilterUnit::GetTypeName(RoundedIndex(v, 11));
    else
      value = TextIO::FormatG(id <= kParamOversampling ? v : 0.0);
    text += key + " = " + value + ";\n";
  }
  text += std::string(kCurveKey) + " = " + curveText + ";\n";
  return text;
}
} // namespace Halvaren
