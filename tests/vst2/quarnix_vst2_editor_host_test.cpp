// The 32-bit VST 2 module's editor as a host shows it, under Wine with a display: the
// editor opens in a window of the host's own, idles, a knob turned with the mouse reaches
// the host as an automated edit, a key the editor does not use goes on to the host's
// window, and the editor closes and opens again.
#include "Vst2Scenario.h"
#include "ModuleHostSupport.h"
#include "tests/EditorHostSupport.h"

#include <windows.h>

#include <string>

using namespace qxtest;

namespace
{
constexpr int kVolumeKnobX = 85, kVolumeKnobY = 573; // the input volume knob

TEST(QuarnixVst2Editor, OpensTurnsAKnobPassesKeysAndReopens)
{
  if (!HaveDisplay())
    QX_SKIP_UNLESS_REQUIRED("no display");
  HMODULE module = LoadLibraryW(Wide(QX_MODULE_PATH).c_str());
  ASSERT_NE(module, nullptr) << QX_MODULE_PATH;
  auto pluginMain = reinterpret_cast<PluginMainProc>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
  ASSERT_NE(pluginMain, nullptr);
  Host() = RecordingHost{};
  AEffect* e = pluginMain(&HostCallback);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->flags & effFlagsHasEditor, 0);
  Dispatch(e, effOpen);
  ERect* rect = nullptr;
  ASSERT_EQ(Dispatch(e, effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 580);
  EXPECT_EQ(rect->bottom - rect->top, 750);

  EditorHostWindow window;
  for (int round = 0; round < 2; ++round)
  {
    ASSERT_EQ(Dispatch(e, effEditOpen, 0, 0, window.Get()), 1) << round;
    HWND editor = window.Editor();
    ASSERT_NE(editor, nullptr) << round;
    for (int k = 0; k < 4; ++k)
    {
      Dispatch(e, effEditIdle);
      Pump(40);
    }
    int w = 0, h = 0;
    EXPECT_GT(DistinctColours(Capture(editor, w, h)), 16u) << "the editor shows its images";

    Host().calls.clear();
    Drag(editor, kVolumeKnobX, kVolumeKnobY, -40);
    EXPECT_EQ(Host().Count(audioMasterBeginEdit), 1) << round;
    EXPECT_GT(Host().Count(audioMasterAutomate), 0) << round;
    EXPECT_EQ(Host().Count(audioMasterEndEdit), 1) << round;
    for (const HostCall& c : Host().calls)
    {
      if (c.opcode == audioMasterAutomate || c.opcode == audioMasterBeginEdit || c.opcode == audioMasterEndEdit)
      {
        EXPECT_EQ(c.index, 0) << "only the input volume moved";
      }
    }

    HostKeys().clear();
    PostMessageA(editor, WM_KEYDOWN, VK_F5, 0);
    Pump(60);
    EXPECT_EQ(HostKeys(), std::vector<std::string>{"down:" + std::to_string(VK_F5)}) << round;

    EXPECT_EQ(Dispatch(e, effEditClose), 1);
    Pump(60);
    EXPECT_EQ(window.Editor(), nullptr) << round;
  }
  Dispatch(e, effClose);
  EXPECT_TRUE(FreeLibrary(module));
}
} // namespace
