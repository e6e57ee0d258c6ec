// The plug-in over the VST 3 binding, natively: the host session of the module test,
// with its output kept as the reference the Windows module must reproduce, states a host
// restores (slow streams included), blocks whose sample size is not the set-up's, and the
// editor's preset changes as the host's handler hears them.

// The plug-in's header first: the SDK's single-component header must precede every
// other declaration of the controller interface.
#include "plugin/Quarnix.h"

#include "LockWaits.h"
#include "Pacing.h"
#include "QuarnixScenario.h"
#include "SettingsFolder.h"
#include "editor/DropDownMenus.h"
#include "graphics/GraphicsTestSupport.h"
#include "graphics/IControls.h"

#include "vst3/VST3Module.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>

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
  ASSERT_EQ(saved.size(), 9828u); // the state, the bypass flag and the tail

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

  // Without the flag (and the preset index after it): the state comes in, the bypass stays
  // off and the preset stays the target's; read seven bytes a call.
  ByteStream old(std::vector<uint8_t>(saved.begin(), saved.begin() + 9800));
  old.perRead = 7;
  EXPECT_EQ(target.component->setState(&old), kResultOk);
  std::vector<uint8_t> expected(saved.begin(), saved.begin() + 9800);
  expected.insert(expected.end(), before.begin() + 9800, before.end());
  EXPECT_EQ(StateOf(target), expected);

  ReleaseScenarioInstance(target);
  ReleaseScenarioInstance(source);
  factory->release();
}

namespace
{
using namespace qxtest;

// What a block hands over besides honest buffers of its sample size.
enum class Buffers
{
  Honest,
  NullInputArray,
  NullOutputArray,
  ExtraChannels, // four channels on each stereo bus
};

struct SizeRow
{
  int32 setup; // the set-up's sample size
  int32 block; // the blocks' own
  int frames;
  Buffers buffers;
};

constexpr double kSentinel = 7.0; // outside the clip level: a sample left so is seen

bool KnownSize(int32 size)
{
  return size == kSample32 || size == kSample64;
}

// Enough blocks for the program's sound to build up even in blocks of one frame.
int BlocksFor(int frames)
{
  return frames == 0 ? 3 : std::max(3, 2048 / frames);
}

std::vector<double> Normalized(ScenarioInstance& s)
{
  std::vector<double> values;
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
    values.push_back(s.controller->getParamNormalized(ParamID(i)));
  return values;
}

// The row's blocks through an instance set up with kScenarioBlock frames at most, the first
// block choosing the session's program. The input holds the session's signal in values a
// float holds exactly (silence when `silence`), so that both sample sizes read the same
// numbers. Checks what needs no reference (the result; the bus's channels finite and
// within the clip level where written, every other sample untouched; a refused block
// changing no parameter) and appends the bus's output channels, interleaved, to trace.
template <class Sample>
void RunSizeRow(IPluginFactory* factory, const SizeRow& row, std::vector<double>& trace, bool silence = false)
{
  NamedHost host(u"Quarnix Sample Size Host");
  ScenarioInstance s = CreateScenarioInstance(factory, &host, row.setup);
  const std::vector<double> before = Normalized(s);
  const bool refused = !KnownSize(row.block);
  const bool written = !refused && row.frames > 0 && row.buffers != Buffers::NullOutputArray;
  const int channels = row.buffers == Buffers::ExtraChannels ? 4 : 2;
  for (int k = 0, start = 0; k < BlocksFor(row.frames); ++k, start += row.frames)
  {
    HostBus<Sample> in(channels, row.frames, Sample(0));
    HostBus<Sample> out(channels, row.frames, Sample(kSentinel));
    for (int c = 0; c < channels && !silence; ++c)
      for (int i = 0; i < row.frames; ++i)
        in.channels[c][i] = Sample(static_cast<float>(ScenarioSignal(start + i, c % 2)));
    ParamChanges preset;
    preset.Add(kScenarioPresetId, {{0, ScenarioPresetValue()}});
    ProcessData data = BlockData(&in, &out, row.frames, k == 0 ? &preset : nullptr);
    data.symbolicSampleSize = row.block;
    if (row.buffers == Buffers::NullInputArray)
      in.buffers.channelBuffers64 = nullptr;
    if (row.buffers == Buffers::NullOutputArray)
      out.buffers.channelBuffers64 = nullptr;
    EXPECT_EQ(s.processor->process(data), refused ? kInvalidArgument : kResultOk) << "block " << k;
    for (int c = 0; c < channels; ++c)
      for (size_t i = 0; i < out.channels[c].size(); ++i)
      {
        const double v = double(out.channels[c][i]);
        const bool good = written && c < 2 ? std::isfinite(v) && std::fabs(v) <= Quarnix::kClipLevel : v == kSentinel;
        ASSERT_TRUE(good) << v << " in block " << k << ", channel " << c << ", sample " << i;
      }
    for (int i = 0; i < row.frames; ++i)
      for (int c = 0; c < 2; ++c)
        trace.push_back(double(out.channels[c][i]));
  }
  if (refused)
  {
    EXPECT_EQ(Normalized(s), before) << "a refused block changes nothing";
  }
  ReleaseScenarioInstance(s);
}

std::string Describe(const SizeRow& r)
{
  static const char* const buffers[] = {"honest", "null input array", "null output array", "extra channels"};
  return "set-up " + std::to_string(r.setup) + ", block " + std::to_string(r.block) + ", frames " +
         std::to_string(r.frames) + ", " + buffers[static_cast<int>(r.buffers)];
}
} // namespace

// A host may hand a block of either sample size whatever the set-up said (and get it
// wrong): the block is read as its own size says, within what set-up prepared, and a
// size the plug-in does not know is refused with the outputs untouched. Where the
// buffers are honest the output is the one a run set up for 64-bit blocks gives (rounded
// to float for 32-bit blocks).
TEST(QuarnixVst3, EachBlockIsReadAsItsOwnSampleSizeSays)
{
  std::vector<SizeRow> rows;
  for (int32 setup : {kSample32, kSample64})
    for (int32 block : {kSample32, kSample64})
      for (int frames : {0, 1, kScenarioBlock, 4 * kScenarioBlock})
        rows.push_back({setup, block, frames, Buffers::Honest});
  const SizeRow hostile[] = {
      {kSample64, kSample32, kScenarioBlock, Buffers::NullInputArray},
      {kSample32, kSample64, kScenarioBlock, Buffers::NullInputArray},
      {kSample64, kSample32, kScenarioBlock, Buffers::NullOutputArray},
      {kSample32, kSample64, kScenarioBlock, Buffers::NullOutputArray},
      {kSample64, kSample32, 4 * kScenarioBlock, Buffers::ExtraChannels},
      {kSample32, kSample64, 4 * kScenarioBlock, Buffers::ExtraChannels},
      {kSample32, 2, kScenarioBlock, Buffers::Honest},
      {kSample64, -1, kScenarioBlock, Buffers::Honest},
  };
  rows.insert(rows.end(), std::begin(hostile), std::end(hostile));

  Steinberg::IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  for (const SizeRow& row : rows)
  {
    SCOPED_TRACE(Describe(row));
    std::vector<double> trace;
    if (row.block == kSample32)
      RunSizeRow<float>(factory, row, trace);
    else
      RunSizeRow<double>(factory, row, trace);
    if (HasFatalFailure())
      break;
    if (!KnownSize(row.block) || row.frames == 0 || row.buffers == Buffers::NullOutputArray)
      continue;
    const bool silence = row.buffers == Buffers::NullInputArray;
    std::vector<double> reference;
    RunSizeRow<double>(factory, {kSample64, kSample64, row.frames, Buffers::Honest}, reference, silence);
    ASSERT_EQ(trace.size(), reference.size());
    if (!silence)
    {
      EXPECT_GT(*std::max_element(reference.begin(), reference.end()), 0.1) << "the program sounds";
    }
    for (size_t i = 0; i < trace.size(); ++i)
    {
      const double expected = row.block == kSample32 ? double(float(reference[i])) : reference[i];
      ASSERT_EQ(trace[i], expected) << "sample " << i / 2 << " channel " << i % 2;
    }
  }
  factory->release();
}

namespace
{
// The real editor on the test graphics object, for the tests' thread as its window thread.
class EditorGraphics
{
public:
  EditorGraphics()
  {
    gfxtest::TestGraphics::UseImages(std::string(QX_SOURCE_DIR) + "/resources/images.rc");
    gfxtest::TestGraphics::Install();
  }
  // The module-wide caches are emptied as the module's unload does, fonts first.
  ~EditorGraphics()
  {
    SetGraphicsMaker(nullptr);
    IGraphics::EmptyFontCache();
    IGraphics::EmptyBitmapCache();
  }
  EditorGraphics(const EditorGraphics&) = delete;
  EditorGraphics& operator=(const EditorGraphics&) = delete;
};

template <class Control>
Control* FindControl(IGraphics& gui, int32_t param = -1)
{
  for (int32_t i = 0; i < gui.NControls(); ++i)
    if (auto* c = dynamic_cast<Control*>(gui.GetControl(i)))
      if (param < 0 || c->ParamIdx() == param)
        return c;
  return nullptr;
}

// What the handler must hear after the editor restored a preset: every parameter's value
// as an edit of its own, the whole inside one group edit when the handler offers them.
std::vector<std::string> PresetEdits(Quarnix& q, bool groups)
{
  std::vector<std::string> log;
  if (groups)
    log.push_back("group start");
  for (int i = 0; i < IEffectBase::kNumParams; ++i)
  {
    const std::string id = std::to_string(i);
    log.push_back("begin " + id);
    log.push_back("perform " + id + " " + std::to_string(q.GetParam(i)->GetNormalized()));
    log.push_back("end " + id);
  }
  if (groups)
    log.push_back("group finish");
  return log;
}

// The plug-in with its editor open on the test graphics object and the handler set.
struct EditorSession
{
  explicit EditorSession(RecordingHandler& handler)
  {
    EXPECT_EQ(q->initialize(&host), kResultOk);
    EXPECT_EQ(q->setComponentHandler(&handler), kResultTrue);
    gui = static_cast<gfxtest::TestGraphics*>(q->GetGraphics());
    if (!gui)
      return;
    gui->OpenWindow(nullptr);
    q->OnEditorOpen();
  }
  ~EditorSession()
  {
    if (gui)
    {
      q->OnEditorClose();
      gui->CloseWindow();
    }
    q->setComponentHandler(nullptr);
    q->terminate();
    EXPECT_EQ(q->release(), 0u);
  }
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  NamedHost host{u"Quarnix Editor Host"};
  Quarnix* q = new Quarnix();
  gfxtest::TestGraphics* gui = nullptr;
};
} // namespace

// A preset chosen or renamed in the editor reaches the host as edits it can record; a
// knob turned stays one edit of its parameter.
TEST(QuarnixVst3, PresetsFromTheEditorReachTheHostAsEdits)
{
  using namespace Halvaren;
  EditorGraphics editorGraphics;
  for (bool groups : {false, true})
  {
    SCOPED_TRACE(groups ? "handler with group edits" : "handler without group edits");
    RecordingHandler plain;
    GroupRecordingHandler grouped;
    RecordingHandler& handler = groups ? grouped : plain;
    EditorSession session(handler);
    Quarnix* q = session.q;
    gfxtest::TestGraphics* gui = session.gui;
    ASSERT_NE(gui, nullptr);
    IHvPresetMenu* menu = FindControl<IHvPresetMenu>(*gui);
    ASSERT_NE(menu, nullptr);

    // The fifth entry of the preset menu, which plays a program other than the first.
    const IRectangle r = menu->GetRect();
    gui->menuChoice = gfxtest::ChooseEntry(5);
    gui->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(q->GetCurrentPresetIdx(), 5);
    EXPECT_EQ(handler.log, PresetEdits(*q, groups));

    handler.log.clear();
    menu->AcceptEnteredText("Renamed");
    EXPECT_EQ(handler.log, PresetEdits(*q, groups));

    handler.log.clear();
    IControl* knob = FindControl<IControl>(*gui, kParamInputVolume);
    ASSERT_NE(knob, nullptr);
    const IRectangle k = knob->GetRect();
    const int32_t x = (k.left + k.right) / 2, y = (k.top + k.bottom) / 2;
    gui->OnMouseDown(x, y, &gfxtest::kLeft);
    knob->OnMouseDrag(x, y - 10, 0, -10, &gfxtest::kLeft);
    knob->OnMouseDrag(x, y - 20, 0, -10, &gfxtest::kLeft);
    gui->OnMouseUp(x, y - 20, &gfxtest::kLeft);
    const std::string id = std::to_string(kParamInputVolume);
    ASSERT_EQ(handler.log.size(), 4u);
    EXPECT_EQ(handler.log.front(), "begin " + id);
    EXPECT_EQ(handler.log[1].rfind("perform " + id + " ", 0), 0u) << handler.log[1];
    EXPECT_EQ(handler.log[2].rfind("perform " + id + " ", 0), 0u) << handler.log[2];
    EXPECT_EQ(handler.log.back(), "end " + id);
  }
}

// A state restored while the editor is open (a host reopening a session) brings back the
// preset that was current when it was saved: the preset display shows its number and name
// from the next tick on, and the values are the state's, edits after choosing it included.
TEST(QuarnixVst3, TheEditorShowsThePresetAStateBringsBack)
{
  using namespace Halvaren;
  EditorGraphics editorGraphics;
  std::vector<uint8_t> saved;
  std::string name;
  double volume = 0.0;
  {
    NamedHost host(u"Quarnix Source Host");
    Quarnix* source = new Quarnix();
    ASSERT_EQ(source->initialize(&host), kResultOk);
    ASSERT_TRUE(source->RestorePreset(kScenarioProgram));
    const double stored = source->GetParam(kParamInputVolume)->Value();
    source->SetParamFromHost(kParamInputVolume, 0.3125, true);
    volume = source->GetParam(kParamInputVolume)->Value();
    ASSERT_NE(volume, stored);
    name = source->GetPreset(kScenarioProgram)->presetName;
    ByteStream stream;
    ASSERT_EQ(source->getState(&stream), kResultOk);
    saved = stream.bytes;
    source->terminate();
    EXPECT_EQ(source->release(), 0u);
  }

  RecordingHandler handler;
  EditorSession session(handler);
  Quarnix* q = session.q;
  ASSERT_NE(session.gui, nullptr);
  session.gui->Tick();
  ASSERT_EQ(q->GetCurrentPresetText(), std::string("01: ") + q->GetPreset(0)->presetName);

  ByteStream stream(saved);
  ASSERT_EQ(q->setState(&stream), kResultOk);
  session.gui->Tick();
  EXPECT_EQ(q->GetCurrentPresetText(), std::to_string(kScenarioProgram + 1) + ": " + name);
  EXPECT_EQ(q->GetParam(kParamInputVolume)->Value(), volume);
}

// Every kind of control the editor has sends the host its parameter's values inside one
// beginEdit and endEdit of that parameter, one-shot changes included: a knob dragged or
// turned with the wheel, a switch, a fader, a step switch and each drop-down menu of a
// parameter.
TEST(QuarnixVst3, EveryKindOfEditorControlSendsItsEditsBracketed)
{
  using namespace Halvaren;
  using gfxtest::kLeft;
  EditorGraphics editorGraphics;
  RecordingHandler handler;
  EditorSession session(handler);
  gfxtest::TestGraphics* gui = session.gui;
  ASSERT_NE(gui, nullptr);

  IControl* knob = FindControl<IKnobMultiControl>(*gui, kParamInputVolume);
  IControl* wheelKnob = FindControl<IKnobMultiControl>(*gui, kParamEqMid);
  IControl* toggle = FindControl<ISwitchControl>(*gui, kParamInputMode);
  IControl* fader = FindControl<IFaderControl>(*gui, kParamFilterBalance);
  IControl* curveMenu = FindControl<IHvVrennPresetMenu>(*gui);
  for (IControl* c : {knob, wheelKnob, toggle, fader, curveMenu})
    ASSERT_NE(c, nullptr);
  auto middleX = [](IControl* c) { return (c->GetRect().left + c->GetRect().right) / 2; };
  auto middleY = [](IControl* c) { return (c->GetRect().top + c->GetRect().bottom) / 2; };
  auto click = [&](IControl* c) { gui->Click(middleX(c), middleY(c)); };
  auto choose = [&](int32_t x, int32_t y) {
    gui->menuChoice = gfxtest::ChooseEntry(5);
    gui->Click(x, y);
    gui->menuChoice = nullptr;
  };
  const struct
  {
    const char* what;
    int param;
    std::function<void()> act;
  } cases[] = {
      {"knob dragged", kParamInputVolume,
       [&] {
         const int32_t x = middleX(knob), y = middleY(knob);
         gui->OnMouseDown(x, y, &kLeft);
         knob->OnMouseDrag(x, y - 10, 0, -10, &kLeft);
         knob->OnMouseDrag(x, y - 20, 0, -10, &kLeft);
         gui->OnMouseUp(x, y - 20, &kLeft);
       }},
      {"knob turned with the wheel", kParamEqMid,
       [&] { wheelKnob->OnMouseWheel(middleX(wheelKnob), middleY(wheelKnob), &kLeft, 3); }},
      {"switch", kParamInputMode, [&] { click(toggle); }},
      {"fader", kParamFilterBalance, [&] { click(fader); }},
      // The step switch of filter 1's type: a contact button stepping a parameter it is
      // not bound to.
      {"step switch", kParamFilter1Type, [&] { gui->Click(60, 175); }},
      {"filter-type menu", kParamFilter1Type, [&] { choose(75, 201); }},
      {"curve-type menu", kParamDistortionType, [&] { choose(middleX(curveMenu), middleY(curveMenu)); }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    handler.log.clear();
    c.act();
    const std::string id = std::to_string(c.param);
    const std::vector<std::string>& log = handler.log;
    const bool bracketed =
        log.size() >= 3 && log.front() == "begin " + id && log.back() == "end " + id &&
        std::all_of(log.begin() + 1, log.end() - 1, [&](const std::string& e) { return e.rfind("perform " + id + " ", 0) == 0; });
    std::string heard;
    for (const std::string& e : log)
      heard += e + "; ";
    EXPECT_TRUE(bracketed) << heard;
  }
}

// A host whose handler takes its time over each edit (it records automation or undo)
// hears a preset from the editor without keeping the audio thread waiting: the values
// are taken under the plug mutex and sent without it.
TEST(QuarnixVst3, APresetSentToASlowHandlerNeverKeepsTheAudioThreadWaiting)
{
  using namespace qxtest;
  struct SlowHandler : GroupRecordingHandler
  {
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      return GroupRecordingHandler::performEdit(id, value);
    }
  };
  Steinberg::IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  NamedHost host(u"Quarnix Recording Host");
  ScenarioInstance target = CreateScenarioInstance(factory, &host, kSample32);
  auto* plug = dynamic_cast<IEffectVST3*>(target.component);
  ASSERT_NE(plug, nullptr);
  SlowHandler handler;
  ASSERT_EQ(plug->setComponentHandler(&handler), kResultTrue);

  constexpr int kSends = 3;
  std::vector<size_t> edits;
  const LoadHolds times = HoldsWhileLoading(
      plug->GetMutex(), kSends, [&] { ScenarioBlock<float>(target, 0, nullptr, nullptr); },
      [&](int) {
        handler.log.clear();
        plug->SendAllParamsToHost();
        edits.push_back(handler.log.size());
      });
  for (size_t k = 0; k < times.holds.size(); ++k)
    std::printf("preset sent %zu: held the mutex %.3f ms at most; the audio thread waited %.3f ms at most\n", k,
                times.holds[k], times.waits[k]);
  // Every parameter as begin, perform and end, inside one group edit.
  EXPECT_EQ(edits, std::vector<size_t>(kSends, size_t(3 * IEffectBase::kNumParams + 2)));
  EXPECT_LT(ShortestOfLongest(times.holds, 0, kSends), 1.0);

  plug->setComponentHandler(nullptr);
  ReleaseScenarioInstance(target);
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
  const LoadHolds times = HoldsWhileLoading(
      plug->GetMutex(), kLoads, [&] { ScenarioBlock<float>(target, 0, nullptr, nullptr); },
      [&](int k) {
        ByteStream slow(states[k % 2]);
        slow.perRead = 7;
        slow.readDelay = std::chrono::microseconds(250);
        results.push_back(target.component->setState(&slow));
        whole.push_back(StateOf(target) == states[k % 2]);
      });
  for (size_t k = 0; k < times.holds.size(); ++k)
    std::printf("slow state %zu: held the mutex %.3f ms at most; the audio thread waited %.3f ms at most\n", k,
                times.holds[k], times.waits[k]);
  EXPECT_EQ(results, std::vector<Steinberg::tresult>(kLoads, Steinberg::kResultOk));
  EXPECT_EQ(whole, std::vector<bool>(kLoads, true));
  EXPECT_LT(ShortestOfLongest(times.holds, 0, kLoads), 1.0);

  ReleaseScenarioInstance(target);
  ReleaseScenarioInstance(source);
  factory->release();
}

// A host that writes slowly (one recording to disk or network) gets the state it asked
// for, and the plug mutex is held only while the state is taken, not while it is written.
TEST(QuarnixVst3, ASlowStateStreamWhileSavingNeverHoldsThePlugMutex)
{
  using namespace qxtest;
  Steinberg::IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  NamedHost host(u"Quarnix Slow Host");
  ScenarioInstance source = InstanceOnTheProgram(factory, host, false);
  const std::vector<uint8_t> expected = StateOf(source);
  auto* plug = dynamic_cast<IEffectVST3*>(source.component);
  ASSERT_NE(plug, nullptr);

  constexpr int kSaves = 5;
  std::vector<bool> whole;
  const LoadHolds times = HoldsWhileLoading(
      plug->GetMutex(), kSaves, [&] { ScenarioBlock<float>(source, 0, nullptr, nullptr); },
      [&](int) {
        ByteStream slow;
        slow.writeDelay = std::chrono::milliseconds(5);
        const Steinberg::tresult result = source.component->getState(&slow);
        whole.push_back(result == Steinberg::kResultOk && slow.bytes == expected);
      });
  for (size_t k = 0; k < times.holds.size(); ++k)
    std::printf("slow save %zu: held the mutex %.3f ms at most; the audio thread waited %.3f ms at most\n", k,
                times.holds[k], times.waits[k]);
  EXPECT_EQ(whole, std::vector<bool>(kSaves, true));
  EXPECT_LT(ShortestOfLongest(times.holds, 0, kSaves), 1.0);

  ReleaseScenarioInstance(source);
  factory->release();
}

// A host thread sets and gets states while the audio thread runs blocks and the editor's
// timer runs on the window thread (the test's): each thread at its own pace for a fixed
// number of steps. The test command runs it under ThreadSanitizer, for the state paths
// that read and write the host's streams without the plug mutex.
TEST(QuarnixVst3, StatesWhileAudioAndTheEditorRun)
{
  using namespace qxtest;
  EditorGraphics editorGraphics;
  Steinberg::IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  NamedHost host(u"Quarnix Threads Host");
  ScenarioInstance source = InstanceOnTheProgram(factory, host, false);
  ScenarioInstance target = CreateScenarioInstance(factory, &host, kSample32);
  const std::vector<uint8_t> states[2] = {StateOf(source), StateOf(target)};
  auto* plug = dynamic_cast<IEffectVST3*>(target.component);
  ASSERT_NE(plug, nullptr);
  auto* gui = static_cast<gfxtest::TestGraphics*>(plug->GetGraphics());
  ASSERT_NE(gui, nullptr);
  gui->OpenWindow(nullptr);
  plug->OnEditorOpen();

  constexpr int kBlocks = 300, kHostSteps = 40, kTicks = 200;
  std::thread audio([&] {
    Pacer pacer(std::chrono::microseconds(500));
    for (int k = 0; k < kBlocks; ++k)
    {
      ScenarioBlock<float>(target, 0, nullptr, nullptr);
      pacer.Wait();
    }
  });
  std::vector<Steinberg::tresult> results;
  std::vector<bool> whole;
  std::thread hostThread([&] {
    Pacer pacer(std::chrono::milliseconds(2));
    for (int k = 0; k < kHostSteps; ++k)
    {
      ByteStream stream(states[k % 2]);
      results.push_back(target.component->setState(&stream));
      whole.push_back(StateOf(target) == states[k % 2]);
      pacer.Wait();
    }
  });
  RunEditorTimer(*gui, kTicks);
  audio.join();
  hostThread.join();
  EXPECT_EQ(results, std::vector<Steinberg::tresult>(kHostSteps, Steinberg::kResultOk));
  EXPECT_EQ(whole, std::vector<bool>(kHostSteps, true));

  plug->OnEditorClose();
  gui->CloseWindow();
  ReleaseScenarioInstance(target);
  ReleaseScenarioInstance(source);
  factory->release();
}

// The plug-in's view answers its size at the host's content scale; the size chosen in the
// editor outranks it, travels with the state and comes back in a fresh instance, whose
// view then answers it before it is attached.
TEST(QuarnixVst3, TheEditorsSizeFollowsTheHostAndTravelsWithTheState)
{
  using namespace Steinberg;
  qxtest::SettingsFolder folder;
  EditorGraphics editorGraphics;
  qxtest::NamedHost host(u"Quarnix Size Host");
  auto sizeOf = [](IPlugView* view) {
    ViewRect r;
    EXPECT_EQ(view->getSize(&r), kResultOk);
    return std::to_string(r.getWidth()) + "x" + std::to_string(r.getHeight());
  };
  Quarnix* a = new Quarnix();
  ASSERT_EQ(a->initialize(&host), kResultOk);
  IPlugView* view = a->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultTrue);
  EXPECT_EQ(sizeOf(view), "1160x1500");
  a->ChooseEditorScale(150);
  EXPECT_EQ(sizeOf(view), "870x1125");
  qxtest::ByteStream saved;
  ASSERT_EQ(a->getState(&saved), kResultOk);

  Quarnix* b = new Quarnix();
  ASSERT_EQ(b->initialize(&host), kResultOk);
  qxtest::ByteStream restore(saved.bytes);
  ASSERT_EQ(b->setState(&restore), kResultOk);
  EXPECT_EQ(b->ChosenEditorScale(), 150);
  IPlugView* other = b->createView(Vst::ViewType::kEditor);
  ASSERT_NE(other, nullptr);
  FUnknownPtr<IPlugViewContentScaleSupport> otherScale(other);
  EXPECT_EQ(otherScale->setContentScaleFactor(2.0f), kResultTrue);
  EXPECT_EQ(sizeOf(other), "870x1125");

  scale = nullptr; // the views' last references go with them
  otherScale = nullptr;
  for (auto [q, v] : {std::pair{a, view}, std::pair{b, other}})
  {
    v->release();
    q->terminate();
    EXPECT_EQ(q->release(), 0u);
  }
}
