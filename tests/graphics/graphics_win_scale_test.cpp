// The window layer drawing at 150 and 200 %: the window is the device size, a paint shows
// the back buffer's device pixels, the controls hear of the pointer in layout pixels, and
// the text entry, the menus and the tooltip find their places at the scale. Messages go to
// a real editor window in a shown host window; without a display every test skips.
#include "tests/SkipPolicy.h"
#include "tests/EditorHostSupport.h"
#include "WinTestSupport.h"

#include "graphics/IControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gfxtest;
using namespace wintest;

namespace
{
constexpr int kWidth = 200, kHeight = 100;

// A control painting its rectangle in one colour.
class Fill : public IControl
{
public:
  Fill(IEffectBase* plug, const IRectangle& rect, const IArgbColor& colour) : IControl(plug, rect), colour_(colour) {}
  bool Draw(IGraphics* graphics) override { return graphics->FillRect(colour_, rect_, nullptr); }

private:
  IArgbColor colour_;
};

// Logs where the pointer's events reach it: "name:event:x,y".
class Where : public EventControl
{
public:
  Where(std::vector<std::string>& log, const char* name, IEffectBase* plug, const IRectangle& rect)
      : EventControl(log, name, plug, rect), log_(log), name_(name)
  {
  }
  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers*) override { Note("down", x, y); }
  void OnMouseUp(int32_t x, int32_t y, const IMouseModifiers*) override { Note("up", x, y); }
  void OnMouseDblClick(int32_t x, int32_t y, const IMouseModifiers*) override { Note("dbl", x, y); }
  void OnMouseWheel(int32_t x, int32_t y, const IMouseModifiers*, int32_t) override { Note("wheel", x, y); }

private:
  void Note(const char* event, int32_t x, int32_t y)
  {
    log_.push_back(name_ + ":" + event + ":" + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string>& log_;
  std::string name_;
};

struct Size
{
  int w, h;
  bool operator==(const Size& o) const { return w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.w << "x" << s.h; }

Size ClientSize(HWND window)
{
  RECT r = {};
  GetClientRect(window, &r);
  return {int(r.right - r.left), int(r.bottom - r.top)};
}

// Where a window lies in another one's client area.
RECT InEditor(HWND window, HWND editor)
{
  RECT r = {};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, editor, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The editor in a host's window, shown where its paints are looked at (closing a shown
// window takes Wine a while, and a hidden one is never painted).
template <bool kShown>
class ScaledIn : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HaveDisplay())
      QX_SKIP_UNLESS_REQUIRED("no display");
    // The plug-in makes them when it attaches its graphics object.
    g.CreateDrawBitmaps();
  }
  bool Open() { return g.OpenWindow(host.window) != nullptr; }

  std::vector<std::string> log;
  // Room for the editor at 200 %.
  HostWindow host{kShown, 640, 480};
  TestPlug plug;
  TestWin g{&plug, kWidth, kHeight};
};
using Scaled = ScaledIn<false>;
using ScaledOnScreen = ScaledIn<true>;

// The device sizes of the 200 x 100 editor and of the 230 x 140 one it is resized to.
const struct ScaleCase
{
  int percent;
  Size device, resized;
} kScaleCases[] = {{150, {300, 150}, {345, 210}}, {200, {400, 200}, {460, 280}}};

TEST_F(Scaled, TheWindowIsTheDeviceSizeWhenItOpensAndWhenTheScaleChanges)
{
  for (const ScaleCase& c : kScaleCases)
  {
    SCOPED_TRACE(c.percent);
    TestWin before(&plug, kWidth, kHeight);
    before.SetDrawScale(c.percent);
    ASSERT_NE(before.OpenWindow(host.window), nullptr);
    EXPECT_EQ(ClientSize(before.Window()), c.device);
    before.CloseWindow();

    // Rescaled while open, the window keeps its place; reopened, the place and the scale.
    TestWin open(&plug, kWidth, kHeight);
    ASSERT_NE(open.OpenWindow(host.window), nullptr);
    SetWindowPos(open.Window(), nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    open.SetDrawScale(c.percent);
    EXPECT_EQ(ClientSize(open.Window()), c.device);
    RECT at = InEditor(open.Window(), host.window);
    EXPECT_EQ(at.left, 7);
    EXPECT_EQ(at.top, 9);
    ASSERT_NE(open.OpenWindow(host.window), nullptr);
    EXPECT_EQ(ClientSize(open.Window()), c.device);
    at = InEditor(open.Window(), host.window);
    EXPECT_EQ(at.left, 7);
    EXPECT_EQ(at.top, 9);
    // A new layout size is the new device size.
    open.Resize(230, 140);
    EXPECT_EQ(ClientSize(open.Window()), c.resized);
    open.SetDrawScale(100);
    EXPECT_EQ(ClientSize(open.Window()), (Size{230, 140}));
    open.CloseWindow();
  }
}

// The colours a capture shows: the background, and a red control with a one-pixel blue one.
const IArgbColor kBackground(255, 20, 30, 40), kRed(255, 250, 0, 0), kBlue(255, 0, 0, 250);
constexpr uint32_t kBackgroundPixel = 0x141E28, kRedPixel = 0xFA0000, kBluePixel = 0x0000FA;

TEST_F(ScaledOnScreen, APaintShowsTheBackBufferAtTheDeviceSize)
{
  g.AttachBackground(new Fill(&plug, IRectangle(0, 0, kWidth, kHeight), kBackground));
  g.AttachControl(new Fill(&plug, IRectangle(10, 10, 40, 40), kRed));
  g.AttachControl(new Fill(&plug, IRectangle(100, 50, 101, 51), kBlue));
  ASSERT_TRUE(Open());
  // Where the device pixels of the red and the blue control are.
  const struct
  {
    int percent;
    RECT red, blue;
  } cases[] = {{100, {10, 10, 40, 40}, {100, 50, 101, 51}},
               {150, {15, 15, 60, 60}, {150, 75, 152, 77}},
               {200, {20, 20, 80, 80}, {200, 100, 202, 102}}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.percent);
    g.SetDrawScale(c.percent);
    qxtest::Pump(60);
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = qxtest::Capture(g.Window(), w, h);
    ASSERT_EQ((Size{w, h}), (Size{kWidth * c.percent / 100, kHeight * c.percent / 100}));
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
      {
        const POINT p = {x, y};
        const uint32_t expected =
            PtInRect(&c.red, p) ? kRedPixel : PtInRect(&c.blue, p) ? kBluePixel : kBackgroundPixel;
        if (shown[size_t(y) * size_t(w) + size_t(x)] != expected && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << shown[size_t(y) * size_t(w) + size_t(x)]
                        << " for " << expected;
      }
    EXPECT_EQ(wrong, 0);
  }
  g.CloseWindow();
}

TEST_F(ScaledOnScreen, APaintOfSomeDevicePixelsDrawsTheControlsCoveringThem)
{
  // At 150 % device pixels 59 and 60 belong to layout pixels 39 and 40.
  g.AttachControl(new EventControl(log, "a", &plug, IRectangle(10, 10, 40, 40)));
  g.AttachControl(new EventControl(log, "b", &plug, IRectangle(40, 40, 60, 60)));
  g.AttachControl(new EventControl(log, "c", &plug, IRectangle(45, 45, 60, 60)));
  g.SetDrawScale(150);
  ASSERT_TRUE(Open());
  UpdateWindow(g.Window());
  log.clear();
  RECT some = {59, 59, 61, 61};
  InvalidateRect(g.Window(), &some, FALSE);
  UpdateWindow(g.Window());
  EXPECT_EQ(log, (std::vector<std::string>{"a:draw", "b:draw"}));
  // The timer's repaint of a dirty control covers the control's device pixels.
  log.clear();
  g.GetControl(2)->SetDirty(false);
  g.Send(WM_TIMER, 2, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"b:draw", "c:draw"}));
  RECT r;
  EXPECT_FALSE(GetUpdateRect(g.Window(), &r, FALSE));
  g.CloseWindow();
}

TEST_F(Scaled, PointerMessagesReachTheControlsInLayoutPixels)
{
  g.AttachControl(new Where(log, "a", &plug, IRectangle(10, 10, 40, 40)));
  g.AttachControl(new Where(log, "b", &plug, IRectangle(60, 10, 90, 40)));
  ASSERT_TRUE(Open());
  // Device pixel (100, 30) is layout pixel (66, 20) at 150 % and (50, 15) at 200 %: over
  // b at one and between the controls at the other.
  const struct
  {
    int percent;
    std::vector<std::string> expected;
  } cases[] = {
      {150,
       {"b:down:66,20", "b:drag:70,24/4,4", "b:up:70,24", "a:dbl:20,20", "a:up:20,20", "b:wheel:86,26"}},
      {200, {"a:dbl:15,15", "a:up:15,15", "b:wheel:65,20"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.percent);
    g.SetDrawScale(c.percent);
    log.clear();
    g.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(100, 30));
    const bool captured = GetCapture() == g.Window();
    g.Send(WM_MOUSEMOVE, MK_LBUTTON, Pos(105, 36));
    g.Send(WM_LBUTTONUP, 0, Pos(105, 36));
    g.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Pos(31, 31));
    g.Send(WM_LBUTTONUP, 0, Pos(31, 31));
    Wheel(g, 130, 40, 120);
    if (!captured)
      QX_SKIP_UNLESS_REQUIRED("mouse capture unavailable");
    EXPECT_EQ(log, c.expected);
  }
  g.CloseWindow();
}

// A knob 30 x 60 at (10, 10): dragged up by its whole height, it turns by a quarter.
TEST_F(Scaled, ADragTurnsAKnobByTheSameValueAsTheSameDragInLayoutPixelsAt1x)
{
  IBitmapStrip strip;
  strip.width = 30;
  strip.height = 60;
  const struct
  {
    int percent;
    int x, y, step; // the press and each step up, in device pixels
  } cases[] = {{100, 25, 60, 10}, {150, 38, 90, 15}, {200, 50, 120, 20}};
  std::vector<double> values;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.percent);
    TestWin w(&plug, kWidth, kHeight);
    auto* knob = new IKnobMultiControl(&plug, 10, 10, -1, strip);
    w.AttachControl(knob);
    w.SetDrawScale(c.percent);
    ASSERT_NE(w.OpenWindow(host.window), nullptr);
    knob->SetValue(0.2);
    w.Send(WM_LBUTTONDOWN, MK_LBUTTON, Pos(c.x, c.y));
    for (int k = 1; k <= 4; ++k)
      w.Send(WM_MOUSEMOVE, MK_LBUTTON, Pos(c.x, c.y - k * c.step));
    const bool captured = GetCapture() == w.Window();
    w.Send(WM_LBUTTONUP, 0, Pos(c.x, c.y - 4 * c.step));
    if (!captured)
      QX_SKIP_UNLESS_REQUIRED("mouse capture unavailable");
    values.push_back(knob->GetValue());
    w.CloseWindow();
  }
  ASSERT_EQ(values.size(), 3u);
  EXPECT_NEAR(values[0], 0.2 + 40.0 / 60.0 / 4.0, 1e-12);
  EXPECT_DOUBLE_EQ(values[1], values[0]);
  EXPECT_DOUBLE_EQ(values[2], values[0]);
}

TEST_F(Scaled, TheTooltipFollowsTheControlUnderTheDevicePixel)
{
  auto* knob = new EventControl(log, "knob", &plug, IRectangle(10, 10, 40, 40));
  knob->SetTooltip("Drive");
  g.AttachControl(knob);
  g.HandleMouseOver(true);
  g.EnableTooltips(true);
  g.SetDrawScale(200);
  ASSERT_TRUE(Open());
  ASSERT_NE(g.GetTooltipWindow(), nullptr);
  // Device (70, 70) is layout (35, 35), on the knob (at 1x it would be off it).
  g.Send(WM_MOUSEMOVE, 0, Pos(70, 70));
  EXPECT_EQ(g.TooltipIndex(), 0);
  g.Send(WM_MOUSEHOVER, 0, Pos(70, 70));
  EXPECT_TRUE(g.TooltipShown());
  EXPECT_EQ(TipText(g), "Drive");
  // Device (90, 90) is layout (45, 45): off it.
  g.Send(WM_MOUSEMOVE, 0, Pos(90, 90));
  EXPECT_EQ(g.TooltipIndex(), -1);
  EXPECT_FALSE(g.TooltipShown());
  g.CloseWindow();
}

TEST_F(ScaledOnScreen, TheTextEntryCoversTheControlsDevicePixelsInAFontOfTheScaledSize)
{
  auto* control = new EventControl(log, "name", &plug, IRectangle(20, 10, 120, 30));
  control->SetTextEntryLength(60);
  g.AttachControl(control);
  ASSERT_TRUE(Open());
  ITextStyle style;
  style.size = 12;
  // The box covers layout columns 20..120 and rows 10..30, both ends included.
  const struct
  {
    int percent;
    RECT box;
    int fontHeight;
  } cases[] = {{100, {20, 10, 121, 31}, 12}, {150, {30, 15, 182, 47}, 18}, {200, {40, 20, 242, 62}, 24}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.percent);
    g.SetDrawScale(c.percent);
    g.CreateTextEntry(control, style, control->GetRect(), "Init", nullptr);
    HWND entry = static_cast<HWND>(g.GetEntryWindow());
    ASSERT_NE(entry, nullptr);
    const RECT at = InEditor(entry, g.Window());
    EXPECT_EQ(at.left, c.box.left);
    EXPECT_EQ(at.top, c.box.top);
    EXPECT_EQ(at.right, c.box.right);
    EXPECT_EQ(at.bottom, c.box.bottom);
    LOGFONTA font = {};
    ASSERT_TRUE(GetObjectA(reinterpret_cast<HFONT>(SendMessageA(entry, WM_GETFONT, 0, 0)), sizeof(font), &font));
    EXPECT_EQ(font.lfHeight, c.fontHeight);
    // Another scale takes the box away without handing its text on, and repaints.
    log.clear();
    g.SetDrawScale(c.percent == 200 ? 150 : 200);
    EXPECT_EQ(g.GetEntryWindow(), nullptr);
    EXPECT_FALSE(IsWindow(entry));
    EXPECT_EQ(log, (std::vector<std::string>{"name:draw"}));
  }
  g.CloseWindow();
}

TEST_F(Scaled, AMenuOpensUnderTheRectanglesDevicePixels)
{
  ASSERT_TRUE(Open());
  IMenu menu;
  menu.AddEntry(new IMenuEntry("Linear"));
  menu.AddEntry(new IMenuEntry("Soft"));
  const struct
  {
    int percent;
    POINT corner; // the menu's, in the editor's client area
  } cases[] = {{100, {10, 40}}, {150, {15, 60}}, {200, {20, 80}}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.percent);
    g.SetDrawScale(c.percent);
    RECT shown = {-1, -1, -1, -1};
    {
      InsideModal inside([&] {
        if (HWND m = ThreadWindowOfClass("#32768"))
        {
          shown = InEditor(m, g.Window());
          EndMenu();
        }
      });
      g.PopupMenu(&menu, IRectangle(10, 10, 40, 40), nullptr);
    }
    EXPECT_EQ(shown.left, c.corner.x);
    EXPECT_EQ(shown.top, c.corner.y);
  }
  g.CloseWindow();
}

TEST_F(Scaled, TheWindowTellsThePlugInOfADpiChange)
{
  auto* control = new EventControl(log, "name", &plug, IRectangle(20, 10, 120, 30));
  g.AttachControl(control);
  ASSERT_TRUE(Open());
  const UINT kDpiChanged = 0x02E0, kDpiChangedAfterParent = 0x02E3;
  g.Send(kDpiChangedAfterParent, 0, 0);
  g.Send(kDpiChanged, MAKEWPARAM(144, 144), 0);
  EXPECT_EQ(plug.screenScaleChanges, 2);
  // An open text entry keeps none of it from the plug-in.
  g.CreateTextEntry(control, ITextStyle(), control->GetRect(), "Init", nullptr);
  ASSERT_NE(g.GetEntryWindow(), nullptr);
  g.Send(kDpiChangedAfterParent, 0, 0);
  EXPECT_EQ(plug.screenScaleChanges, 3);
  g.CloseWindow();
}
} // namespace
