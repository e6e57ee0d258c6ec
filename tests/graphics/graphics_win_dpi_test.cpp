// The screen's scale as the window layer reads it, and the editor window's DPI awareness.
// tools/wine-logpixels.sh runs this program at LogPixels 96, 144 and 192 in a Wine prefix
// of its own, telling it the DPI in QX_SCREEN_DPI; run by itself it expects the 96 of a
// prefix nobody changed. Without a display every test skips.
#include "tests/SkipPolicy.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace gfxtest;
using namespace wintest;

namespace
{
// The awareness calls, looked up as the window layer looks them up (the build's Windows
// version has no declarations of them).
struct Awareness
{
  using SetProc = HANDLE(WINAPI*)(HANDLE);
  using GetProc = HANDLE(WINAPI*)();
  using OfWindowProc = HANDLE(WINAPI*)(HWND);
  using KindProc = int(WINAPI*)(HANDLE);

  Awareness()
  {
    HMODULE user = GetModuleHandleA("user32.dll");
    set = reinterpret_cast<SetProc>(reinterpret_cast<void*>(GetProcAddress(user, "SetThreadDpiAwarenessContext")));
    get = reinterpret_cast<GetProc>(reinterpret_cast<void*>(GetProcAddress(user, "GetThreadDpiAwarenessContext")));
    ofWindow =
        reinterpret_cast<OfWindowProc>(reinterpret_cast<void*>(GetProcAddress(user, "GetWindowDpiAwarenessContext")));
    kind = reinterpret_cast<KindProc>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext")));
  }
  bool Present() const { return set && get && ofWindow && kind; }

  SetProc set = nullptr;
  GetProc get = nullptr;
  OfWindowProc ofWindow = nullptr;
  KindProc kind = nullptr;
};

const HANDLE kUnaware = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-3));
// GetAwarenessFromDpiAwarenessContext's answers.
constexpr int kUnawareKind = 0, kPerMonitorKind = 2;

int ScreenDpi()
{
  const char* dpi = std::getenv("QX_SCREEN_DPI");
  return dpi && *dpi ? std::atoi(dpi) : 96;
}

class ScreenScale : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HaveDisplay())
      QX_SKIP_UNLESS_REQUIRED("no display");
    if (!calls.Present())
      QX_SKIP_UNLESS_REQUIRED("the system has no DPI awareness");
    g.CreateDrawBitmaps();
  }

  // The editor window's client size, read in the window's own awareness.
  SIZE OwnClientSize(HWND window)
  {
    const HANDLE before = calls.set(calls.ofWindow(window));
    RECT r = {};
    GetClientRect(window, &r);
    calls.set(before);
    return {r.right - r.left, r.bottom - r.top};
  }

  Awareness calls;
  TestPlug plug;
  TestWin g{&plug, 200, 100};
};

TEST_F(ScreenScale, IsTheScreensDpiAsAPercentageBeforeAndAfterTheWindowOpens)
{
  const int expected = ScreenDpi() * 100 / 96;
  // No window and no host's window yet: the primary monitor.
  EXPECT_EQ(g.ScreenScalePercent(), expected);
  // A host aware of each monitor's DPI, as the editor's window is.
  const HANDLE before = calls.set(kPerMonitorAware);
  HostWindow host(false, 640, 480);
  calls.set(before);
  ASSERT_NE(host.window, nullptr);
  EXPECT_EQ(g.ScreenScalePercent(), expected);
  g.SetDrawScale(expected);
  ASSERT_NE(g.OpenWindow(host.window), nullptr);
  EXPECT_EQ(calls.kind(calls.ofWindow(g.Window())), kPerMonitorKind);
  EXPECT_EQ(g.ScreenScalePercent(), expected);
  const SIZE size = OwnClientSize(g.Window());
  EXPECT_EQ(size.cx, g.DeviceWidth());
  EXPECT_EQ(size.cy, g.DeviceHeight());
  g.CloseWindow();
  // Closed, it is the host's window's again.
  EXPECT_EQ(g.ScreenScalePercent(), expected);
}

// A host whose thread and window know nothing of DPI: the system scales their windows,
// the editor's among them, itself.
TEST_F(ScreenScale, AnUnawareHostGetsTheEditorAt1xInItsOwnPixelsAndKeepsItsAwareness)
{
  const HANDLE before = calls.set(kUnaware);
  {
    HostWindow host(false, 640, 480);
    ASSERT_NE(host.window, nullptr);
    // At a scale the host's content scale asked for, say: the window is the device size
    // in its own pixels, however the system read the size it was made with.
    g.SetDrawScale(150);
    ASSERT_NE(g.OpenWindow(host.window), nullptr);
    EXPECT_EQ(calls.kind(calls.get()), kUnawareKind) << "the host's thread keeps its awareness";
    EXPECT_EQ(g.ScreenScalePercent(), 100);
    const SIZE size = OwnClientSize(g.Window());
    EXPECT_EQ(size.cx, 300);
    EXPECT_EQ(size.cy, 150);
    g.SetDrawScale(200);
    const SIZE larger = OwnClientSize(g.Window());
    EXPECT_EQ(larger.cx, 400);
    EXPECT_EQ(larger.cy, 200);
    EXPECT_EQ(calls.kind(calls.get()), kUnawareKind);
    g.CloseWindow();
    EXPECT_EQ(g.ScreenScalePercent(), 100);
  }
  calls.set(before);
}
} // namespace
