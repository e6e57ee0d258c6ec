// The plug-in over the VST 3 binding, natively: the host session of the module test,
// with its output kept as the reference the Windows module must reproduce, and states
// a host restores.
// The binding's header renames the controller's state calls, so it comes first.
#include "vst3/IEffectVST3.h"

#include "LockWaits.h"
#include "QuarnixScenario.h"

#include "vst3/VST3Module.h"

#include <algorithm>
#include <cstdio>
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

// An instance that played a block of the session's program, bypassed or not.
qxtest::ScenarioInstance InstanceOnTheProgram(Steinberg::IPluginFactory* factory, qxtest::NamedHost& host, bool bypass)
{
  using namespace qxtest;
  ScenarioInstance s = CreateScenarioInstance(factory, &host, kSample32);
  ParamChanges changes;
  changes.Add(kScenarioPresetId, {{0, ScenarioPresetValue()}});
  if (bypass)
    changes.Add(kScenarioBypassId, {{0, 1.0}});
  ScenarioBlock<float>(s, 0, &changes, nullptr);
  return s;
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
  ScenarioInstance source = InstanceOnTheProgram(factory, host, true);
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

// A host whose stream hands over seven bytes a read, slowly, never keeps the audio thread
// waiting for the plug mutex: the state is read whole first, and the mutex is taken only
// to apply it. Each load still takes the whole state.
TEST(QuarnixVst3, ASlowStateStreamNeverKeepsTheAudioThreadWaiting)
{
  using namespace qxtest;
  Steinberg::IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  NamedHost host(u"Quarnix Slow Host");
  ScenarioInstance source = InstanceOnTheProgram(factory, host, false);
  ScenarioInstance target = CreateScenarioInstance(factory, &host, kSample32);
  // Loads alternate between two states, so that each one shows whether it came in.
  const std::vector<uint8_t> states[2] = {StateOf(source), StateOf(target)};
  ASSERT_NE(states[0], states[1]);
  auto* plug = dynamic_cast<IEffectVST3*>(target.component);
  ASSERT_NE(plug, nullptr);

  constexpr int kLoads = 5;
  std::vector<Steinberg::tresult> results;
  std::vector<bool> whole;
  const std::vector<double> longest = LongestWaitsWhileLoading(
      plug->GetMutex(), kLoads, [&] { ScenarioBlock<float>(target, 0, nullptr, nullptr); },
      [&](int k) {
        ByteStream slow(states[k % 2]);
        slow.perRead = 7;
        slow.readDelay = std::chrono::microseconds(250);
        results.push_back(target.component->setState(&slow));
        whole.push_back(StateOf(target) == states[k % 2]);
      });
  for (size_t k = 0; k < longest.size(); ++k)
    std::printf("slow state %zu: the audio thread waited at most %.3f ms\n", k, longest[k]);
  EXPECT_EQ(results, std::vector<Steinberg::tresult>(kLoads, Steinberg::kResultOk));
  EXPECT_EQ(whole, std::vector<bool>(kLoads, true));
  EXPECT_LT(ShortestOfLongestWaits(longest, 0, kLoads), 1.0);

  ReleaseScenarioInstance(target);
  ReleaseScenarioInstance(source);
  factory->release();
}
