#include "GraphicsTestSupport.h"

#include "graphics/IControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace gfxtest;

namespace
{
using Log = std::vector<std::string>;

class GraphicsObject : public ::testing::Test
{
protected:
  void TearDown() override { IGraphics::EmptyBitmapCache(); }
};



// Every window layer's redraw timer runs at this period.
TEST_F(GraphicsObject, TimerPeriod)
{
  EXPECT_EQ(IGraphics::TimerPeriod(25), 40u);
  EXPECT_EQ(IGraphics::TimerPeriod(30), 33u);
  EXPECT_EQ(IGraphics::TimerPeriod(1000), 1u);
  // Rates that give no period of their own fall back to one a second or the shortest.
  EXPECT_EQ(IGraphics::TimerPeriod(0), 1000u);
  EXPECT_EQ(IGraphics::TimerPeriod(-5), 1000u);
  EXPECT_EQ(IGraphics::TimerPeriod(5000), 1u);
}

TEST_F(GraphicsObject, PaintDrawsVisibleControlsMeetingTheUpdateInListOrderAndCleansAll)
{
  Log log;
  TestPlug plug;
  TestGraphics g(&plug);
  g.CreateDrawBitmaps();
  EXPECT_TRUE(g.Draw(IRectangle(0, 0, 10, 10))); // nothing attached: nothing copied
  EXPECT_TRUE(g.screens.empty());

  g.AttachControl(new LogControl(log, "knob", &plug, IRectangle(50, 20, 70, 40)));
  g.AttachControl(new LogControl(log, "far", &plug, IRectangle(150, 60, 190, 90)));
  auto* hidden = new LogControl(log, "hidden", &plug, IRectangle(50, 20, 70, 40));
  g.AttachControl(hidden);
  hidden->Hide(true);
  g.AttachControl(new LogControl(log, "empty", &plug, IRectangle()));
  g.AttachControl(new LogControl(log, "top", &plug, IRectangle(60, 30, 80, 50)));
  // The background goes under everything attached before it.
  g.AttachBackground(new LogControl(log, "bg", &plug, IRectangle(0, 0, 200, 100)));
  ASSERT_EQ(g.NControls(), 6);

  const IRectangle update(55, 25, 65, 35);
  EXPECT_TRUE(g.Draw(update));
  EXPECT_EQ(log, (Log{"bg:draw", "knob:draw", "top:draw"}));
  ASSERT_EQ(g.screens.size(), 1u);
  EXPECT_EQ(g.screens[0], update);
  EXPECT_EQ(g.GetDrawRect(), update);
  // The hidden control changed by Hide wants one more paint; every other one is clean.
  for (int i = 0; i < g.NControls(); ++i)
    EXPECT_EQ(g.GetControl(i)->IsDirty(), g.GetControl(i) == hidden) << i;
  g.Draw(update);
  EXPECT_FALSE(hidden->IsDirty());
}

TEST_F(GraphicsObject, PressGoesToTheTopmostClickableControlAndEditsArePaired)
{
  Log log;
  TestPlug plug(0);
  TestGraphics g(&plug);
  auto* lower = new LogControl(log, "lower", &plug, IRectangle(0, 0, 50, 50), 3);
  auto* upper = new LogControl(log, "upper", &plug, IRectangle(10, 10, 40, 40), 4);
  g.AttachControl(lower);
  g.AttachControl(upper);
  g.AttachControl(new LogControl(log, "button", &plug, IRectangle(100, 0, 120, 20)));
  const IMouseModifiers left{true, false, false, false, false};

  struct Case
  {
    std::function<void()> setUp;
    const char* expected;
    int param;
  } cases[] = {
      {[] {}, "upper", 4},
      {[&] { upper->GrayOut(true); }, "lower", 3},
      {[&] {
         upper->GrayOut(false);
         upper->Hide(true);
       },
       "lower", 3},
  };
  for (const Case& c : cases)
  {
    log.clear();
    plug.begun.clear();
    plug.ended.clear();
    c.setUp();
    g.OnMouseDown(20, 20, &left);
    EXPECT_EQ(g.LastMouseX(), 20);
    g.OnMouseUp(300, 300, &left); // the release goes to the control holding the press
    EXPECT_EQ(log, (Log{std::string(c.expected) + ":down", std::string(c.expected) + ":up"}));
    EXPECT_EQ(plug.begun, (std::vector<int>{c.param}));
    EXPECT_EQ(plug.ended, (std::vector<int>{c.param}));
    EXPECT_EQ(g.GetCapture(), -1);
    EXPECT_EQ(g.LastMouseX(), -1);
  }

  // An unbound button begins and ends no host edit.
  plug.begun.clear();
  plug.ended.clear();
  g.OnMouseDown(105, 5, &left);
  g.OnMouseUp(105, 5, &left);
  EXPECT_TRUE(plug.begun.empty());
  EXPECT_TRUE(plug.ended.empty());

  // A press on nothing resets the mouse state and tells nobody.
  log.clear();
  g.OnMouseDown(150, 80, &left);
  g.OnMouseUp(150, 80, &left);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(g.GetCapture(), -1);
}

TEST_F(GraphicsObject, PressesPassThroughControlsThatDoNothingWithThem)
{
  IBitmapStrip strip;
  strip.width = 40;
  strip.height = 40;
  strip.frameCount = 2;
  const IMouseModifiers left{true, false, false, false, false};
  // Each upper control lies over a control that takes presses; true where the upper one
  // takes the press itself.
  struct Case
  {
    const char* name;
    std::function<IControl*(IEffectBase*)> make;
    bool upperTakes;
  } cases[] = {
      {"plain text", [](IEffectBase* p) { return new ITextControl(p, IRectangle(10, 10, 50, 30), ITextStyle(), "x"); },
       false},
      {"plain image", [&](IEffectBase* p) { return new IBitmapControl(p, 10, 10, strip); }, false},
      {"bound image", [&](IEffectBase* p) { return new IBitmapControl(p, 10, 10, 5, strip); }, true},
      {"caption", [](IEffectBase* p) { return new ICaptionControl(p, IRectangle(10, 10, 50, 30), 5, ITextStyle(), false); },
       true},
      {"unbound switch", [&](IEffectBase* p) { return new ISwitchControl(p, 10, 10, strip); }, true},
      {"unbound contact", [&](IEffectBase* p) { return new IContactControl(p, 10, 10, strip); }, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Log log;
    TestPlug plug(0);
    TestGraphics g(&plug);
    g.AttachControl(new LogControl(log, "lower", &plug, IRectangle(0, 0, 100, 60)));
    g.AttachControl(c.make(&plug));
    const int32_t expected = c.upperTakes ? 1 : 0;
    g.OnMouseDown(20, 15, &left);
    EXPECT_EQ(g.GetCapture(), expected);
    g.OnMouseUp(20, 15, &left);
    // A release without a press takes the same way.
    g.OnMouseUp(20, 15, &left);
    EXPECT_EQ(log, c.upperTakes ? Log{} : (Log{"lower:down", "lower:up", "lower:up"}));
    EXPECT_EQ(plug.begun, c.upperTakes && g.GetControl(1)->ParamIdx() >= 0 ? std::vector<int>{5} : std::vector<int>{});
    // Pointer movement still finds the upper control.
    log.clear();
    g.HandleMouseOver(true);
    g.OnMouseOver(20, 15, nullptr);
    EXPECT_EQ(g.GetMouseOver(), 1);
    EXPECT_TRUE(log.empty());
  }
}

TEST_F(GraphicsObject, ReleasesEndOnlyEditsThatPressesBegan)
{
  Log log;
  TestPlug plug(0);
  TestGraphics g(&plug);
  g.AttachControl(new LogControl(log, "a", &plug, IRectangle(0, 0, 50, 50), 3));
  g.AttachControl(new LogControl(log, "b", &plug, IRectangle(60, 0, 90, 50), 4));
  const IMouseModifiers left{true, false, false, false, false};

  // A release without a press (the press landed outside the editor) ends nothing.
  g.OnMouseUp(10, 10, &left);
  EXPECT_EQ(log, (Log{"a:up"}));
  EXPECT_TRUE(plug.ended.empty());

  // A press whose release was lost: the next press closes the open edit first.
  g.OnMouseDown(10, 10, &left);
  g.OnMouseDown(70, 10, &left);
  EXPECT_EQ(plug.begun, (std::vector<int>{3, 4}));
  EXPECT_EQ(plug.ended, (std::vector<int>{3}));
  g.OnMouseUp(70, 10, &left);
  EXPECT_EQ(plug.ended, (std::vector<int>{3, 4}));
}

TEST_F(GraphicsObject, RightPressOpensTheHostMenuOnlyInVst3)
{
  const IMouseModifiers right{false, true, false, false, false};
  for (int32_t api : {1, 0})
  {
    SCOPED_TRACE(api);
    Log log;
    TestPlug plug(api);
    TestGraphics g(&plug);
    g.AttachControl(new LogControl(log, "knob", &plug, IRectangle(0, 0, 50, 50), 7));
    g.AttachControl(new LogControl(log, "button", &plug, IRectangle(60, 0, 90, 50)));
    g.OnMouseDown(10, 12, &right);
    g.OnMouseUp(10, 12, &right);
    if (api == 1)
    {
      ASSERT_EQ(plug.menus.size(), 1u);
      EXPECT_EQ(plug.menus[0].index, 7);
      EXPECT_EQ(plug.menus[0].x, 10);
      EXPECT_EQ(plug.menus[0].y, 12);
      // The knob never sees the press; its release reaches it but ends no edit.
      EXPECT_EQ(log, (Log{"knob:up"}));
      EXPECT_TRUE(plug.begun.empty());
      EXPECT_TRUE(plug.ended.empty());
    }
    else
    {
      EXPECT_TRUE(plug.menus.empty());
      EXPECT_EQ(log, (Log{"knob:down", "knob:up"}));
      EXPECT_EQ(plug.begun, (std::vector<int>{7}));
      EXPECT_EQ(plug.ended, (std::vector<int>{7}));
    }
    // An unbound control gets a right press in both builds.
    log.clear();
    g.OnMouseDown(70, 10, &right);
    EXPECT_EQ(log, (Log{"button:down"}));
  }
}

TEST_F(GraphicsObject, PointerMovementReachesControlsOnlyWhenHandled)
{
  Log log;
  TestPlug plug;
  TestGraphics g(&plug);
  g.AttachControl(new LogControl(log, "a", &plug, IRectangle(0, 0, 50, 50)));
  g.AttachControl(new LogControl(log, "b", &plug, IRectangle(60, 0, 90, 50)));

  EXPECT_FALSE(g.OnMouseOver(10, 10, nullptr));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(g.GetMouseOver(), -1);

  g.HandleMouseOver(true);
  EXPECT_TRUE(g.OnMouseOver(10, 10, nullptr));
  EXPECT_TRUE(g.OnMouseOver(11, 10, nullptr));
  EXPECT_TRUE(g.OnMouseOver(70, 10, nullptr));
  EXPECT_EQ(log, (Log{"a:over", "a:over", "b:over", "a:out"}));
  EXPECT_EQ(g.GetMouseOver(), 1);
  EXPECT_EQ(g.LastMouseX(), 70);
  // Over no control: nothing changes.
  log.clear();
  EXPECT_TRUE(g.OnMouseOver(150, 90, nullptr));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(g.GetMouseOver(), 1);
}

TEST_F(GraphicsObject, ParameterValuesReachBoundControlsNormalised)
{
  TestPlug plug;
  plug.GetParam(2)->InitDouble("Freq", 5.0, 0.0, 10.0, 1.0);
  Log log;
  TestGraphics g(&plug);
  auto* a = new LogControl(log, "a", &plug, IRectangle(0, 0, 5, 5), 2);
  auto* b = new LogControl(log, "b", &plug, IRectangle(0, 0, 5, 5), 2);
  auto* follower = new LogControl(log, "f", &plug, IRectangle(0, 0, 5, 5), 1);
  follower->AddAuxParam(9);
  follower->AddAuxParam(2);
  follower->AddAuxParam(2); // only the first matching entry follows
  g.AttachControl(a);
  g.AttachControl(b);
  g.AttachControl(follower);

  const struct
  {
    double value;
    bool normalized;
    double expected;
  } cases[] = {{7.5, false, 0.75}, {20.0, false, 1.0}, {-3.0, false, 0.0}, {0.3, true, 0.3}};
  for (const auto& c : cases)
  {
    g.UpdateParamControls(2, c.value, c.normalized);
    EXPECT_DOUBLE_EQ(a->GetValue(), c.expected) << c.value;
    EXPECT_DOUBLE_EQ(b->GetValue(), c.expected) << c.value;
    EXPECT_DOUBLE_EQ(follower->GetAuxParam(1)->value, c.expected) << c.value;
    EXPECT_EQ(follower->GetAuxParam(2)->value, 0.0);
    EXPECT_EQ(follower->GetAuxParam(0)->value, 0.0);
    EXPECT_EQ(follower->GetValue(), 0.0);
  }
  // A plain value for a parameter that does not exist cannot be normalised: ignored.
  auto* stray = new LogControl(log, "s", &plug, IRectangle(0, 0, 5, 5), 500);
  g.AttachControl(stray);
  g.UpdateParamControls(500, 3.0, false);
  EXPECT_EQ(stray->GetValue(), 0.0);
  g.UpdateParamControls(500, 0.25, true);
  EXPECT_EQ(stray->GetValue(), 0.25);
}

TEST_F(GraphicsObject, AttachingToThePlugInPushesValuesAndMakesTheBackBuffer)
{
  struct Recording : TestGraphics
  {
    using TestGraphics::TestGraphics;
    void UpdateParamControls(int32_t index, double value, bool normalized) override
    {
      updates.push_back({index, value, normalized});
      TestGraphics::UpdateParamControls(index, value, normalized);
    }
    struct Update
    {
      int index;
      double value;
      bool normalized;
    };
    std::vector<Update> updates;
  };
  TestPlug plug;
  plug.GetParam(2)->InitDouble("p", 5.0, 0.0, 10.0, 1.0);
  auto* g = new Recording(&plug, 120, 80);
  Log log;
  auto* knob = new LogControl(log, "k", &plug, IRectangle(0, 0, 5, 5), 2);
  g->AttachControl(knob);
  plug.AttachGraphics(g);
  ASSERT_NE(g->GetDrawBitmap(), nullptr);
  EXPECT_EQ(g->GetDrawBitmap()->GetWidth(), 120);
  EXPECT_EQ(g->GetDrawBitmap()->GetHeight(), 80);
  ASSERT_EQ(g->updates.size(), 63u);
  EXPECT_EQ(g->updates[2].value, 0.5);
  EXPECT_TRUE(g->updates[2].normalized);
  // The value when the editor is built becomes the control's default.
  EXPECT_EQ(knob->GetValue(), 0.5);
  EXPECT_EQ(knob->GetDefaultValue(), 0.5);

  g->updates.clear();
  plug.GetParam(2)->Set(7.5);
  plug.RefreshControls();
  // Any thread may ask for the refresh; the controls follow at the editor's next tick.
  EXPECT_TRUE(g->updates.empty());
  g->BeginTick();
  ASSERT_EQ(g->updates.size(), 63u);
  EXPECT_EQ(g->updates[2].value, 0.75);
  EXPECT_TRUE(g->updates[2].normalized);
  EXPECT_EQ(knob->GetValue(), 0.75);
  // the plug-in deletes its graphics object (ASan reports a leak otherwise)
}

// Both bindings hand a host's value to one path: the record takes it first, so the
// controls and the plug-in see the same, held value, whether the host sent it plain or
// normalised; a value that is not finite reaches nobody.
TEST_F(GraphicsObject, HostValuesReachRecordControlsAndPlugInInOneOrder)
{
  struct Seen
  {
    double recordAtUpdate = -1.0;
    double controlValue = -1.0;
  };
  struct Recording : TestGraphics
  {
    Recording(IEffectBase* plug, Seen& s) : TestGraphics(plug, 40, 40), seen(s) {}
    void UpdateParamControls(int32_t index, double value, bool normalized) override
    {
      seen.recordAtUpdate = GetPlug()->GetParam(index)->Value();
      seen.controlValue = value;
      EXPECT_TRUE(normalized);
      TestGraphics::UpdateParamControls(index, value, normalized);
    }
    Seen& seen;
  };
  struct Cases
  {
    double value;
    bool normalized;
    double record; // the record afterwards
    bool reaches;
  };
  const Cases cases[] = {
      {0.25, true, 2.5, true},
      {7.5, false, 7.5, true},
      {12.0, false, 10.0, true}, // held to the range before anyone sees it
      {1.5, true, 10.0, true},
      {std::nan(""), true, 10.0, false},
      {INFINITY, false, 10.0, false},
  };
  TestPlug plug;
  plug.GetParam(2)->InitDouble("p", 5.0, 0.0, 10.0, 0.5);
  Seen seen;
  plug.AttachGraphics(new Recording(&plug, seen));
  for (const Cases& c : cases)
  {
    seen = Seen{};
    plug.changedParams.clear();
    plug.SetParamFromHost(2, c.value, c.normalized);
    plug.GetGraphics()->BeginTick(); // the controls follow at the editor's next tick
    EXPECT_EQ(plug.GetParam(2)->Value(), c.record) << c.value;
    EXPECT_EQ(seen.recordAtUpdate, c.reaches ? c.record : -1.0) << c.value;
    EXPECT_EQ(seen.controlValue, c.reaches ? c.record / 10.0 : -1.0) << c.value;
    EXPECT_EQ(plug.changedParams, c.reaches ? std::vector<int>{2} : std::vector<int>{}) << c.value;
  }
  plug.SetParamFromHost(63, 0.5, true); // no such parameter: nothing happens
  EXPECT_EQ(plug.GetParam(2)->Value(), 10.0);
}

TEST_F(GraphicsObject, ResizeDropsControlsAndRemakesTheBackBuffer)
{
  Log log;
  TestPlug plug(0);
  TestGraphics g(&plug);
  g.CreateDrawBitmaps();
  g.AttachControl(new LogControl(log, "a", &plug, IRectangle(0, 0, 50, 50), 3));
  const IMouseModifiers left{true, false, false, false, false};
  g.OnMouseDown(10, 10, &left);
  g.Resize(300, 150);
  EXPECT_EQ(g.NControls(), 0);
  EXPECT_EQ(g.GetCapture(), -1);
  EXPECT_EQ(g.Width(), 300);
  EXPECT_EQ(g.GetDrawBitmap()->GetWidth(), 300);
  EXPECT_EQ(g.GetDrawBitmap()->GetHeight(), 150);
  EXPECT_EQ(plug.resized, std::make_pair(300, 150));
  // The edit the press began is closed with its control; the late release ends nothing.
  EXPECT_EQ(plug.ended, (std::vector<int>{3}));
  g.OnMouseUp(10, 10, &left);
  EXPECT_EQ(plug.ended, (std::vector<int>{3}));
}

TEST_F(GraphicsObject, StripsAreDecodedOncePerModuleAndFailuresRetried)
{
  TestPlug plug;
  TestGraphics g(&plug);
  g.images[9001] = EncodePng(2, 6, std::vector<uint32_t>(12, 0xFF102030u));

  const IBitmapStrip three = g.LoadBitmapStrip(9001, "knob.png", 3);
  const IBitmapStrip two = g.LoadBitmapStrip(9001, "other.png", 2);
  ASSERT_NE(three.bitmap, nullptr);
  EXPECT_EQ(three.bitmap, two.bitmap);
  EXPECT_EQ(g.loads[9001], 1);
  EXPECT_EQ(three.frameCount, 3);
  EXPECT_EQ(two.frameCount, 2);
  EXPECT_EQ(three.width, 2);
  EXPECT_EQ(three.height, 6);
  EXPECT_FALSE(three.framesHorizontal);

  // Another instance of the module finds the image in the cache.
  TestGraphics other(&plug);
  EXPECT_EQ(other.LoadBitmapStrip(9001, "knob.png", 1).bitmap, three.bitmap);
  EXPECT_EQ(other.loads[9001], 0);

  // A failed load gives an empty strip and is tried again by every request, until it
  // succeeds; from then on the cached image is used.
  const int32_t entries = IGraphics::BitmapCacheEntries();
  for (int attempt = 1; attempt <= 2; ++attempt)
  {
    const IBitmapStrip missing = g.LoadBitmapStrip(9002, "missing.png", 4);
    EXPECT_EQ(missing.bitmap, nullptr);
    EXPECT_EQ(missing.width, 0);
    EXPECT_EQ(missing.height, 0);
    EXPECT_EQ(g.loads[9002], attempt);
  }
  g.images[9002] = EncodePng(1, 1, {0xFFFFFFFFu});
  const IBitmapStrip found = g.LoadBitmapStrip(9002, "missing.png", 1);
  ASSERT_NE(found.bitmap, nullptr);
  EXPECT_EQ(g.LoadBitmapStrip(9002, "missing.png", 1).bitmap, found.bitmap);
  EXPECT_EQ(g.loads[9002], 3);
  EXPECT_EQ(IGraphics::BitmapCacheEntries(), entries + 1);

  IGraphics::EmptyBitmapCache();
  EXPECT_EQ(IGraphics::BitmapCacheEntries(), 0);
}

TEST_F(GraphicsObject, TwoInstancesDecodingOneImageShareTheFirstResult)
{
  TestPlug plug;
  TestGraphics first(&plug);
  TestGraphics second(&plug);
  const std::vector<unsigned char> png = EncodePng(3, 3, std::vector<uint32_t>(9, 0xFF445566u));
  first.images[9300] = png;
  second.images[9300] = png;
  // While the first instance decodes (outside the cache lock), the second one loads the
  // same image and enters it first.
  IBitmapStrip secondStrip;
  first.beforeLoad = [&](int32_t id) { secondStrip = second.LoadBitmapStrip(id, "a.png", 1); };
  const IBitmapStrip firstStrip = first.LoadBitmapStrip(9300, "a.png", 1);
  ASSERT_NE(secondStrip.bitmap, nullptr);
  EXPECT_EQ(firstStrip.bitmap, secondStrip.bitmap);
  EXPECT_EQ(firstStrip.width, 3);
  EXPECT_EQ(IGraphics::BitmapCacheEntries(), 1); // the first decode is dropped (ASan: not leaked)
}

TEST_F(GraphicsObject, BitmapsAreClippedToTheRectangleBeingPainted)
{
  TestPlug plug;
  TestGraphics g(&plug, 40, 30);
  g.CreateDrawBitmaps();
  // A 4 x 8 image of two 4 x 4 frames; every pixel distinct and opaque.
  std::vector<uint32_t> source(32);
  for (uint32_t i = 0; i < 32; ++i)
    source[i] = 0xFF000000u | (i + 1);
  g.images[9100] = EncodePng(4, 8, source);
  const IBitmapStrip strip = g.LoadBitmapStrip(9100, "frames.png", 2);
  const IDrawBlend copy(IDrawBlend::kBlendClobber);

  const struct
  {
    IRectangle update;
    int32_t srcY;
  } cases[] = {
      {IRectangle(12, 11, 20, 20), 0}, // clipped on the left and top
      {IRectangle(0, 0, 12, 12), 4},   // clipped on the right and bottom, second frame
      {IRectangle(0, 0, 40, 30), 0},   // whole
      {IRectangle(14, 0, 40, 30), 0},  // touches the destination's right edge: nothing
      {IRectangle(), 0},               // nothing to paint
  };
  for (const auto& c : cases)
  {
    PIX_IBitmap* back = g.GetDrawBitmap();
    Clear(back);
    const IRectangle dest(10, 10, 14, 14);
    DrawFn* control = new DrawFn(IRectangle(0, 0, 40, 30), [&](IGraphics* gr) {
      EXPECT_TRUE(gr->DrawBitmap(strip, dest, 0, c.srcY, &copy));
    });
    g.DeleteAllControls();
    g.AttachControl(control);
    g.Draw(c.update);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x)
      {
        const bool inside = !c.update.Empty() && x >= std::max(dest.left, c.update.left) &&
                            x < std::min(dest.right, c.update.right) && y >= std::max(dest.top, c.update.top) &&
                            y < std::min(dest.bottom, c.update.bottom);
        const uint32_t expected = inside ? source[size_t((y - 10 + c.srcY) * 4 + (x - 10))] : 0u;
        ASSERT_EQ(PixelAt(back, x, y), expected) << x << "," << y << " update " << c.update.left;
      }
  }
}

TEST_F(GraphicsObject, RectanglesAreDrawnIntoTheBackBuffer)
{
  TestPlug plug;
  TestGraphics g(&plug, 20, 20);
  // Without a back buffer nothing is drawn and nothing fails.
  EXPECT_TRUE(g.FillRect(IArgbColor(255, 1, 2, 3), IRectangle(1, 1, 5, 5), nullptr));
  g.CreateDrawBitmaps();
  PIX_IBitmap* back = g.GetDrawBitmap();
  Clear(back);
  g.FillRect(IArgbColor(255, 0x11, 0x22, 0x33), IRectangle(2, 3, 6, 5), nullptr);
  EXPECT_EQ(PixelAt(back, 2, 3), 0xFF112233u);
  EXPECT_EQ(PixelAt(back, 5, 4), 0xFF112233u);
  EXPECT_EQ(PixelAt(back, 6, 4), 0u);
  EXPECT_EQ(PixelAt(back, 5, 5), 0u);

  // The outline includes the right and bottom columns.
  g.DrawRect(IArgbColor(255, 0, 0, 0xFF), IRectangle(10, 10, 14, 13));
  for (auto [x, y] : {std::pair{10, 10}, {14, 10}, {10, 13}, {14, 13}, {12, 10}, {10, 12}})
    EXPECT_EQ(PixelAt(back, x, y), 0xFF0000FFu) << x << "," << y;
  EXPECT_EQ(PixelAt(back, 12, 11), 0u);
}
} // namespace
