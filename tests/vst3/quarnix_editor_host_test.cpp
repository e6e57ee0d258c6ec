// The VST 3 module's editor as a host shows it, under Wine with a display: the view opens
// in a window of the host's own, a knob turned with the mouse reaches the host as an edit,
// a key the editor does not use goes on to the host's window, and the view closes and opens
// again. With QX_SCREENSHOT_DIR set, each tab is also written there as a PNG, with a signal
// running through the plug-in; QX_SCREENSHOT_SCALE (150 or 200) asks the view for that
// content scale first.
#include "QuarnixScenario.h"
#include "ModuleHostSupport.h"
#include "tests/EditorHostSupport.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <windows.h>

#include <algorithm>
#include <string>

using namespace qxtest;

namespace
{
// Where the frame puts things: the input volume knob, and the three tab buttons.
constexpr int kVolumeKnobX = 85, kVolumeKnobY = 573;
constexpr int kTabY = 717; // the buttons are 25 pixels high from 705
constexpr int kTabX[] = {210, 290, 370}; // plug-in, scope, about
const char* const kTabNames[] = {"plugin", "scope", "about"};

// A layout position on the editor's window at a scale.
int AtScale(int layout, int percent) { return (layout * percent + 50) / 100; }

bool Contains(const std::vector<std::string>& log, const std::string& prefix)
{
  return std::any_of(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
}

class EditorHost : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HaveDisplay())
      QX_SKIP_UNLESS_REQUIRED("no display");
    module_ = LoadLibraryW(Wide(QX_MODULE_PATH).c_str());
    ASSERT_NE(module_, nullptr) << QX_MODULE_PATH;
    auto getFactory = Entry<GetFactoryProc>(module_, "GetPluginFactory");
    ASSERT_NE(getFactory, nullptr);
    factory_ = getFactory();
    ASSERT_NE(factory_, nullptr);
    plug_ = CreateScenarioInstance(factory_, &host_, kSample32);
    ASSERT_NE(plug_.controller, nullptr);
    ASSERT_EQ(plug_.controller->setComponentHandler(&handler_), kResultTrue);
  }
  void TearDown() override
  {
    if (plug_.controller)
      plug_.controller->setComponentHandler(nullptr);
    ReleaseScenarioInstance(plug_);
    if (factory_)
      factory_->release();
    if (module_)
      FreeLibrary(module_);
  }

  // Blocks of the test signal, so that meters and the scope have something to show.
  void RunAudio(int blocks)
  {
    for (int k = 0; k < blocks; ++k, frame_ += kScenarioBlock)
      ScenarioBlock<float>(plug_, frame_, nullptr, nullptr);
  }

  HMODULE module_ = nullptr;
  IPluginFactory* factory_ = nullptr;
  NamedHost host_{u"Quarnix Editor Host"};
  RecordingHandler handler_;
  ScenarioInstance plug_;
  int frame_ = 0;
};

TEST_F(EditorHost, OpensTurnsAKnobPassesKeysAndReopens)
{
  IPlugView* view = plug_.controller->createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 580);
  EXPECT_EQ(size.getHeight(), 750);

  EditorHostWindow window;
  ASSERT_NE(window.Get(), nullptr);
  for (int round = 0; round < 2; ++round)
  {
    ASSERT_EQ(view->attached(window.Get(), kPlatformTypeHWND), kResultOk) << round;
    HWND editor = window.Editor();
    ASSERT_NE(editor, nullptr) << round;
    Pump(150);
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = Capture(editor, w, h);
    EXPECT_EQ(w, 580);
    EXPECT_EQ(h, 750);
    EXPECT_GT(DistinctColours(shown), 16u) << "the editor shows its images";

    handler_.log.clear();
    Drag(editor, kVolumeKnobX, kVolumeKnobY, -40);
    EXPECT_TRUE(Contains(handler_.log, "begin 0")) << round;
    EXPECT_TRUE(Contains(handler_.log, "perform 0 ")) << round;
    EXPECT_TRUE(Contains(handler_.log, "end 0")) << round;

    HostKeys().clear();
    PostMessageA(editor, WM_KEYDOWN, VK_F5, 0);
    Pump(60);
    EXPECT_EQ(HostKeys(), std::vector<std::string>{"down:" + std::to_string(VK_F5)}) << round;

    EXPECT_EQ(view->removed(), kResultOk);
    Pump(60);
    EXPECT_EQ(window.Editor(), nullptr) << round;
  }
  EXPECT_EQ(view->release(), 0u);
}

TEST_F(EditorHost, EachTabShowsWithASignalRunning)
{
  const int percent = ScreenshotScale();
  ASSERT_NE(percent, 0) << "QX_SCREENSHOT_SCALE is 100, 150 or 200";
  IPlugView* view = plug_.controller->createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  if (percent != 100)
  {
    // The scale goes to the view before it is attached, as a host passes its own.
    IPlugViewContentScaleSupport* scaling = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)) != kResultOk ||
        !scaling)
    {
      view->release();
      FAIL() << "the view offers no IPlugViewContentScaleSupport: the tabs cannot be shown at " << percent << " %";
    }
    EXPECT_EQ(scaling->setContentScaleFactor(float(percent) / 100.0f), kResultOk);
    scaling->release();
  }
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), AtScale(580, percent));
  EXPECT_EQ(size.getHeight(), AtScale(750, percent));
  EditorHostWindow window(size.getWidth(), size.getHeight());
  ASSERT_EQ(view->attached(window.Get(), kPlatformTypeHWND), kResultOk);
  HWND editor = window.Editor();
  ASSERT_NE(editor, nullptr);
  const std::string folder = ScreenshotFolder();
  std::vector<std::vector<uint32_t>> tabs;
  for (int tab = 0; tab < 3; ++tab)
  {
    Click(editor, AtScale(kTabX[tab], percent), AtScale(kTabY, percent));
    for (int k = 0; k < 12; ++k)
    {
      RunAudio(8);
      Pump(45); // a timer tick of the editor between bursts of audio
    }
    int w = 0, h = 0;
    tabs.push_back(Capture(editor, w, h));
    EXPECT_EQ(w, size.getWidth()) << kTabNames[tab];
    EXPECT_EQ(h, size.getHeight()) << kTabNames[tab];
    EXPECT_GT(DistinctColours(tabs.back()), 8u) << kTabNames[tab];
    if (!folder.empty())
    {
      const std::string path = folder + "\\" + ScreenshotName(kTabNames[tab], percent);
      EXPECT_TRUE(WritePng(path.c_str(), tabs.back(), w, h)) << path;
    }
  }
  EXPECT_NE(tabs[0], tabs[1]) << "the scope tab differs from the plug-in tab";
  EXPECT_NE(tabs[1], tabs[2]) << "the about tab differs from the scope tab";
  Click(editor, AtScale(kTabX[0], percent), AtScale(kTabY, percent));
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(view->release(), 0u);
}
} // namespace
