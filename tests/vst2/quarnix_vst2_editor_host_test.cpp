// The 32-bit VST 2 module's editor as a host shows it, under Wine with a display: the
// editor opens in a window of the host's own, idles, a knob turned with the mouse reaches
// the host as an automated edit, a key the editor does not use goes on to the host's
// window, and the editor closes and opens again; in a container exactly the size the
// editor reports, the editor's window fills it to its last row and column.
#include "Vst2ModuleEditor.h"
#include "tests/EditorHostSupport.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace qxtest;

namespace
{
constexpr int kVolumeKnobX = 85, kVolumeKnobY = 573; // the input volume knob

class QuarnixVst2Editor : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HaveDisplay())
      QX_SKIP_UNLESS_REQUIRED("no display");
    ASSERT_NE(m.effect, nullptr) << QX_MODULE_PATH;
    ASSERT_EQ(Dispatch(m.effect, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
  }
  LoadedModule m;
  ERect* rect = nullptr;
};

TEST_F(QuarnixVst2Editor, OpensTurnsAKnobPassesKeysAndReopens)
{
  AEffect* e = m.effect;
  EXPECT_NE(e->flags & effFlagsHasEditor, 0);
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
}

// A host's container for the editor: a window with a frame whose client area is made
// exactly the size the editor reports, filled with a colour of the host's own. It is a
// top-level window, or (as a Linux host's Wine side makes it) a bordered child window
// placed in a window of the host's.
class Container
{
public:
  static constexpr COLORREF kHostColour = RGB(255, 0, 255);

  Container(int width, int height, DWORD style, HWND parent)
  {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = brush_;
    wc.lpszClassName = "QxTestContainer";
    RegisterClassA(&wc);
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, style, FALSE);
    window = CreateWindowExA(0, "QxTestContainer", "container", style | WS_VISIBLE, parent ? 0 : 30, parent ? 0 : 30,
                             frame.right - frame.left, frame.bottom - frame.top, parent, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  }
  ~Container()
  {
    if (window)
      DestroyWindow(window);
    UnregisterClassA("QxTestContainer", GetModuleHandleA(nullptr));
    DeleteObject(brush_);
  }
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  HWND window = nullptr;

private:
  HBRUSH brush_ = CreateSolidBrush(kHostColour);
};

TEST_F(QuarnixVst2Editor, FillsAContainerOfTheReportedSizeToItsLastRowAndColumn)
{
  AEffect* e = m.effect;
  // Right and bottom are exclusive edges: the editor is 580 x 750 pixels.
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->right, 580);
  EXPECT_EQ(rect->bottom, 750);
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  EditorHostWindow outer;
  const struct
  {
    const char* name;
    DWORD style;
    HWND parent;
  } hosts[] = {
      {"framed top-level window", WS_OVERLAPPEDWINDOW, nullptr},
      {"bordered child window", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_SYSMENU, outer.Get()},
  };
  for (const auto& h : hosts)
  {
    SCOPED_TRACE(h.name);
    Container container(width, height, h.style, h.parent);
    ASSERT_NE(container.window, nullptr);
    RECT client = {};
    GetClientRect(container.window, &client);
    ASSERT_EQ(client.right, width);
    ASSERT_EQ(client.bottom, height);
    ASSERT_EQ(Dispatch(e, effEditOpen, 0, 0, container.window), 1);
    HWND editor = FindWindowExA(container.window, nullptr, "IEffectWndClass", nullptr);
    ASSERT_NE(editor, nullptr);
    for (int k = 0; k < 4; ++k)
    {
      Dispatch(e, effEditIdle);
      Pump(40);
    }
    // The editor's window is a borderless child at the container's origin whose client
    // area is the reported size.
    RECT own = {}, placed = {};
    GetClientRect(editor, &own);
    GetWindowRect(editor, &placed);
    EXPECT_EQ(own.right - own.left, width);
    EXPECT_EQ(own.bottom - own.top, height);
    EXPECT_EQ(placed.right - placed.left, width);
    EXPECT_EQ(placed.bottom - placed.top, height);
    POINT origin = {0, 0};
    ClientToScreen(container.window, &origin);
    EXPECT_EQ(placed.left, origin.x);
    EXPECT_EQ(placed.top, origin.y);

    // What the container shows is the editor's own picture, its last row and column
    // included: none of the host's colour shows through.
    int cw = 0, ch = 0, ew = 0, eh = 0;
    const std::vector<uint32_t> shown = Capture(container.window, cw, ch);
    const std::vector<uint32_t> painted = Capture(editor, ew, eh);
    ASSERT_EQ(cw, width);
    ASSERT_EQ(ch, height);
    ASSERT_EQ(ew, width);
    ASSERT_EQ(eh, height);
    const uint32_t host = 0xFF00FFu;
    size_t hostPixels = 0, differing = 0;
    for (size_t i = 0; i < shown.size(); ++i)
    {
      hostPixels += shown[i] == host;
      differing += shown[i] != painted[i];
    }
    EXPECT_EQ(hostPixels, 0u);
    EXPECT_EQ(differing, 0u);
    // The plug-in tab's last row is the panel's frame colour from end to end; its last
    // column runs through the background's shading, not one flat colour.
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(shown[static_cast<size_t>(height - 1) * width + x], 0x32363Eu) << "x " << x;
    std::vector<uint32_t> lastColumn;
    for (int y = 0; y < height; ++y)
      lastColumn.push_back(shown[static_cast<size_t>(y) * width + width - 1]);
    EXPECT_GT(DistinctColours(lastColumn), 16u);
    EXPECT_EQ(Dispatch(e, effEditClose), 1);
  }
}
} // namespace
