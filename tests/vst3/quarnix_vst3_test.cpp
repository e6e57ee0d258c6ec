// The plug-in over the VST 3 binding, natively: the host session of the module test,
// with its output kept as the reference the Windows module must reproduce, and states
// a host restores.
#include "QuarnixScenario.h"

#include "vst3/VST3Module.h"

#include <algorithm>
#include <cstring>
#include <limits>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

TEST(QuarnixVst3, HostSessionThroughTheFactory)
{
  Steinberg::IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  const std::vector<double> trace = qxtest::RunScenario(factory);
  factory->release();
  qxtest::ExpectSoundAndKeepReference(trace, QX_REFERENCE_TRACE);
}

namespace
{
std::vector<uint8_t> StateOf(qxtest::ScenarioInstance& s)
{
  qxtest::ByteStream stream;
  EXPECT_EQ(s.component->getState(&stream), Steinberg::kResultOk);
  return stream.bytes;
}
} // namespace

// A state with a value that is not a number where the plug-in keeps one (version numbers,
// editor values, curve points, parameters) is refused whole: no half of it comes in. A
// state without the bypass flag after it is a whole state and is taken.
TEST(QuarnixVst3, StatesAreTakenWholeOrNotAtAll)
{
  using namespace qxtest;
  Steinberg::IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  NamedHost host(u"Quarnix State Host");
  ScenarioInstance source = CreateScenarioInstance(factory, &host, kSample32);
  ParamChanges preset;
  preset.Add(kScenarioPresetId, {{0, ScenarioPresetValue()}});
  preset.Add(kScenarioBypassId, {{0, 1.0}});
  ScenarioBlock<float>(source, 0, &preset, nullptr);
  const std::vector<uint8_t> saved = StateOf(source);
  ASSERT_EQ(saved.size(), 9804u);

  const struct
  {
    const char* what;
    int offset;
  } numbers[] = {
      {"version number", 4}, {"scope zoom", 36 + 4 * 8}, {"curve point", 5200 + 100 * 8},
      {"first parameter", 9296}, {"last parameter", 9296 + 62 * 8},
  };
  ScenarioInstance target = CreateScenarioInstance(factory, &host, kSample32);
  const std::vector<uint8_t> before = StateOf(target);
  ASSERT_NE(before, saved);
  for (const auto& n : numbers)
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
    {
      std::vector<uint8_t> hostile = saved;
      std::memcpy(hostile.data() + n.offset, &v, 8);
      ByteStream stream(hostile);
      EXPECT_EQ(target.component->setState(&stream), kResultFalse) << n.what << " " << v;
      ASSERT_EQ(StateOf(target), before) << n.what << " " << v;
    }

  // Without the flag: the state comes in, the bypass stays off; read seven bytes a call.
  ByteStream old(std::vector<uint8_t>(saved.begin(), saved.end() - 4));
  old.perRead = 7;
  EXPECT_EQ(target.component->setState(&old), kResultOk);
  std::vector<uint8_t> expected = saved;
  std::fill(expected.end() - 4, expected.end(), 0);
  EXPECT_EQ(StateOf(target), expected);

  ReleaseScenarioInstance(target);
  ReleaseScenarioInstance(source);
  factory->release();
}
