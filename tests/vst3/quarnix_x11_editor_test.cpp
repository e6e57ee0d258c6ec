// The Linux bundle's editor as a host shows it on an X display (tools/with-x11-display.sh
// gives the test one): the view embeds its window in a window of the host's own as XEmbed
// asks, is served by the host's run loop, draws its images, switches tabs and turns a knob
// under xdotool's hand with the edit reaching the host, passes the keys it does not use on
// to the host's window, shows a knob's tooltip once the pointer rests on it, closes and
// opens again, works
// beside a second editor, survives its host window being destroyed first and its own
// connection being killed, and is served by a run loop the host application offers. Each
// tab is written as a PNG into QX_X11_SCREENSHOT_DIR; with QX_SCREENSHOT_SCALE (100, 150 or
// 200) the view is given that content scale first, as a host gives it, and the tabs are
// written as editor-TAB@150.png and editor-TAB@200.png (tools/with-x11-display.sh then
// makes the screen large enough for the editor's device size).
#include "QuarnixScenario.h"
#include "SettingsFolder.h"
#include "tests/EditorCapture.h"
#include "tests/X11ModuleTest.h"
#include "tests/X11PopupSupport.h"
#include "tests/vst3/X11HostSupport.h"

#include "plugin/Product.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

using namespace qxtest;

namespace
{
constexpr int kWidth = 580, kHeight = 750;
// Where the frame puts things: the input volume knob (parameter 0), and the tab buttons.
constexpr int kVolumeKnobX = 85, kVolumeKnobY = 573;
constexpr int kTabY = 717;
constexpr int kTabX[] = {210, 290, 370}; // plug-in, scope, about
const char* const kTabNames[] = {"plugin", "scope", "about"};

bool Contains(const std::vector<std::string>& log, const std::string& prefix)
{
  return std::any_of(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
}

// One plug-in instance with its edit handler and its view.
struct Instance
{
  ScenarioInstance plug;
  RecordingHandler handler;
  IPlugView* view = nullptr;
};

// The value of the last edit of the parameter that reached the host (as the log writes
// it, to six places); -1 when none did.
double LastPerformed(const Instance& instance, int id)
{
  const std::string prefix = "perform " + std::to_string(id) + " ";
  for (auto it = instance.handler.log.rbegin(); it != instance.handler.log.rend(); ++it)
    if (it->rfind(prefix, 0) == 0)
      return std::stod(it->substr(prefix.size()));
  return -1.0;
}

// The scale the screenshots are taken at, as QX_SCREENSHOT_SCALE asks: 100 without it, -1
// for a value that is none of 100, 150 and 200.
int ScreenshotPercent()
{
  const char* asked = std::getenv("QX_SCREENSHOT_SCALE");
  const std::string value = asked ? asked : "";
  return value.empty() || value == "100" ? 100 : value == "150" ? 150 : value == "200" ? 200 : -1;
}

class X11Editor : public X11ModuleTest
{
protected:
  void SetUp() override
  {
    X11ModuleTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_TRUE(EnterModule(module_));
    factory_ = Entry<GetFactoryProc>(module_, "GetPluginFactory")();
    ASSERT_NE(factory_, nullptr);
  }
  void TearDown() override
  {
    for (auto& instance : instances_)
    {
      if (instance->view)
        instance->view->release();
      if (instance->plug.controller)
        instance->plug.controller->setComponentHandler(nullptr);
      ReleaseScenarioInstance(instance->plug);
    }
    instances_.clear();
    if (factory_)
      factory_->release();
    if (module_)
    {
      EXPECT_TRUE(ExitModule(module_));
    }
    X11ModuleTest::TearDown();
  }

  Instance& NewInstance(IPlugFrame* frame, FUnknown* context = nullptr)
  {
    instances_.push_back(std::make_unique<Instance>());
    Instance& instance = *instances_.back();
    instance.plug = CreateScenarioInstance(factory_, context ? context : &host_, kSample32);
    EXPECT_NE(instance.plug.controller, nullptr);
    if (!instance.plug.controller)
      return instance;
    EXPECT_EQ(instance.plug.controller->setComponentHandler(&instance.handler), kResultTrue);
    instance.view = instance.plug.controller->createView(ViewType::kEditor);
    EXPECT_NE(instance.view, nullptr);
    if (instance.view)
    {
      EXPECT_EQ(instance.view->setFrame(frame), kResultOk);
    }
    return instance;
  }

  // Attaches the view to the parent and embeds the window it made there, checking what a
  // strict embedder checks first; returns the editor's window (0 when none).
  xcb_window_t Open(Instance& instance, xcb_window_t parent)
  {
    if (instance.view->attached(reinterpret_cast<void*>(uintptr_t(parent)), kPlatformTypeX11EmbedWindowID) !=
        kResultOk)
    {
      ADD_FAILURE() << "the view did not attach";
      return 0;
    }
    const std::vector<xcb_window_t> children = display_.Children(parent);
    EXPECT_EQ(children.size(), 1u);
    if (children.size() != 1)
      return 0;
    const xcb_window_t editor = children[0];
    const std::vector<uint32_t> info = display_.XEmbedInfo(editor);
    EXPECT_EQ(info.size(), 2u) << "the window carries its XEmbed information from the start";
    if (info.size() == 2)
    {
      EXPECT_EQ(info[1] & 1u, 0u) << "the window does not ask to be mapped before it is embedded";
    }
    EXPECT_FALSE(display_.Mapped(editor)) << "the window does not map itself";
    display_.Embed(editor, parent);
    loop_.Turn(2);
    EXPECT_TRUE(display_.Mapped(editor));
    return editor;
  }

  // The view opened in a new host window at the screen's top left; the editor's window,
  // 0 when none opened.
  xcb_window_t OpenAtTopLeft(Instance& instance)
  {
    return instance.view ? Open(instance, HostWindow(0, 0)) : 0;
  }

  // Blocks of the test signal, so that meters and the scope have something to show.
  void RunAudio(Instance& instance, int blocks)
  {
    for (int k = 0; k < blocks; ++k, frame_ += kScenarioBlock)
      ScenarioBlock<float>(instance.plug, frame_, nullptr, nullptr);
  }

  // The instance's editor, open at (x, 0) on the screen, is the only one the loop serves
  // (one connection, one timer), and a knob turned in it reaches the host; removed, it
  // leaves nothing registered.
  void ServedAloneThenRemoved(Instance& instance, int x)
  {
    EXPECT_EQ(loop_.Handlers(), 1u);
    EXPECT_EQ(loop_.Timers(), 1u);
    DragVolume(instance, x, 0);
    EXPECT_TRUE(Contains(instance.handler.log, "end 0"));
    EXPECT_EQ(instance.view->removed(), kResultOk);
    EXPECT_EQ(loop_.Handlers(), 0u);
    EXPECT_EQ(loop_.Timers(), 0u);
  }

  // Drags the volume knob of the editor whose window lies at (x, y) on the screen, by dy.
  void DragVolume(Instance& instance, int x, int y, int dy = -40)
  {
    instance.handler.log.clear();
    ASSERT_TRUE(DragOnScreen(x + kVolumeKnobX, y + kVolumeKnobY, dy));
    loop_.Turn();
  }

  IPluginFactory* factory_ = nullptr;
  NamedHost host_{u"Quarnix X11 Host"};
  TestRunLoop loop_;
  HostWithRunLoop hostWithLoop_{u"Quarnix X11 Host", &loop_};
  // The views hold their frames until they are released, in TearDown.
  TestFrame frame_with_loop_{&loop_};
  TestFrame frame_without_loop_{nullptr};
  std::vector<std::unique_ptr<Instance>> instances_;
  int frame_ = 0;
};

TEST_F(X11Editor, OpensTurnsAKnobAndReopens)
{
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(a.view, nullptr);
  EXPECT_EQ(a.view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  const xcb_window_t parent = HostWindow(0, 0);
  for (int round = 0; round < 2; ++round)
  {
    const xcb_window_t editor = Open(a, parent);
    ASSERT_NE(editor, 0u) << round;
    // One connection and one timer for the one open editor, at the editor's redraw rate.
    ASSERT_EQ(loop_.Handlers(), 1u);
    ASSERT_EQ(loop_.Timers(), 1u);
    EXPECT_GE(loop_.Period(0), 10u);
    EXPECT_LE(loop_.Period(0), 100u);
    const std::vector<uint32_t> shown = display_.Capture(editor, kWidth, kHeight);
    ASSERT_EQ(shown.size(), size_t(kWidth) * kHeight);
    EXPECT_GT(DistinctColours(shown), 16u) << "the editor shows its images";

    DragVolume(a, 0, 0);
    EXPECT_TRUE(Contains(a.handler.log, "begin 0")) << round;
    EXPECT_TRUE(Contains(a.handler.log, "perform 0 ")) << round;
    EXPECT_TRUE(Contains(a.handler.log, "end 0")) << round;
    EXPECT_EQ(a.handler.log.back(), "end 0") << "the edit ends last";
    EXPECT_TRUE(display_.PointerFree()) << "the drag gave the pointer back";

    // A key the editor does not use goes on to the host's window, press and release.
    display_.Keys(parent);
    ASSERT_TRUE(Hand("mousemove 300 100 key F5"));
    loop_.Turn();
    const std::vector<std::string> keys = display_.Keys(parent);
    ASSERT_EQ(keys.size(), 2u) << round;
    EXPECT_EQ(keys[0].rfind("press ", 0), 0u);
    EXPECT_EQ(keys[1].rfind("release ", 0), 0u);

    EXPECT_EQ(a.view->removed(), kResultOk);
    display_.Sync();
    EXPECT_TRUE(display_.Children(parent).empty()) << "the window goes with the view";
    EXPECT_EQ(loop_.Handlers(), 0u) << "nothing stays registered with the run loop";
    EXPECT_EQ(loop_.Timers(), 0u);
  }
}

TEST_F(X11Editor, EachTabShowsWithASignalRunning)
{
  const int percent = ScreenshotPercent();
  ASSERT_GT(percent, 0) << "QX_SCREENSHOT_SCALE is 100, 150 or 200, not \"" << std::getenv("QX_SCREENSHOT_SCALE")
                        << "\"";
  // The editor's device size at the scale, and a tab's middle there.
  const int width = kWidth * percent / 100, height = kHeight * percent / 100;
  auto device = [percent](int layout) { return layout * percent / 100; };
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(a.view, nullptr);
  if (percent != 100)
  {
    // As a host gives its content scale: the view must offer the interface for it.
    IPlugViewContentScaleSupport* scaling = nullptr;
    const tresult found =
        a.view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling));
    ASSERT_TRUE(found == kResultOk && scaling)
        << "QX_SCREENSHOT_SCALE=" << percent
        << " needs the view's IPlugViewContentScaleSupport, and the view does not offer it";
    const tresult set = scaling->setContentScaleFactor(IPlugViewContentScaleSupport::ScaleFactor(percent / 100.0));
    scaling->release();
    ASSERT_EQ(set, kResultOk) << "the view refused the content scale of " << percent << " %";
    ViewRect size;
    ASSERT_EQ(a.view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), width) << "the view's size at " << percent << " %";
    EXPECT_EQ(size.getHeight(), height) << "the view's size at " << percent << " %";
  }
  const xcb_window_t editor = Open(a, HostWindow(0, 0, width, height));
  ASSERT_NE(editor, 0u);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(display_.Geometry(editor, x, y, w, h));
  ASSERT_EQ(w, width) << "the editor's window has the device size";
  ASSERT_EQ(h, height) << "the editor's window has the device size";
  // Formatted, not joined: g++ 12 at -O3 takes a literal joined to a string here for an
  // overlapping copy (-Wrestrict), a false positive.
  char suffix[8] = "";
  if (percent != 100)
    std::snprintf(suffix, sizeof suffix, "@%d", percent);
  std::vector<std::vector<uint32_t>> tabs;
  for (int tab = 0; tab < 3; ++tab)
  {
    ASSERT_TRUE(ClickOnScreen(device(kTabX[tab]), device(kTabY)));
    // The tab changes before the signal runs, as it does where a click reaches the editor
    // at once, so that each tab shows the same stretch of the signal as on Windows.
    loop_.Turn(0);
    for (int k = 0; k < 12; ++k)
    {
      RunAudio(a, 8);
      loop_.Turn(); // a timer tick of the editor between bursts of audio
    }
    tabs.push_back(display_.Capture(editor, width, height));
    ASSERT_EQ(tabs.back().size(), size_t(width) * size_t(height));
    EXPECT_GT(DistinctColours(tabs.back()), 8u) << kTabNames[tab];
    const std::string path =
        std::string(QX_X11_SCREENSHOT_DIR) + "/editor-" + kTabNames[tab] + suffix + ".png";
    EXPECT_TRUE(WritePng(path.c_str(), tabs.back(), width, height)) << path;
  }
  EXPECT_NE(tabs[0], tabs[1]) << "the scope tab differs from the plug-in tab";
  EXPECT_NE(tabs[1], tabs[2]) << "the about tab differs from the scope tab";
  ASSERT_TRUE(ClickOnScreen(device(kTabX[0]), device(kTabY)));
  loop_.Turn();
  EXPECT_TRUE(display_.Capture(editor, width, height) == tabs[0]) << "back on the plug-in tab";
  EXPECT_EQ(a.view->removed(), kResultOk);
}

// The wheel steps the knob under the pointer, up raising it; a double click puts it back
// to its default, as on Windows.
TEST_F(X11Editor, WheelAndDoubleClick)
{
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(a.view, nullptr);
  const xcb_window_t parent = HostWindow(0, 0);
  ASSERT_NE(Open(a, parent), 0u);
  const double start = a.plug.controller->getParamNormalized(0);
  const std::string knob = "mousemove " + std::to_string(kVolumeKnobX) + " " + std::to_string(kVolumeKnobY);
  // The volume starts at its top.
  ASSERT_TRUE(Hand(knob + " click 5 click 5"));
  loop_.Turn();
  EXPECT_NEAR(LastPerformed(a, 0), start - 0.02, 2e-6);
  ASSERT_TRUE(Hand(knob + " click 4"));
  loop_.Turn();
  EXPECT_NEAR(LastPerformed(a, 0), start - 0.01, 2e-6);

  DragVolume(a, 0, 0, 40);
  EXPECT_GT(std::fabs(LastPerformed(a, 0) - start), 0.05) << "the drag turned the knob";
  ASSERT_TRUE(Hand(knob + " click --repeat 2 --delay 50 1"));
  loop_.Turn();
  EXPECT_NEAR(LastPerformed(a, 0), start, 2e-6) << "back at the default";
  EXPECT_TRUE(display_.PointerFree());
  EXPECT_EQ(a.view->removed(), kResultOk);
}

// Resting on a knob shows its tooltip below the pointer a moment later; moving off it to
// the background takes the tip away.
TEST_F(X11Editor, RestingOnAKnobShowsItsTooltip)
{
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(a.view, nullptr);
  const xcb_window_t parent = HostWindow(0, 0);
  ASSERT_NE(Open(a, parent), 0u);
  ASSERT_TRUE(Hand("mousemove " + std::to_string(kVolumeKnobX) + " " + std::to_string(kVolumeKnobY)));
  // The tip waits for the pointer to rest as long as a Windows tooltip does, not a second.
  std::vector<xcb_window_t> tips;
  for (int k = 0; k < 300 && tips.empty(); ++k)
  {
    loop_.Turn();
    tips = display_.ShownTooltips();
    if (tips.empty())
      usleep(10000);
  }
  ASSERT_EQ(tips.size(), 1u) << "the tip shows";
  int x = 0, y = 0;
  ASSERT_TRUE(display_.Position(tips[0], x, y));
  EXPECT_EQ(x, kVolumeKnobX);
  EXPECT_GT(y, kVolumeKnobY);
  ASSERT_TRUE(Hand("mousemove 300 20"));
  loop_.Turn();
  EXPECT_TRUE(display_.ShownTooltips().empty()) << "gone with the pointer";
  EXPECT_EQ(a.view->removed(), kResultOk);
}

// A host that does not speak XEmbed never maps the editor's window: the window maps
// itself after a short while, and takes the keyboard focus when pressed.
TEST_F(X11Editor, HostWithoutXEmbed)
{
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(a.view, nullptr);
  const xcb_window_t parent = HostWindow(0, 0);
  ASSERT_EQ(a.view->attached(reinterpret_cast<void*>(uintptr_t(parent)), kPlatformTypeX11EmbedWindowID), kResultOk);
  const std::vector<xcb_window_t> children = display_.Children(parent);
  ASSERT_EQ(children.size(), 1u);
  const xcb_window_t editor = children[0];
  loop_.Turn(2);
  EXPECT_FALSE(display_.Mapped(editor)) << "an embedder gets its time to embed the window";
  // Half a second of timer ticks.
  loop_.Turn(int(500 / loop_.Period(0)) + 1);
  EXPECT_TRUE(display_.Mapped(editor));
  const std::vector<uint32_t> info = display_.XEmbedInfo(editor);
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[1] & 1u, 1u) << "the information says the window is mapped";
  DragVolume(a, 0, 0);
  EXPECT_TRUE(Contains(a.handler.log, "end 0"));
  EXPECT_EQ(display_.Focus(), editor);
  EXPECT_EQ(a.view->removed(), kResultOk);
}

// Two instances, each with its editor open in a window of its own: each has its own
// connection and timer, and a knob turned in one reaches only its own instance's host.
TEST_F(X11Editor, TwoEditorsAtOnce)
{
  Instance& a = NewInstance(&frame_with_loop_);
  Instance& b = NewInstance(&frame_with_loop_);
  ASSERT_NE(a.view, nullptr);
  ASSERT_NE(b.view, nullptr);
  const xcb_window_t parentA = HostWindow(0, 0);
  const xcb_window_t parentB = HostWindow(640, 0);
  ASSERT_NE(Open(a, parentA), 0u);
  ASSERT_NE(Open(b, parentB), 0u);
  EXPECT_EQ(loop_.Handlers(), 2u);
  EXPECT_EQ(loop_.Timers(), 2u);

  DragVolume(b, 640, 0);
  EXPECT_TRUE(Contains(b.handler.log, "begin 0"));
  EXPECT_TRUE(Contains(b.handler.log, "end 0"));
  EXPECT_TRUE(a.handler.log.empty());
  b.handler.log.clear();
  DragVolume(a, 0, 0);
  EXPECT_TRUE(Contains(a.handler.log, "perform 0 "));
  EXPECT_TRUE(b.handler.log.empty());

  // Closing one leaves the other served.
  EXPECT_EQ(a.view->removed(), kResultOk);
  ServedAloneThenRemoved(b, 640);
}

// The host destroys its window before it removes the view: the editor notices, the removal
// that follows works, and the view opens again in a new window.
TEST_F(X11Editor, HostWindowDestroyedFirst)
{
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(a.view, nullptr);
  const xcb_window_t parent = HostWindow(0, 0);
  ASSERT_NE(Open(a, parent), 0u);
  display_.Destroy(parent);
  loop_.Turn(3);
  EXPECT_EQ(a.view->removed(), kResultOk);
  EXPECT_EQ(loop_.Handlers(), 0u);
  const xcb_window_t again = HostWindow(0, 0);
  ASSERT_NE(Open(a, again), 0u);
  DragVolume(a, 0, 0);
  EXPECT_TRUE(Contains(a.handler.log, "end 0"));
  EXPECT_EQ(a.view->removed(), kResultOk);
}

// A host that releases the view and the plug-in without removing the view first: the run
// loop is let go of with the view, and the window goes with the plug-in.
TEST_F(X11Editor, ReleasedWithoutRemoval)
{
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(a.view, nullptr);
  const xcb_window_t parent = HostWindow(0, 0);
  ASSERT_NE(Open(a, parent), 0u);
  a.view->release();
  a.view = nullptr;
  EXPECT_EQ(loop_.Handlers(), 0u);
  EXPECT_EQ(loop_.Timers(), 0u);
  a.plug.controller->setComponentHandler(nullptr);
  ReleaseScenarioInstance(a.plug);
  display_.Sync();
  EXPECT_TRUE(display_.Children(parent).empty());
}

// A frame without a run loop could never serve the editor: the view does not open, and
// leaves no window behind.
TEST_F(X11Editor, NoRunLoopNoEditor)
{
  Instance& a = NewInstance(&frame_without_loop_);
  ASSERT_NE(a.view, nullptr);
  const xcb_window_t parent = HostWindow(0, 0);
  EXPECT_EQ(a.view->attached(reinterpret_cast<void*>(uintptr_t(parent)), kPlatformTypeX11EmbedWindowID),
            kResultFalse);
  display_.Sync();
  EXPECT_TRUE(display_.Children(parent).empty());
  EXPECT_EQ(a.view->removed(), kResultOk);
}
// On a display with no 24-bit TrueColor visual (a 16-bit one; the test runs there under
// its own registration) the view does not attach, leaves nothing in the host's window
// or loop, and says why on stderr.
using X11EditorOnAShallowDisplay = X11Editor;
TEST_F(X11EditorOnAShallowDisplay, TheViewDoesNotAttachAndSaysWhy)
{
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(a.view, nullptr);
  const xcb_window_t parent = HostWindow(0, 0);
  ::testing::internal::CaptureStderr();
  const tresult attached =
      a.view->attached(reinterpret_cast<void*>(uintptr_t(parent)), kPlatformTypeX11EmbedWindowID);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(attached, kResultFalse);
  EXPECT_NE(said.find("Quarnix: the display has no 24-bit TrueColor visual; the editor cannot open\n"),
            std::string::npos)
      << said;
  display_.Sync();
  EXPECT_TRUE(display_.Children(parent).empty());
  EXPECT_EQ(loop_.Handlers(), 0u);
  EXPECT_EQ(loop_.Timers(), 0u);
  EXPECT_EQ(a.view->removed(), kResultOk);
}

// A host may offer its run loop through its application object instead of the view's
// frame: the editor is served by it all the same, and lets go of it when removed.
TEST_F(X11Editor, TheHostApplicationsRunLoopServesAFrameWithoutOne)
{
  Instance& a = NewInstance(&frame_without_loop_, &hostWithLoop_);
  ASSERT_NE(a.view, nullptr);
  ASSERT_NE(OpenAtTopLeft(a), 0u);
  ServedAloneThenRemoved(a, 0);
}

// The editor's own connection is killed while the host lives (as xkill does): the
// editor leaves the host's loop at once, so that a plain poll loop, which would find the
// dead descriptor readable on every round, does not spin; a new view opens a new
// connection, in the same host window.
TEST_F(X11Editor, AKilledConnectionLeavesTheHostsLoopAndANewViewOpens)
{
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(a.view, nullptr);
  const xcb_window_t parent = HostWindow(0, 0);
  const xcb_window_t editor = Open(a, parent);
  ASSERT_NE(editor, 0u);
  const size_t before = loop_.Calls();
  display_.KillClientOf(editor);
  // Two seconds at most; it ends as soon as nothing is registered.
  loop_.RunPlainly(2000);
  EXPECT_EQ(loop_.Handlers(), 0u) << "the dead connection left the loop";
  EXPECT_EQ(loop_.Timers(), 0u) << "and the redraw timer with it";
  EXPECT_LE(loop_.Calls() - before, 4u) << "the loop called the editor a handful of times, no more";
  EXPECT_EQ(a.view->removed(), kResultOk);
  a.view->release();
  a.view = a.plug.controller->createView(ViewType::kEditor);
  ASSERT_NE(a.view, nullptr);
  ASSERT_EQ(a.view->setFrame(&frame_with_loop_), kResultOk);
  ASSERT_NE(Open(a, parent), 0u);
  ServedAloneThenRemoved(a, 0);
}

// Each of the editor's menus opens in a window of its own while the host's loop waits in
// the editor's press, and the choice made with the keys reaches the host; a click outside
// a menu closes it with nothing changed. The hand acts from another thread once the menu
// shows. A chosen entry that opens a submenu takes the second enter.
TEST_F(X11Editor, EachMenuAppliesTheChoiceMade)
{
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(OpenAtTopLeft(a), 0u);
  const struct
  {
    const char* name;
    int x, y;         // the menu's display in the editor
    const char* keys; // null: a click outside the menu
    const char* edit; // the edit the choice sends the host; null none
  } cases[] = {
      // The third of twelve filter types, then the last.
      {"filter type", 75, 201, "Down Down Down Return", "perform 9 0.181818"},
      {"the other filter's type", 249, 201, "Up Return", "perform 10 1.000000"},
      // The second of twenty-two curves.
      {"curve type", 297, 254, "Down Down Down Return Return", "perform 24 0.047619"},
      // A preset chosen sends every parameter to the host.
      {"presets", 168, 446, "Down Down Down Return Return", "perform 0 "},
      {"a click outside the filter menu", 75, 201, nullptr, nullptr},
  };
  for (const auto& c : cases)
  {
    a.handler.log.clear();
    PopupHand hand([&](PopupWatcher&, const PopupPlace& place) {
      // At its display's left, below it or (a level too tall for the room below) above.
      EXPECT_TRUE(place.x >= c.x - 110 && place.x <= c.x) << c.name << ": at its display";
      if (c.keys)
        Hand(std::string("key ") + c.keys);
      else
        Hand(At(1000, 600) + " click 1");
    });
    ASSERT_TRUE(ClickOnScreen(c.x, c.y)) << c.name;
    loop_.Turn();
    ASSERT_TRUE(hand.Shown()) << c.name << ": the menu opened";
    loop_.Turn();
    if (c.edit)
      EXPECT_TRUE(Contains(a.handler.log, c.edit)) << c.name;
    else
      EXPECT_FALSE(Contains(a.handler.log, "perform ")) << c.name << ": nothing chosen";
    EXPECT_TRUE(display_.PointerFree()) << c.name << ": the menu let the pointer go";
  }
  EXPECT_EQ(a.view->removed(), kResultOk);
}

// At the host's content scale the view answers its size in device pixels and the window
// opens at it, drawn at that scale. A right press on the editor's background opens the size
// menu; the size chosen there outranks the host's scale, asks the host's frame for the new
// size and resizes the window, and becomes the default of a new instance.
TEST_F(X11Editor, TheContentScaleAndTheSizeMenuSizeTheWindow)
{
  SettingsFolder folder; // before the instances, which read it
  Instance& a = NewInstance(&frame_with_loop_);
  FUnknownPtr<IPlugViewContentScaleSupport> scale(a.view);
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->setContentScaleFactor(1.5f), kResultTrue);
  ViewRect r;
  ASSERT_EQ(a.view->getSize(&r), kResultOk);
  EXPECT_EQ(r.getWidth(), 870);
  EXPECT_EQ(r.getHeight(), 1125);
  const xcb_window_t editor = OpenAtTopLeft(a);
  ASSERT_NE(editor, 0u);
  EXPECT_EQ(display_.Size(editor), "870x1125");
  // Its top, which the screen (1280 x 800) shows whole.
  EXPECT_GT(DistinctColours(display_.Capture(editor, 870, 700)), 16u) << "the editor shows its images";

  {
    PopupHand hand([&](PopupWatcher&, const PopupPlace&) { Hand("key Down Down Down Return"); });
    ASSERT_TRUE(Hand(At(9, 9) + " click 3"));
    loop_.Turn();
    ASSERT_TRUE(hand.Shown()) << "the size menu opened";
    loop_.Turn(2);
  }
  EXPECT_EQ(frame_with_loop_.resizes, std::vector<std::string>{"1160x1500"});
  EXPECT_EQ(display_.Size(editor), "1160x1500");
  EXPECT_EQ(folder.Read(), "EditorScale=200\n");
  EXPECT_EQ(scale->setContentScaleFactor(1.0f), kResultTrue);
  loop_.Turn();
  EXPECT_EQ(display_.Size(editor), "1160x1500") << "the choice outranks the host's scale";
  EXPECT_EQ(frame_with_loop_.resizes.size(), 1u);
  EXPECT_EQ(a.view->removed(), kResultOk);

  Instance& b = NewInstance(&frame_with_loop_);
  ASSERT_EQ(b.view->getSize(&r), kResultOk);
  EXPECT_EQ(r.getWidth(), 1160) << "the user's default";
}

// SAVE starts the desktop's chooser (here a zenity first on the path that waits on a
// pipe, then cancels) and returns: the view hands the chooser's descriptor to the host's
// run loop beside the connection, and takes it out again once the chooser has answered.
TEST_F(X11Editor, TheHostsLoopWatchesARunningChooser)
{
  FakeChooser chooser("read line < \"$DIR/go\"\nexit 1");
  ASSERT_TRUE(chooser.Ok());
  ASSERT_EQ(mkfifo(chooser.Path("go").c_str(), 0600), 0);
  Instance& a = NewInstance(&frame_with_loop_);
  ASSERT_NE(OpenAtTopLeft(a), 0u);
  const size_t served = loop_.Handlers();
  ASSERT_TRUE(ClickOnScreen(115, 474)); // SAVE
  loop_.Turn();
  EXPECT_EQ(loop_.Handlers(), served + 1) << "the chooser's descriptor is watched";
  // The chooser cancels once it reads a line.
  std::ofstream(chooser.Path("go")) << "cancel\n";
  for (int turn = 0; turn < 100 && loop_.Handlers() != served; ++turn)
    loop_.Turn();
  EXPECT_EQ(loop_.Handlers(), served) << "the chooser answered and is no longer watched";
  EXPECT_EQ(a.view->removed(), kResultOk);
}

// A right click on the preset's display opens the drawn text entry over it: enter
// commits the typed name as the current preset's, escape leaves the name as it was.
TEST_F(X11Editor, APresetIsRenamedThroughTheTextEntry)
{
  Instance& a = NewInstance(&frame_with_loop_);
  const xcb_window_t editor = OpenAtTopLeft(a);
  ASSERT_NE(editor, 0u);
  // The keyboard's focus on the editor, as an embedder that hands its keys on gives it
  // (this host's window does not), whichever window had it before.
  ASSERT_TRUE(Hand("windowfocus " + std::to_string(editor)));
  Vst::IUnitInfo* units = nullptr;
  ASSERT_EQ(a.plug.controller->queryInterface(Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
  // The program parameter reads program k as k / the program count.
  Vst::ProgramListInfo list{};
  ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
  const int32 current = int32(
      std::lround(a.plug.controller->getParamNormalized(ParamID(FourCC('p', 'r', 's', 't'))) * list.programCount));
  auto name = [&]() {
    Vst::String128 wide = {};
    units->getProgramName(Vst::ProgramListID(FourCC('p', 'r', 's', 't')), current, wide);
    std::string narrow;
    for (int i = 0; wide[i]; ++i)
      narrow.push_back(char(wide[i]));
    return narrow;
  };
  const struct
  {
    const char* typed;
    const char* closing;
    const char* named; // the preset's name after
  } cases[] = {{"Lead 2", "Return", "Lead 2"}, {"Other", "Escape", "Lead 2"}};
  for (const auto& c : cases)
  {
    ASSERT_TRUE(Hand(At(168, 446) + " click 3"));
    loop_.Turn();
    ASSERT_TRUE(Hand(std::string("type '") + c.typed + "'"));
    ASSERT_TRUE(Hand(std::string("key ") + c.closing));
    loop_.Turn();
    EXPECT_EQ(name(), c.named) << c.typed << " then " << c.closing;
  }
  units->release();
  EXPECT_EQ(a.view->removed(), kResultOk);
}
} // namespace
