/*
 * Reads, writes and checks the plug-in's configuration record in two forms: a "[Quarnix_Config]"
 * text section appended to program files, and a binary part of the host's state chunk. A file read
 * runs ReadSection, then ConfigSection::Read, which gathers paths and numbers without touching the
 * record, then CheckPaths, which opens files, then TakeSection, which copies the values in. Both
 * the file read and the state read end in HoldToValidValues, so editor values are clamped before
 * anything uses them. The five texts are fixed 1024-byte arrays, filled through StoreText or raw
 * from a chunk.
 */
#include "plugin/PlugConfig.h"

#include "plugin/EditorInterfaces.h"
#include "plugin/Product.h"
#include "plugin/QuarnixProgram.h"

#include "core/Records.h"
#include "core/TextIO.h"
#include "core/FileOpen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace Halvaren
{
namespace
{
constexpr const char* kSectionHeader = "[Quarnix_Config]";
constexpr const char* kProgramFileKey = "Config.LastSelectedProgramFile";
constexpr const char* kCurveFileKey = "Config.LastSelectedVrennCurveFile";
constexpr const char* kSeparator = " = ";

// Pairs a section key with the record field it sets, so that Read, TakeSection and SectionText all
// work from the one table.
struct NumberKey
{
  const char* key;
  double PlugConfig::*field;
};

// In the order the section lists them.
constexpr NumberKey kNumberKeys[] = {
    {"UiConfig.VisibleTab", &PlugConfig::VisibleTab},
    {"UiConfig.ScopeDrawMode", &PlugConfig::ScopeDrawMode},
    {"UiConfig.ScopeDrawInput", &PlugConfig::ScopeDrawInput},
    {"UiConfig.ScopeDrawOutput", &PlugConfig::ScopeDrawOutput},
    {"UiConfig.ScopeZoom", &PlugConfig::ScopeZoom},
};

// The configuration stores a tab as its number; the plug-in tab comes first, the about
// tab last.
constexpr double kPlugInTab = static_cast<double>(EditorTab::PlugIn);
constexpr double kAboutTab = static_cast<double>(EditorTab::About);

// A whole number in [low, high]; NaN gives fallback. Fractions are cut as the editor
// and the audio block cut them when they use the value.
double WholeInRange(double v, double low, double high, double fallback)
{
  // NaN must be caught first: every comparison with it is false, so it would reach trunc and come
  // out as NaN. With low 0 and high 2, 1.9 gives 1, 2.7 gives 2 and -0.4 gives 0.
  if (std::isnan(v))
    return fallback;
  return std::trunc(v < low ? low : (v > high ? high : v));
}

// The wave switches count as on only at exactly 1; NaN takes the reset value, on.
double SwitchValue(double v)
{
  // Any other value, such as 0.5 or infinity, reads as off.
  return std::isnan(v) || v == 1.0 ? 1.0 : 0.0;
}

bool FileIsReadable(const std::string& path)
{
  // The file is only opened and closed again; success alone is the answer.
  FILE* file = OpenUtf8File(path.c_str(), "rb");
  if (!file)
    return false;
  std::fclose(file);
  return true;
}

// Indexed by PathKey: the program file first, then the curve file. TakeSection's field array keeps
// the same order.
constexpr const char* kPathKeyNames[ConfigSection::kPathKeys] = {kProgramFileKey, kCurveFileKey};
static_assert(std::size(kNumberKeys) == ConfigSection::kNumbers);
} // namespace

void PlugConfig::Reset()
{
  // Whole arrays are cleared so that no byte after a terminator carries old text into states.
  std::memset(ProductName, 0, sizeof ProductName);
  std::memset(LastSelectedProgramFile, 0, sizeof LastSelectedProgramFile);
  std::memset(LastSelectedVrennCurveFile, 0, sizeof LastSelectedVrennCurveFile);
  std::memset(ReservedText3, 0, sizeof ReservedText3);
  std::memset(ReservedText4, 0, sizeof ReservedText4);
  StoreText(ProductName, kQuarnixConfigName);
  for (double& v : VersionNumbers)
    v = 0.0;
  VisibleTab = kPlugInTab;
  ScopeDrawMode = 1.0;
  ScopeDrawInput = 1.0;
  ScopeDrawOutput = 1.0;
  ScopeZoom = 100.0;
}

void PlugConfig::SetCurrentVersion()
{
  // Version 0x00010800 splits into major 1 (shift by 16), minor 8 (bits 8-15) and patch 0 (low
  // byte).
  VersionNumbers[0] = kQuarnixProduct.version >> 16;
  VersionNumbers[1] = (kQuarnixProduct.version >> 8) & 255;
  VersionNumbers[2] = kQuarnixProduct.version & 255;
  VersionNumbers[3] = kQuarnixBuild;
}

bool PlugConfig::StoreText(char (&field)[kTextSize], const char* text)
{
  if (!text)
    return false;
  const size_t length = std::strlen(text);
  // The terminator needs a byte too: 1023 characters fit, while 1024 are refused and the field
  // keeps what it held.
  if (length >= kTextSize)
    return false;
  std::memmove(field, text, length + 1);
  // Nothing of an older, longer text stays behind the terminator to travel in states.
  std::memset(field + length + 1, 0, kTextSize - length - 1);
  return true;
}

void PlugConfig::HoldToValidValues()
{
  // Texts copied raw from a chunk may have no terminator; the last byte supplies one.
  ProductName[kTextSize - 1] = 0;
  LastSelectedProgramFile[kTextSize - 1] = 0;
  LastSelectedVrennCurveFile[kTextSize - 1] = 0;
  ReservedText3[kTextSize - 1] = 0;
  ReservedText4[kTextSize - 1] = 0;
  VisibleTab = WholeInRange(VisibleTab, kPlugInTab, kAboutTab, kPlugInTab);
  ScopeDrawMode = WholeInRange(ScopeDrawMode, 0.0, 2.0, 1.0);
  ScopeDrawInput = SwitchValue(ScopeDrawInput);
  ScopeDrawOutput = SwitchValue(ScopeDrawOutput);
  // Infinities fall into the clamp and become 10 or 500; only NaN takes the reset value.
  if (std::isnan(ScopeZoom))
    ScopeZoom = 100.0;
  else
    ScopeZoom = ScopeZoom < 10.0 ? 10.0 : (ScopeZoom > 500.0 ? 500.0 : ScopeZoom);
}

std::string PlugConfig::SectionText() const
{
  const std::string separator = kSeparator;
  std::string text = std::string(kSectionHeader) + "\r\n";
  text += kProgramFileKey + separator + LastSelectedProgramFile + ";\r\n";
  text += kCurveFileKey + separator + LastSelectedVrennCurveFile + ";\r\n";
  for (const NumberKey& number : kNumberKeys)
    text += number.key + separator + TextIO::FormatG(this->*number.field) + ";\r\n";
  return text;
}

bool PlugConfig::AppendSection(const char* path) const
{
  FILE* file = OpenUtf8File(path, "ab");
  if (!file)
    return false;
  const std::string text = SectionText();
  // The write counts only when every byte went out and the flush succeeded; the file is closed
  // either way.
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool flushed = std::fflush(file) == 0;
  std::fclose(file);
  return ok && flushed;
}

bool ConfigSection::Read(std::string_view text)
{
  size_t start = 0;
  while (start < text.size())
  {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string line(text.substr(start, end - start));
    // A last line with no '\n' ends at the text's end, and start then moves past the size, which
    // ends the loop.
    start = end + 1;
    for (int key = 0; key < kPathKeys; ++key)
    {
      // Keys are matched as substrings anywhere in a line, so one line can add to more than one
      // path key.
      if (line.find(kPathKeyNames[key]) == std::string::npos)
        continue;
      std::string value = ParseConfigString(line);
      if (!value.empty())
        paths[key].push_back(std::move(value));
    }
    // A line cut before its separator or terminator is left alone; an empty value
    // reads as 0 (and is then held to its range).
    const bool complete = line.find(kSeparator) != std::string::npos && line.find(';') != std::string::npos;
    for (int key = 0; key < kNumbers; ++key)
    {
      // Partial lines are skipped before matching, so a cut line leaves that number's earlier
      // value in place.
      if (!complete || line.find(kNumberKeys[key].key) == std::string::npos)
        continue;
      // A later line with the same key overwrites this one, so the last value wins.
      numbers[key] = ParseConfigNumber(line);
      found[key] = true;
      // A value that is not a finite number stops the whole read with false, and ReadSection then
      // takes nothing.
      if (!std::isfinite(numbers[key]))
        return false;
    }
  }
  return true;
}

void ConfigSection::CheckPaths()
{
  // Every value that names a readable file replaces the one before it, so the last such
  // value is all that counts: looked for from the end, usually with a single open.
  for (int key = 0; key < kPathKeys; ++key)
  {
    readablePath[key].clear();
    // The scan runs from the newest value back and stops at the first file that opens.
    for (auto value = paths[key].rbegin(); value != paths[key].rend(); ++value)
      if (FileIsReadable(*value))
      {
        readablePath[key] = *value;
        break;
      }
  }
}

void PlugConfig::TakeSection(const ConfigSection& section)
{
  char(*const fields[ConfigSection::kPathKeys])[kTextSize] = {&LastSelectedProgramFile, &LastSelectedVrennCurveFile};
  for (int key = 0; key < ConfigSection::kPathKeys; ++key)
    if (!section.readablePath[key].empty())
      StoreText(*fields[key], section.readablePath[key].c_str());
  for (int key = 0; key < ConfigSection::kNumbers; ++key)
    if (section.found[key])
      this->*kNumberKeys[key].field = section.numbers[key];
  // Clamping comes after the numbers are copied in, because a section may set zoom 0 or a tab out
  // of range.
  HoldToValidValues();
}

bool PlugConfig::ReadSection(const char* path)
{
  std::string text;
  ConfigSection section;
  // The section is local, so a read that fails leaves the record untouched.
  if (!ReadProgramText(path, text) || !section.Read(text))
    return false;
  section.CheckPaths();
  TakeSection(section);
  return true;
}

bool PlugConfig::AppendToState(StateChunk& chunk) const
{
  const int32_t start = chunk.Size();
  chunk.PutInt(kStateVersion);
  chunk.PutBytes(VersionNumbers, sizeof VersionNumbers);
  // The five editor values are adjacent in the record, as the header's static_asserts check, so
  // one copy from VisibleTab writes them all.
  chunk.PutBytes(&VisibleTab, 5 * sizeof(double));
  for (const char* field : {ProductName, LastSelectedProgramFile, LastSelectedVrennCurveFile, ReservedText3,
                            ReservedText4})
    chunk.PutBytes(field, static_cast<int32_t>(kTextSize));
  // 4 bytes of size plus 32 bytes of version numbers, 40 bytes of editor values and 5 × 1024 bytes
  // of text: the record's 5192 bytes.
  return chunk.Size() == start + 4 + kStateVersion;
}

int PlugConfig::ReadFromState(const StateChunk& chunk, int position)
{
  // Neither the stored size nor the version numbers are used: the plug-in keeps its own.
  int32_t storedSize = 0;
  int p = chunk.GetInt(&storedSize, position);
  double scratchVersions[4];
  p = chunk.GetBytes(scratchVersions, sizeof scratchVersions, p);
  double editorValues[5];
  p = chunk.GetBytes(editorValues, sizeof editorValues, p);
  // The editor values are taken only when every read so far succeeded; a negative position marks a
  // read that ran out of chunk.
  if (p >= 0)
  {
    VisibleTab = editorValues[0];
    ScopeDrawMode = editorValues[1];
    ScopeDrawInput = editorValues[2];
    ScopeDrawOutput = editorValues[3];
    ScopeZoom = editorValues[4];
  }
  for (char* field : {ProductName, LastSelectedProgramFile, LastSelectedVrennCurveFile, ReservedText3, ReservedText4})
    p = chunk.GetBytes(field, static_cast<int32_t>(kTextSize), p);
  HoldToValidValues();
  return p;
}

std::string ParseConfigString(const std::string& line)
{
  const size_t separator = line.find(kSeparator);
  if (separator == std::string::npos || line.find(';') == std::string::npos)
    return std::string();
  const size_t first = separator + std::strlen(kSeparator);
  // Two characters are needed: at least one of value and the last character, which is dropped. "A
  // = 150;" gives first 4 and a substring of 3 characters, "150".
  if (line.size() < first + 2)
    return std::string();
  return line.substr(first, line.size() - 1 - first);
}

double ParseConfigNumber(const std::string& line)
{
  // Atof stops at the first character that is not part of a number.
  return TextIO::Atof(ParseConfigString(line).c_str());
}
} // namespace Halvaren
