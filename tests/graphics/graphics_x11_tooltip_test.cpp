// The X11 layer's tooltip on a display (tools/with-x11-display.sh gives one; without one
// every case skips): the pointer moves for real (xdotool), the layer's clock is the
// test's, so a rest lasts exactly as long as the test says, and every step checks what
// the server shows: the tip's window is mapped only while a tip with text shows.
#include "graphics/x11/IGraphicsX11.h"

#include "GraphicsTestSupport.h"
#include "TooltipWalks.h"
#include "tests/SkipPolicy.h"
#include "tests/X11Display.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>
#include <vector>

using namespace gfxtest;
using namespace qxtest;
using namespace tipwalk;

namespace
{
TEST(X11TooltipPlace, BelowThePointerAndOnTheScreen)
{
  const struct
  {
    int32_t x, y, w, h;
    IRectangle at;
  } cases[] = {
      {100, 100, 60, 20, IRectangle(100, 120, 160, 140)}, // below the pointer
      {1250, 100, 60, 20, IRectangle(1220, 120, 1280, 140)}, // pulled in from the right edge
      {100, 770, 60, 20, IRectangle(100, 748, 160, 768)}, // above where there is no room below
      {-5, 100, 60, 20, IRectangle(0, 120, 60, 140)},
      {10, 10, 2000, 20, IRectangle(0, 30, 2000, 50)}, // wider than the screen: its start shows
  };
  for (const auto& c : cases)
  {
    const IRectangle at = IGraphicsX11::PlaceTooltip(c.x, c.y, c.w, c.h, 1280, 800);
    EXPECT_EQ(at.left, c.at.left) << c.x << "," << c.y;
    EXPECT_EQ(at.top, c.at.top) << c.x << "," << c.y;
    EXPECT_EQ(at.W(), c.w);
    EXPECT_EQ(at.H(), c.h);
  }
}

// The layer with the test's clock.
class ClockedX11 : public IGraphicsX11
{
public:
  using IGraphicsX11::IGraphicsX11;
  int64_t now = 1000000;

protected:
  int64_t NowMs() override { return now; }
};

// Opens a menu when pressed.
class MenuControl : public LogControl
{
public:
  MenuControl(std::vector<std::string>& log, IEffectBase* plug, const IRectangle& rect, IGraphics& gui)
      : LogControl(log, "menu", plug, rect), gui_(gui)
  {
  }
  void OnMouseDown(int32_t, int32_t, const IMouseModifiers*) override { gui_.PopupMenu(nullptr, GetRect(), nullptr); }

private:
  IGraphics& gui_;
};

// The walks' controls (TooltipWalks.h) over a background control, in an editor of 200 x
// 100 at the top left of a host window that reaches beyond it.
struct Rig
{
  // The editor at a drawing scale (percent): its window has the device size.
  explicit Rig(int32_t percent = 100)
  {
    if (!display.Ok())
      return;
    // The pointer starts outside the editor, so that its first move is one.
    Hand("mousemove 300 300");
    g.SetDrawScale(percent);
    g.CreateDrawBitmaps();
    g.AttachBackground(new LogControl(log, "back", &plug, IRectangle(0, 0, 200, 100)));
    // Drive's press opens a menu.
    AttachWalkControls(g, [this](const char* name, const IRectangle& rect) -> IControl* {
      if (std::string(name) == "drive")
        return new MenuControl(log, &plug, rect, g);
      return new LogControl(log, name, &plug, rect);
    });
    g.HandleMouseOver(true);
    g.EnableTooltips(true);
    parent = display.MakeParent(0, 0, 400, 400);
    if (!g.OpenWindow(reinterpret_cast<void*>(uintptr_t(parent))))
      return;
    editor = uint32_t(reinterpret_cast<uintptr_t>(g.GetWindow()));
    display.Embed(editor, parent);
    g.ServeEvents();
  }
  ~Rig()
  {
    g.CloseWindow();
    if (parent)
      display.Destroy(parent);
  }

  // Serves the editor's events until done, or for a while at most (the server hands the
  // events of xdotool's input out a moment after xdotool returns).
  bool ServeUntil(const std::function<bool()>& done)
  {
    for (int i = 0; i < 400; ++i)
    {
      g.ServeEvents();
      if (done())
        return true;
      usleep(5000);
    }
    return false;
  }

  // A move to the layout pixel (x, y): to its first device pixel on the screen.
  void Move(int x, int y)
  {
    const DrawScale& scale = g.GetScale();
    ASSERT_TRUE(Hand("mousemove " + std::to_string(scale.ToDevice(x)) + " " + std::to_string(scale.ToDevice(y))));
    ASSERT_TRUE(ServeUntil([&] { return g.LastMouseX() == x && g.LastMouseY() == y; })) << x << "," << y;
    Check();
  }
  void Leave()
  {
    ASSERT_TRUE(Hand("mousemove 300 300"));
    ASSERT_TRUE(ServeUntil([&] { return g.GetMouseOver() < 0; }));
    Check();
  }
  // The pointer rests where it is: just short of the delay nothing new shows; at the
  // delay the tip shows, if one is to. Answers the tip's text, "" when none shows.
  std::string Rest()
  {
    const bool before = g.TooltipShown();
    g.now += kTooltipRestMs - 1;
    g.ServeTimer();
    Check();
    if (!before && g.TooltipShown())
      ADD_FAILURE() << "shown before its time";
    g.now += 1;
    g.ServeTimer();
    Check();
    return g.TooltipShown() ? g.TooltipText() : "";
  }

  // What the server shows agrees with the layer, and a shown tip has text.
  void Check()
  {
    display.Sync();
    const bool mapped = g.TooltipWindow() && display.Mapped(g.TooltipWindow());
    EXPECT_EQ(mapped, g.TooltipShown());
    if (mapped && std::string(g.TooltipText()).empty())
      emptyTipSeen = true;
  }

  void Walk(const std::vector<Step>& steps)
  {
    for (const Step& s : steps)
    {
      if (s.kind == Step::kMove)
        Move(s.x, s.y);
      else if (s.kind == Step::kLeave)
        Leave();
      else
        EXPECT_EQ(Rest(), s.tip) << "step " << (&s - steps.data());
    }
  }

  HostDisplay display;
  std::vector<std::string> log;
  TestPlug plug;
  ClockedX11 g{&plug, 200, 100, 25};
  xcb_window_t parent = 0;
  xcb_window_t editor = 0;
  bool emptyTipSeen = false;
};

class X11Tooltip : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!std::getenv("DISPLAY") || !HostDisplay().Ok())
      QX_SKIP_UNLESS_REQUIRED("no X display (the test runs under tools/with-x11-display.sh)");
  }
};

// Each walk in a fresh editor: what shows after each rest, and never an empty tip.
void TakeEach(const std::vector<PointerWalk>& walks)
{
  for (const auto& w : walks)
  {
    SCOPED_TRACE(w.what);
    Rig r;
    ASSERT_NE(r.editor, 0u);
    r.Walk(w.steps);
    EXPECT_FALSE(r.emptyTipSeen);
  }
}

// The tip's window on the screen: where it lies and its size; false when it is not there.
bool TipGeometry(xcb_window_t tip, IRectangle& at)
{
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, tip), nullptr);
  if (geometry)
    at = IRectangle(geometry->x, geometry->y, geometry->x + geometry->width, geometry->y + geometry->height);
  std::free(geometry);
  xcb_disconnect(c);
  return geometry != nullptr;
}

// Opens the editor's window and shows Drive's tip.
bool DriveTipShows(Rig& r)
{
  if (!r.editor)
    return false;
  r.Move(20, 20);
  return r.Rest() == "Drive";
}

TEST_F(X11Tooltip, RestingOnAControlShowsItsTipHoweverThePointerArrived) { TakeEach(WalksToATip()); }

TEST_F(X11Tooltip, NoTipShowsWhereThereIsNoText) { TakeEach(WalksToNoTip()); }

// The tip's window: the screen's own, unmanaged, below the pointer, sized to its text with
// the editor's look (a grey edge round a dark box).
TEST_F(X11Tooltip, TheTipIsAnUnmanagedBoxBelowThePointer)
{
  Rig r;
  ASSERT_TRUE(DriveTipShows(r));
  const xcb_window_t tip = r.g.TooltipWindow();
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, tip), nullptr);
  auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, tip), nullptr);
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, tip), nullptr);
  ASSERT_TRUE(attributes && geometry && tree);
  EXPECT_TRUE(attributes->override_redirect);
  EXPECT_EQ(tree->parent, tree->root);
  EXPECT_EQ(geometry->x, 20);
  EXPECT_EQ(geometry->y, 40);
  // As wide as the text measures, with room round it; a line high at least.
  ITextStyle style("Arial", 13, IArgbColor(255, 255, 255, 255), ITextStyle::kAlignLeft,
                   ITextStyle::kQualityNonAntialiased);
  IRectangle text(0, 0, 0, 0);
  r.g.MeasureText(&style, "Drive", &text);
  EXPECT_EQ(geometry->width, text.W() + 8);
  EXPECT_EQ(geometry->height, std::max(text.H(), 13) + 8);
  const std::vector<uint32_t> shown = r.display.Capture(tip, geometry->width, geometry->height);
  ASSERT_EQ(shown.size(), size_t(geometry->width) * geometry->height);
  EXPECT_EQ(shown.front(), 0x7D7D7Du);
  EXPECT_EQ(shown.back(), 0x7D7D7Du);
  EXPECT_EQ(shown[size_t(geometry->width) + 1], 0x202020u);
  std::free(attributes);
  std::free(geometry);
  std::free(tree);
  xcb_disconnect(c);
}

// The pointer goes through the tip: moving onto it inside the tip's control is a move over
// the control, and the tip stays.
TEST_F(X11Tooltip, ThePointerGoesThroughTheTip)
{
  Rig r;
  ASSERT_NE(r.editor, 0u);
  r.Move(15, 15);
  ASSERT_EQ(r.Rest(), "Drive");
  r.Move(20, 38);
  EXPECT_TRUE(r.g.TooltipShown());
  EXPECT_EQ(r.g.GetMouseOver(), 1) << "over Drive";
  r.Walk({Rest("Drive"), Move(22, 20), Rest("Drive")});
}

// A tip that has shown its time hides; a move inside the control brings it back after the
// tooltip's initial delay alone, as on Windows.
TEST_F(X11Tooltip, ATipHidesAfterItsTimeAndAMoveBringsItBack)
{
  Rig r;
  ASSERT_TRUE(DriveTipShows(r));
  r.g.now += kTooltipShowMs - 1;
  r.g.ServeTimer();
  EXPECT_TRUE(r.g.TooltipShown());
  r.g.now += 1;
  r.g.ServeTimer();
  r.Check();
  EXPECT_FALSE(r.g.TooltipShown());
  // Resting on, it stays hidden.
  r.g.now += 10 * kTooltipShowMs;
  r.g.ServeTimer();
  EXPECT_FALSE(r.g.TooltipShown());
  r.Move(22, 22);
  r.g.now += kTooltipInitialMs;
  r.g.ServeTimer();
  r.Check();
  EXPECT_TRUE(r.g.TooltipShown());
  EXPECT_STREQ(r.g.TooltipText(), "Drive");
}

// A press takes the tip away until the pointer moves and rests again; a menu the press
// opens takes the control's turn: its tip comes back only once the pointer has been on
// another control and back.
TEST_F(X11Tooltip, PressesAndMenusTakeTheTipAway)
{
  Rig r;
  ASSERT_NE(r.editor, 0u);
  r.Move(70, 20);
  ASSERT_EQ(r.Rest(), "Tone");
  ASSERT_TRUE(Hand("click 1"));
  ASSERT_TRUE(r.ServeUntil([&] { return !r.g.TooltipShown(); }));
  r.Check();
  EXPECT_EQ(r.Rest(), "") << "no move since the press";
  r.Move(72, 22);
  EXPECT_EQ(r.Rest(), "Tone");

  r.Move(20, 20);
  ASSERT_EQ(r.Rest(), "Drive");
  ASSERT_TRUE(Hand("click 1"));
  ASSERT_TRUE(r.ServeUntil([&] { return !r.g.TooltipShown(); }));
  r.Walk({Move(22, 22), Rest(""), Move(70, 20), Move(20, 20), Rest("Drive")});
  EXPECT_FALSE(r.emptyTipSeen);
}

// A host window destroyed under a shown tip takes the tip with the editor.
TEST_F(X11Tooltip, TheTipGoesWithTheEditor)
{
  Rig r;
  ASSERT_TRUE(DriveTipShows(r));
  const xcb_window_t tip = r.g.TooltipWindow();
  r.display.Destroy(r.parent);
  r.parent = 0;
  r.g.ServeEvents();
  EXPECT_FALSE(r.g.WindowIsOpen());
  EXPECT_FALSE(r.g.TooltipShown());
  r.display.Sync();
  EXPECT_FALSE(r.display.Mapped(tip));
}
// At a scale the tip is laid out as at 100 % and drawn at the device size: its window that
// many device pixels, its text at the scaled font, and it lies below the pointer by the
// pointer's scaled height.
TEST_F(X11Tooltip, AtAScaleTheTipHasTheDeviceSize)
{
  ITextStyle style("Arial", 13, IArgbColor(255, 255, 255, 255), ITextStyle::kAlignLeft,
                   ITextStyle::kQualityNonAntialiased);
  int32_t textAtOne = 0;
  for (int32_t percent : {100, 150, 200})
  {
    SCOPED_TRACE(percent);
    Rig r(percent);
    ASSERT_TRUE(DriveTipShows(r));
    const DrawScale& scale = r.g.GetScale();
    IRectangle at;
    ASSERT_TRUE(TipGeometry(r.g.TooltipWindow(), at));
    EXPECT_EQ(at.left, scale.ToDevice(20));
    EXPECT_EQ(at.top, scale.ToDevice(20) + scale.Length(20));
    IRectangle text(0, 0, 0, 0);
    r.g.MeasureText(&style, "Drive", &text);
    EXPECT_EQ(at.W(), scale.Length(text.W() + 8));
    EXPECT_EQ(at.H(), scale.Length(std::max(text.H(), 13) + 8));
    // The edge is a line of the scale's width round the dark box, and the text's glyphs are
    // as high as the scale makes them.
    const std::vector<uint32_t> shown = r.display.Capture(r.g.TooltipWindow(), at.W(), at.H());
    ASSERT_EQ(shown.size(), size_t(at.W()) * size_t(at.H()));
    const int32_t line = scale.LineWidth();
    EXPECT_EQ(shown[size_t(line - 1) * size_t(at.W()) + size_t(line - 1)], 0x7D7D7Du);
    EXPECT_EQ(shown[size_t(line) * size_t(at.W()) + size_t(line)], 0x202020u);
    int32_t top = at.H(), bottom = 0;
    for (int32_t y = line; y < at.H() - line; ++y)
      for (int32_t x = line; x < at.W() - line; ++x)
        if (shown[size_t(y) * size_t(at.W()) + size_t(x)] != 0x202020u)
        {
          top = std::min(top, y);
          bottom = std::max(bottom, y + 1);
        }
    ASSERT_LT(top, bottom) << "the text shows";
    if (percent == 100)
      textAtOne = bottom - top;
    EXPECT_NEAR(bottom - top, textAtOne * scale.Factor(), 1.0 + scale.Factor());
  }
}
} // namespace
