// The plug-in's own configuration: product name, the last program and curve files the
// user chose, and the editor state that outlasts one session (visible tab, scope
// settings). It travels in the host's state chunk and at the end of every saved
// program file. Apart from it the plug-in keeps only the instance's tail after the state
// (StateTail.h) and the user's default editor size (UserSettings.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class StateChunk;

namespace Halvaren
{
struct ConfigSection;

struct PlugConfig
{
  static constexpr size_t kTextSize = 1024;
  // Not a version: the record's size in bytes, 5192, which the state chunk stores ahead
  // of the record and a state must carry to be taken. The record is laid out to match it.
  static constexpr int kStateVersion = 5192;

  // Reset values; the plug-in sets its version numbers right after.
  void Reset();
  // The version numbers of this build, 1.8.0.5160.
  void SetCurrentVersion();

  // Stores text in one of the text fields when it fits with its terminator; a longer
  // text (or null) is refused and the field keeps what it held.
  static bool StoreText(char (&field)[kTextSize], const char* text);

  // Ends every text with a terminator and holds the editor values to what the editor
  // and the audio block can use: a tab, draw mode 0-2, wave switches 0 or 1, zoom
  // 10-500. Values that are not numbers take their reset values. Run after every read
  // from a file or a chunk: the audio thread divides by the zoom.
  void HoldToValidValues();

  // The "[Quarnix_Config]" section as a program file holds it: eight lines, each ended by
  // "\r\n", the paths written as they are.
  std::string SectionText() const;
  // Appends that section to a file (created when missing).
  bool AppendSection(const char* path) const;
  // Takes what a section read from a file sets (its readable paths, its numbers), then
  // holds every value to its set.
  void TakeSection(const ConfigSection& section);
  // Reads the configuration lines of the file at path (a program file, read as program
  // loading reads it) and takes them. False, and nothing changed, when the file cannot be
  // read or a number key's value is not a finite number; true otherwise, also when no key
  // was found. Opens the files its paths name; takes no lock of its own.
  bool ReadSection(const char* path);

  // The configuration part of a state chunk: its size, the version numbers, the editor
  // values and the five texts, in the order the chunk stores them.
  bool AppendToState(StateChunk& chunk) const;
  // Reads that part from position: the version numbers are dropped (the plug-in keeps
  // its own), the editor values and texts are taken as far as the chunk holds them.
  // Returns the position after the part, or -1 when the chunk ends inside it.
  int ReadFromState(const StateChunk& chunk, int position);

  char ProductName[kTextSize];
  char LastSelectedProgramFile[kTextSize];
  char LastSelectedVrennCurveFile[kTextSize];
  char ReservedText3[kTextSize];
  char ReservedText4[kTextSize];
  double VersionNumbers[4];
  double VisibleTab; // the number of an EditorTab
  double ScopeDrawMode;
  double ScopeDrawInput;
  double ScopeDrawOutput;
  double ScopeZoom;
};

// Packed without gaps: five texts, four version numbers, five editor values.
static_assert(sizeof(PlugConfig) == PlugConfig::kStateVersion);
static_assert(offsetof(PlugConfig, LastSelectedProgramFile) == PlugConfig::kTextSize);
static_assert(offsetof(PlugConfig, ReservedText4) == 4 * PlugConfig::kTextSize);
static_assert(offsetof(PlugConfig, VersionNumbers) == 5 * PlugConfig::kTextSize);
static_assert(offsetof(PlugConfig, VisibleTab) == offsetof(PlugConfig, VersionNumbers) + 4 * sizeof(double));
static_assert(offsetof(PlugConfig, ScopeZoom) == PlugConfig::kStateVersion - sizeof(double));

// The configuration lines of a file, read and checked without touching any record, so
// that a program file can be read without the plug mutex and taken whole under it.
struct ConfigSection
{
  static constexpr int kNumbers = 5;
  enum PathKey
  {
    kProgramFile,
    kCurveFile,
    kPathKeys
  };

  // Reads every line of text ("\n" ends a line; the program part of a program file
  // counts too: the keys are looked for anywhere in a line). False when a number key's
  // value is not a finite number.
  bool Read(std::string_view text);
  // Picks for each path key the last of its values that names a file that can be read;
  // opens files, so it runs without the plug mutex.
  void CheckPaths();

  // Each path key's values in file order, empty ones left out.
  std::vector<std::string> paths[kPathKeys];
  // After CheckPaths: the value each path key sets; empty when none names a readable file.
  std::string readablePath[kPathKeys];
  // The last value of each number key (in the order the section lists them), where found.
  double numbers[kNumbers] = {};
  bool found[kNumbers] = {};
};

// The value of one "key = value;" line: the text after the first " = " up to the line's
// last character, which is dropped; empty (or 0) when the line lacks " = " or ";", or
// when fewer than two characters follow the separator.
std::string ParseConfigString(const std::string& line);
// That value read as a number, locale-independent; 0 when it starts with no number.
double ParseConfigNumber(const std::string& line);
} // namespace Halvaren
