// Program text files: a "[Quarnix_Program]" section with the name, one "key = value;"
// line per parameter and the curve line, followed by the "[Quarnix_Config]" section
// that the configuration record appends.
#include "plugin/QuarnixProgram.h"

#include "core/TextIO.h"
#include "units/CurveCatalogue.h"
#include "units/Distortion.h"
#include "units/FilterUnit.h"
#include "core/FileOpen.h"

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
constexpr int kUnknownKey = 63;
constexpr size_t kNameChars = 32;
// A line is read in pieces of at most this many characters.
constexpr size_t kMaxPiece = 262143;
// A program file is about 10 KB; anything much larger is not one and is refused before
// it can keep the plug-in busy.
constexpr size_t kMaxProgramFileBytes = 4u << 20;

// floor(v * steps + 0.5), or -1 when that is no whole number an int holds.
int RoundedIndex(double v, int steps)
{
  const double x = std::floor(v * steps + 0.5);
  return x >= -1.0 && x <= 1.0e6 ? static_cast<int>(x) : -1;
}

// Hands each line of the file to onLine as text mode reads it ("\r\n" becomes "\n"),
// with its line break, in pieces of at most kMaxPiece characters. onLine returns false
// to stop. Returns false when the file is larger than kMaxProgramFileBytes before
// onLine stopped, or cannot be read.
template <class OnLine>
bool ForEachLine(FILE* file, OnLine onLine)
{
  std::string line;
  line.reserve(1024);
  bool stopped = false;
  auto emit = [&](char c) {
    line += c;
    if (c == '\n' || line.size() >= kMaxPiece)
    {
      stopped = !onLine(std::string_view(line));
      line.clear();
    }
  };
  bool pendingReturn = false;
  size_t total = 0;
  char buf[65536];
  while (!stopped)
  {
    const size_t n = std::fread(buf, 1, sizeof buf, file);
    if (n == 0)
      break;
    total += n;
    if (total > kMaxProgramFileBytes)
      return false;
    for (size_t i = 0; i < n && !stopped; ++i)
    {
      const char c = buf[i];
      if (pendingReturn)
      {
        pendingReturn = false;
        if (c != '\n')
          emit('\r');
        if (stopped)
          break;
      }
      if (c == '\r')
        pendingReturn = true;
      else
        emit(c);
    }
  }
  if (stopped)
    return true;
  if (std::ferror(file))
    return false;
  if (pendingReturn)
    emit('\r');
  if (!stopped && !line.empty())
    onLine(std::string_view(line));
  return true;
}

// What a program's key lines and the curve line set, line by line.
class ProgramLineParser
{
public:
  ProgramLineParser(QuarnixProgram& target, std::string& curve) : program(target), curveText(curve) {}

  // False once the configuration section starts: nothing after it belongs to the program.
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
    return true;
  }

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
      // "nan" is no value: it reads as 0, like a text without a number.
      program.SetValue(id, std::isnan(v) ? 0.0 : (v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v)));
    }
  }

  QuarnixProgram& program;
  std::string& curveText;
  int counter = -1;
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

bool QuarnixProgram::ParseText(const char* path, std::string& curveText)
{
  if (path == nullptr || path[0] == 0)
    return false;
  FILE* file = OpenUtf8File(path, "rb");
  if (file == nullptr)
    return false;
  const bool ok = ParseStream(file, curveText);
  std::fclose(file);
  return ok;
}

bool QuarnixProgram::ParseStream(FILE* file, std::string& curveText)
{
  if (file == nullptr)
    return false;
  // Read into a copy, so that a file refused half-way changes nothing.
  QuarnixProgram parsed(*this);
  std::string curve;
  ProgramLineParser parser(parsed, curve);
  if (!ForEachLine(file, [&](std::string_view line) { return parser.Line(line); }))
    return false;
  *this = std::move(parsed);
  curveText = std::move(curve);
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
