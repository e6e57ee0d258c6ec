/*
 * Checks that LookUpHostCode maps a host's product name to an integer code by case-insensitive
 * substring search tried in a fixed order, giving 0 for unknown, empty or null names. It also
 * checks that IdentifyHost stores the code and version on the binding before it calls the
 * OnHostKnown hook.
 */
#include "TestBinding.h"
#include "plugin/HostIdentification.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(HostIdentification, ProductNames)
{
  struct Case
  {
    std::string name;
    int32_t code;
  };
  const Case cases[] = {
      {"REAPER", 1},
      {"Reaper64", 1},
      {"Cubase 9.5", 3},
      {"Steinberg Nuendo", 4},
      {"Cakewalk by BandLab", 5},
      {"Samplitude Pro X", 8},
      {"Fruity Loops", 7},
      {"Ableton Live 10", 9},
      {"Olive", 9},        // any name containing "live"
      {"Live Logic", 9},   // "live" comes before "logic"
      {"Logic Pro", 21},
      {"Cubase Live", 3},  // "cubase" comes before "live"
      {"VST3PluginTestHost", 27},
      {"Avid Pro Tools", 0}, // the blank breaks "protools"
      {"ProTools", 2},
      {"PreSonus Studio One", 26},
      {"Digital Performer", 23},
      {"Renoise", 29},
      {"OpenMPT", 30},
      {"Ardour", 28},
      {"Standalone", 24},
      {"Bitwig Studio", 0},
      {"", 0},
      {std::string(300, 'x') + "REAPER", 1}, // long names are searched whole
      {std::string(1000, 'A'), 0},
  };
  // The failure message shows at most 40 characters of the name, so the 300- and 1000-character
  // cases stay readable.
  for (const Case& c : cases)
    EXPECT_EQ(LookUpHostCode(c.name.c_str()), c.code) << c.name.substr(0, 40);
  EXPECT_EQ(LookUpHostCode(nullptr), 0);
}

TEST(HostIdentification, IdentifyHostStoresCodeThenTellsThePlugIn)
{
  struct Listener : TestBinding
  {
    // Reading GetHostCode inside the hook shows that the code is already stored when OnHostKnown
    // runs. seenCode starts at -2, so a hook that never ran differs from the -1 the binding
    // reports before identification.
    void OnHostKnown() override { seenCode = GetHostCode(); }
    int32_t seenCode = -2;
  } effect;
  EXPECT_EQ(effect.GetHostCode(), -1);
  IdentifyHost(effect, "Cubase 12", 12000);
  EXPECT_EQ(effect.GetHostCode(), 3);
  EXPECT_EQ(effect.GetHostVersion(), 12000);
  EXPECT_EQ(effect.seenCode, 3);
}
} // namespace
