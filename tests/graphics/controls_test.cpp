#include "GraphicsTestSupport.h"

#include "graphics/IControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace gfxtest;

namespace
{
using Sent = std::vector<std::pair<int, double>>;

class Plain : public IControl
{
public:
  using IControl::IControl;
  bool Draw(IGraphics*) override { return true; }
};

const IMouseModifiers kShift{true, false, true, false, false};

TEST(ControlBase, ValuesFromThePlugInSetTheDefaultThenAskForTwoPaints)
{
  Plain c(nullptr, IRectangle(0, 0, 10, 10), 2);
  EXPECT_EQ(PaintsWanted(c), 1); // dirty from construction

  c.TakeValueFromPlugIn(0.3);
  EXPECT_EQ(c.GetValue(), 0.3);
  EXPECT_EQ(c.GetDefaultValue(), 0.3);
  EXPECT_EQ(PaintsWanted(c), 0);

  c.TakeValueFromPlugIn(0.3);
  EXPECT_EQ(PaintsWanted(c), 0);

  c.TakeValueFromPlugIn(0.5);
  EXPECT_EQ(c.GetValue(), 0.5);
  EXPECT_EQ(c.GetDefaultValue(), 0.3);
  EXPECT_EQ(PaintsWanted(c), 2);

  // Hiding asks for two paints as well; greying out for one.
  c.Hide(true);
  EXPECT_EQ(PaintsWanted(c), 2);
  c.GrayOut(true);
  EXPECT_EQ(PaintsWanted(c), 1);
}

TEST(ControlBase, UserValuesAreClampedBeforeTheParameterIsSet)
{
  TestPlug plug;
  plug.GetParam(4)->InitDouble("Drive", 0.0, 0.0, 1.0, 0.001);
  Plain bound(&plug, IRectangle(0, 0, 10, 10), 4);
  bound.SetClamp(0.1, 0.8);
  bound.TakeValueFromUser(0.95);
  EXPECT_EQ(bound.GetValue(), 0.8);
  EXPECT_EQ(plug.sent, (Sent{{4, 0.8}}));
  EXPECT_DOUBLE_EQ(plug.GetParam(4)->GetNormalized(), 0.8);
  EXPECT_EQ(PaintsWanted(bound), 2);

  bound.TakeValueFromUser(0.8); // no change: nothing sent
  bound.SetValue(-2.0);
  bound.SetDirty(false); // clamps without reaching the parameter
  EXPECT_EQ(bound.GetValue(), 0.1);
  EXPECT_EQ(plug.sent.size(), 1u);

  // A value that is not a number ends at the low clamp, never at the parameter as NaN.
  bound.SetValue(std::numeric_limits<double>::quiet_NaN());
  bound.SetDirty(true);
  EXPECT_EQ(bound.GetValue(), 0.1);
  EXPECT_EQ(plug.sent.back(), std::make_pair(4, 0.1));

  // An unbound control clamps and reaches no parameter.
  Plain unbound(&plug, IRectangle(0, 0, 10, 10));
  unbound.SetValue(1.7);
  unbound.SetDirty(true);
  EXPECT_EQ(unbound.GetValue(), 1.0);
  EXPECT_EQ(plug.sent.size(), 2u);
}

TEST(ControlBase, DoubleClickReturnsToTheFirstValueFromThePlugIn)
{
  TestPlug plug;
  Plain c(&plug, IRectangle(0, 0, 10, 10), 1);
  c.SetValue(0.7);
  c.OnMouseDblClick(1, 1, &kLeft); // no default yet
  EXPECT_EQ(c.GetValue(), 0.7);
  EXPECT_TRUE(plug.sent.empty());

  c.TakeValueFromPlugIn(0.25);
  c.TakeValueFromUser(0.9);
  c.OnMouseDblClick(1, 1, &kLeft);
  EXPECT_EQ(c.GetValue(), 0.25);
  EXPECT_EQ(plug.sent.back(), std::make_pair(1, 0.25));

  // A right press asks nothing: the value prompt is disabled.
  const IMouseModifiers right{false, true, false, false, false};
  const size_t before = plug.sent.size();
  c.OnMouseDown(1, 1, &right);
  EXPECT_EQ(plug.sent.size(), before);
  EXPECT_EQ(c.GetValue(), 0.25);
}

TEST(ControlBase, GreyingSetsTheWeightAndBlocksPresses)
{
  TestPlug plug(0);
  TestGraphics g(&plug);
  auto* c = new Plain(&plug, IRectangle(0, 0, 10, 10), 3, IDrawBlend(IDrawBlend::kBlendAdd, 0.6f));
  g.AttachControl(c);
  c->GrayOut(true);
  EXPECT_EQ(c->GetBlend().weight, 0.25f);
  EXPECT_EQ(c->GetBlend().mode, IDrawBlend::kBlendAdd);
  g.OnMouseDown(5, 5, &kLeft);
  EXPECT_TRUE(plug.begun.empty());
  c->GrayOut(false);
  EXPECT_EQ(c->GetBlend().weight, 1.0f);
  g.OnMouseDown(5, 5, &kLeft);
  EXPECT_EQ(plug.begun, (std::vector<int>{3}));
}

TEST(ControlBase, AuxValuesChangeOnlyTheirOwnEntry)
{
  Plain c(nullptr, IRectangle(0, 0, 10, 10));
  EXPECT_EQ(c.AddAuxParam(5), 0);
  PaintsWanted(c);
  c.TakeAuxValueFromPlugIn(0, 0.0); // unchanged
  EXPECT_EQ(PaintsWanted(c), 0);
  c.TakeAuxValueFromPlugIn(0, 0.4);
  EXPECT_EQ(c.GetAuxParam(0)->value, 0.4);
  EXPECT_EQ(PaintsWanted(c), 2);
  c.TakeAuxValueFromPlugIn(3, 0.9); // no such entry
  c.TakeAuxValueFromPlugIn(-1, 0.9);
  EXPECT_EQ(PaintsWanted(c), 0);
  EXPECT_EQ(c.GetValue(), 0.0);
}

// ---- Standard controls

class StandardControls : public ::testing::Test
{
protected:
  void TearDown() override { IGraphics::EmptyBitmapCache(); }

  // A strip of n frames of 1 x 1 pixel whose pixel holds the frame's number.
  IBitmapStrip NumberedStrip(TestGraphics& g, int32_t id, int32_t n)
  {
    std::vector<uint32_t> pixels;
    for (int32_t k = 1; k <= n; ++k)
      pixels.push_back(0xFF000000u | uint32_t(k));
    g.images[id] = EncodePng(1, n, pixels);
    return g.LoadBitmapStrip(id, "strip.png", n);
  }

  // The frame number the control paints at the origin.
  static uint32_t FrameDrawn(TestGraphics& g)
  {
    PIX_IBitmap* back = g.GetDrawBitmap();
    back->GetBits()[0] = 0;
    g.Draw(IRectangle(0, 0, 1, 1));
    return g.Rgb(0, 0);
  }
};

TEST_F(StandardControls, TheValueChoosesTheNearestFrame)
{
  TestPlug plug;
  TestGraphics g(&plug, 4, 4);
  g.CreateDrawBitmaps();
  auto* knob = new IKnobMultiControl(&plug, 0, 0, 1, NumberedStrip(g, 9200, 128), IDrawBlend(IDrawBlend::kBlendClobber));
  g.AttachControl(knob);
  EXPECT_EQ(knob->GetRect(), IRectangle(0, 0, 1, 1));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct
  {
    double value;
    uint32_t frame;
  } cases[] = {{0.0, 1}, {0.5, 65}, {1.0, 128}, {0.004, 2}, {-0.3, 1}, {nan, 1}, {7.0, 128}, {1e300, 128}};
  for (const auto& c : cases)
  {
    knob->SetValue(c.value);
    EXPECT_EQ(FrameDrawn(g), c.frame) << c.value;
  }

  // Three frames in a strip of 3 pixels; a one-frame image always shows its only frame.
  g.DeleteAllControls();
  auto* image = new IBitmapControl(&plug, 0, 0, 2, NumberedStrip(g, 9201, 3), IDrawBlend::kBlendClobber);
  g.AttachControl(image);
  for (auto [value, frame] : {std::pair{0.0, 1u}, {0.3, 2u}, {0.75, 3u}})
  {
    image->SetValue(value);
    EXPECT_EQ(FrameDrawn(g), frame) << value;
  }
  g.DeleteAllControls();
  IBitmapStrip single = NumberedStrip(g, 9202, 1);
  auto* plainImage = new IBitmapControl(&plug, 0, 0, single);
  g.AttachControl(plainImage);
  EXPECT_EQ(plainImage->ParamIdx(), -1);
  for (double value : {0.0, 0.6, 1.0})
  {
    plainImage->SetValue(value);
    EXPECT_EQ(FrameDrawn(g), 1u) << value;
  }
}

TEST_F(StandardControls, SwitchesStepAndWrapAndContactsSpringBack)
{
  TestPlug plug(0);
  TestGraphics g(&plug);
  IBitmapStrip three;
  three.frameCount = 3;
  IBitmapStrip two;
  two.frameCount = 2;

  ISwitchControl sw(&plug, 0, 0, 5, three);
  std::vector<double> seen;
  for (int i = 0; i < 4; ++i)
  {
    sw.OnMouseDown(0, 0, &kLeft);
    seen.push_back(sw.GetValue());
  }
  sw.OnMouseDblClick(0, 0, &kLeft); // a second step, not a reset
  seen.push_back(sw.GetValue());
  EXPECT_EQ(seen, (std::vector<double>{0.5, 1.0, 0.0, 0.5, 1.0}));
  EXPECT_EQ(plug.sent.size(), 5u);
  // With no press of the graphics object around them, each step is a host edit of its own.
  EXPECT_EQ(plug.begun, std::vector<int>(5, 5));
  EXPECT_EQ(plug.ended, std::vector<int>(5, 5));

  ISwitchControl toggle(&plug, 0, 0, 6, two);
  toggle.OnMouseDown(0, 0, &kLeft);
  EXPECT_EQ(toggle.GetValue(), 1.0);
  toggle.OnMouseDown(0, 0, &kLeft);
  EXPECT_EQ(toggle.GetValue(), 0.0);

  // Eleven frames: ten steps of a tenth reach 1 despite rounding, the eleventh wraps.
  IBitmapStrip eleven;
  eleven.frameCount = 11;
  ISwitchControl many(nullptr, 0, 0, -1, eleven);
  for (int i = 0; i < 10; ++i)
    many.OnMouseDown(0, 0, &kLeft);
  EXPECT_NEAR(many.GetValue(), 1.0, 1e-9);
  many.OnMouseDown(0, 0, &kLeft);
  EXPECT_EQ(many.GetValue(), 0.0);

  // A momentary button through the graphics object: the edit brackets both values.
  plug.sent.clear();
  plug.begun.clear();
  plug.ended.clear();
  auto* contact = new IContactControl(&plug, 0, 0, 7, two);
  contact->SetTargetRect(IRectangle(0, 0, 10, 10));
  g.AttachControl(contact);
  g.OnMouseDown(3, 3, &kLeft);
  EXPECT_EQ(contact->GetValue(), 1.0);
  g.OnMouseUp(3, 3, &kLeft);
  EXPECT_EQ(contact->GetValue(), 0.0);
  EXPECT_EQ(plug.sent, (Sent{{7, 1.0}, {7, 0.0}}));
  EXPECT_EQ(plug.begun, (std::vector<int>{7}));
  EXPECT_EQ(plug.ended, (std::vector<int>{7}));
}

TEST_F(StandardControls, ADoubleClickRunsADerivedSwitchsOwnPressHandler)
{
  // A switch that acts on a press (as tab buttons do) and keeps its value pressed: the
  // double click must act too rather than step the plain switch's value.
  struct ActingSwitch : ISwitchControl
  {
    using ISwitchControl::ISwitchControl;
    void OnMouseDown(int32_t, int32_t, const IMouseModifiers*) override
    {
      ++presses;
      value_ = 1.0;
      SetDirty(true);
    }
    int presses = 0;
  };
  IBitmapStrip two;
  two.frameCount = 2;
  ActingSwitch sw(nullptr, 0, 0, two);
  sw.OnMouseDown(0, 0, &kLeft);
  sw.OnMouseDblClick(0, 0, &kLeft);
  EXPECT_EQ(sw.presses, 2);
  EXPECT_EQ(sw.GetValue(), 1.0);
}

TEST_F(StandardControls, KnobsFollowDragsAndWheelSteps)
{
  TestPlug plug;
  IBitmapStrip strip;
  strip.width = 40;
  strip.height = 40 * 64;
  strip.frameCount = 64;
  IKnobMultiControl knob(&plug, 10, 10, 3, strip);
  ASSERT_EQ(knob.GetRect(), IRectangle(10, 10, 50, 50));

  const struct
  {
    double start;
    int32_t dY;
    const IMouseModifiers* modifiers;
    double expected;
  } drags[] = {
      {0.9, -100, &kLeft, 1.0},   // clamped at the top
      {0.5, -40, &kLeft, 0.75},   // the full height moves a quarter
      {0.5, -40, &kShift, 0.525}, // a fortieth for fine adjustment
      {0.5, 20, &kLeft, 0.375},   // moving down lowers
      {0.1, 100, &kLeft, 0.0},
  };
  for (const auto& d : drags)
  {
    knob.SetValue(d.start);
    knob.OnMouseDrag(0, 0, 0, d.dY, d.modifiers);
    EXPECT_DOUBLE_EQ(knob.GetValue(), d.expected) << d.start << " " << d.dY;
    EXPECT_DOUBLE_EQ(plug.sent.back().second, d.expected);
    EXPECT_EQ(plug.sent.back().first, 3);
  }

  knob.SetValue(0.5);
  knob.OnMouseWheel(0, 0, &kLeft, 5);
  EXPECT_DOUBLE_EQ(knob.GetValue(), 0.55);
  knob.SetValue(0.5);
  knob.OnMouseWheel(0, 0, &kShift, 5);
  EXPECT_DOUBLE_EQ(knob.GetValue(), 0.505);
  knob.OnMouseWheel(0, 0, &kLeft, -100);
  EXPECT_EQ(knob.GetValue(), 0.0);

  // A knob without height cannot be dragged (no division by zero).
  IBitmapStrip flat;
  flat.width = 10;
  IKnobMultiControl flatKnob(&plug, 0, 0, 3, flat);
  flatKnob.SetValue(0.4);
  const size_t before = plug.sent.size();
  flatKnob.OnMouseDrag(0, 0, 0, -10, &kLeft);
  EXPECT_EQ(flatKnob.GetValue(), 0.4);
  EXPECT_EQ(plug.sent.size(), before);
}

TEST_F(StandardControls, FaderHandleCentreFollowsThePointer)
{
  TestPlug plug;
  IBitmapStrip handle;
  handle.width = 20;
  handle.height = 12;
  IFaderControl fader(&plug, 110, 5, 200, 8, handle);
  EXPECT_EQ(fader.GetRect(), IRectangle(110, 5, 310, 17));
  for (auto [x, expected] : {std::pair{120, 0.0}, {300, 1.0}, {210, 0.5}, {0, 0.0}, {1000, 1.0}})
  {
    fader.OnMouseDown(x, 6, &kLeft);
    EXPECT_DOUBLE_EQ(fader.GetValue(), expected) << x;
    EXPECT_DOUBLE_EQ(plug.sent.back().second, expected);
  }
  fader.OnMouseDrag(165, 6, 0, 0, &kLeft);
  EXPECT_DOUBLE_EQ(fader.GetValue(), 0.25);

  // The handle as drawn: 0.5 of the 180-pixel travel.
  fader.SetValue(0.5);
  EXPECT_EQ(fader.HandleRect(), IRectangle(200, 5, 220, 17));
  EXPECT_TRUE(fader.IsHit(120, 6));
  fader.SetOnlyHandleHits(true);
  EXPECT_FALSE(fader.IsHit(120, 6));
  EXPECT_TRUE(fader.IsHit(205, 6));
  EXPECT_FALSE(fader.IsHit(220, 6));

  // A right press asks nothing; a handle as long as the fader leaves the value alone.
  const IMouseModifiers right{false, true, false, false, false};
  fader.OnMouseDown(300, 6, &right);
  EXPECT_EQ(fader.GetValue(), 0.5);
  IBitmapStrip wide;
  wide.width = 50;
  wide.height = 10;
  IFaderControl stuck(&plug, 0, 0, 50, 8, wide);
  stuck.SetValue(0.3);
  stuck.OnMouseDown(40, 5, &kLeft);
  EXPECT_EQ(stuck.GetValue(), 0.3);
}

TEST_F(StandardControls, FileButtonRunsTheDialogAndRepaintsOnceAfterIt)
{
  for (int32_t api : {1, 0})
  {
    SCOPED_TRACE(api);
    TestPlug plug(api);
    IBitmapStrip strip;
    // Without a graphics object there is no dialog to open.
    IFileSelectorControl loose(&plug, IRectangle(0, 0, 10, 10), strip, IFileSelectorControl::kOpen);
    loose.OnMouseDown(1, 1, &kLeft);
    EXPECT_EQ(loose.GetValue(), 0.0);
    EXPECT_EQ(loose.GetState(), IFileSelectorControl::kIdle);

    auto* g = new TestGraphics(&plug);
    plug.AttachGraphics(g);
    auto* button = new IFileSelectorControl(&plug, IRectangle(0, 0, 10, 10), strip, IFileSelectorControl::kSave);
    g->AttachControl(button);
    g->stateDuringDialog = [button] { return button->GetState(); };
    PaintsWanted(*button);

    button->OnMouseDown(1, 1, &kLeft); // cancelled
    ASSERT_EQ(g->fileRequests.size(), 1u);
    EXPECT_EQ(g->fileRequests[0].action, IFileSelectorControl::kSave);
    EXPECT_EQ(g->fileRequests[0].extensions, api == 1 ? "hv tqm" : "hv tqm fxp");
    EXPECT_EQ(g->fileRequests[0].controlState, IFileSelectorControl::kDialogOpen);
    EXPECT_STREQ(button->GetFile(), "");
    EXPECT_STREQ(button->GetDirectory(), "");
    EXPECT_EQ(button->GetValue(), 1.0);
    EXPECT_TRUE(plug.sent.empty()); // unbound
    // Dirty from the press, then one more paint once the dialog has gone.
    EXPECT_EQ(PaintsWanted(*button), 2);
    EXPECT_EQ(button->GetState(), IFileSelectorControl::kIdle);

    g->chosenFile = "/chosen/a.hv";
    button->OnMouseDown(1, 1, &kLeft);
    EXPECT_STREQ(button->GetFile(), "/chosen/a.hv");
    EXPECT_STREQ(button->GetDirectory(), "/chosen");
    EXPECT_EQ(button->GetValue(), 0.0);
  }
}
} // namespace
