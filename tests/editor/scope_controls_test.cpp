// The oscilloscope's controls on their own: the wave display's three draw modes, gaps and
// held values, and what each button asks of the scope controller.
#include "EditorTestSupport.h"

#include "editor/ScopeControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Halvaren;
using namespace qxtest;

namespace
{
// Records every controller call as a string in `calls`, so each test checks the exact order of
// requests. It also stores the draw mode and trace flags, so getters return what a control or the
// test last set. A trace counts as shown only when its value is exactly 1.0.
class FakeScope : public IScopeController
{
public:
  void SetFreeze(bool frozen) override { calls.push_back(frozen ? "freeze" : "unfreeze"); }
  void Zoom(bool up, double amount) override
  {
    // The amount is truncated for logging, so an amount of 2.5 would log as "2".
    calls.push_back(std::string(up ? "in " : "out ") + std::to_string(int(amount)));
  }
  int32_t GetDrawMode() override { return mode; }
  void SetDrawMode(int32_t m) override
  {
    mode = m;
    calls.push_back("mode " + std::to_string(m));
  }
  bool IsInputShown() override { return input == 1.0; }
  bool IsOutputShown() override { return output == 1.0; }
  void SetInputShown(double v) override
  {
    input = v;
    calls.push_back("input " + std::to_string(int(v)));
  }
  void SetOutputShown(double v) override
  {
    output = v;
    calls.push_back("output " + std::to_string(int(v)));
  }

  std::vector<std::string> calls;
  int32_t mode = 0;
  double input = 1.0;
  double output = 1.0;
};

// The right channel gets the negated value: Entry(2.0, 0.0) puts +2 on the left input and -2 on
// the right.
ScopeEntry Entry(double in, double out, bool gap = false)
{
  ScopeEntry e;
  e.inputLeft = in;
  e.inputRight = -in;
  e.outputLeft = out;
  e.outputRight = -out;
  e.gap = gap;
  return e;
}

// ---- The wave display

struct Scope
{
  // Members are built in declaration order. The plug must exist before the graphics, and the scope
  // and ring before the display, because each takes the others' addresses.
  TestPlug plug;
  TestGraphics* graphics = MakeEditorGraphics(&plug);
  FakeScope scope;
  ScopeRing ring;
  IHvWaveDrawer* display = new IHvWaveDrawer(&plug, 25, 85, Strip(531, 210), &scope, &ring);

  Scope()
  {
    graphics->AttachControl(display);
    plug.AttachGraphics(graphics);
    // 520 entries, one per plot column from x = 30. The newest entry therefore lands at 30 + 519
    // and the oldest at 30.
    ring.Rebuild(520);
  }
  void Draw() { graphics->Repaint(); }
  uint32_t Rgb(int32_t x, int32_t y) { return graphics->Rgb(x, y); }
  // The column of the newest entry and of the one before it.
  static constexpr int32_t kNewest = 30 + 519;
  static constexpr int32_t kPrevious = 30 + 518;
};

// kInputTrace equals kOutputStem, and kInputStem equals kGap. The tests tell these apart only by
// which trace is shown and where they look.
constexpr uint32_t kInputTrace = 0x7F7F7F;
constexpr uint32_t kInputStem = 0x3F3F3F;
constexpr uint32_t kOutputTrace = 0xFFFAFA;
constexpr uint32_t kOutputStem = 0x7F7F7F;
constexpr uint32_t kGap = 0x3F3F3F;
constexpr uint32_t kBlack = 0;

TEST(WaveDisplay, WithBothTracesHiddenShowsOnlyTheCentreLines)
{
  Scope s;
  s.scope.input = s.scope.output = 0.0;
  for (int k = 0; k < 520; ++k)
    s.ring.Write(Entry(0.8, -0.8));
  s.Draw();
  // The quarter height is 200 / 4 = 50. The left centre line is at 90 + 50 = 140 and the right at
  // 90 + 150 = 240.
  EXPECT_EQ(s.display->PlotRect(), IRectangle(30, 90, 551, 290));
  EXPECT_EQ(s.display->QuarterHeight(), 50.0);
  for (int32_t x : {30, 300, 551})
  {
    EXPECT_NE(s.Rgb(x, 140), kBlack) << x;
    EXPECT_NE(s.Rgb(x, 240), kBlack) << x;
    EXPECT_EQ(s.Rgb(x, 140), s.Rgb(30, 140));
  }
  // Black at 139 and 141 shows each centre line is one pixel tall.
  for (int32_t y : {100, 139, 141, 200, 239, 241, 280})
    EXPECT_EQ(s.Rgb(300, y), kBlack) << y;
}

TEST(WaveDisplay, LinesJoinNeighboursAndHoldValuesToTheirHalf)
{
  Scope s;
  s.scope.output = 0.0;
  for (int k = 0; k < 518; ++k)
    s.ring.Write(Entry(0.0, 0.0));
  s.ring.Write(Entry(0.0, 0.0)); // drawn at kPrevious, on the centre lines
  // Left +2 is held to +1, so 140 - 50 = 90. Right -2 is held to -1, so 240 + 50 = 290.
  s.ring.Write(Entry(2.0, 0.0)); // newest: held to +1 (left) and -1 (right)
  s.Draw();
  // Left channel from its centre (140) up to the top of its half (90).
  for (int32_t y : {90, 115, 139})
    EXPECT_EQ(s.Rgb(Scope::kNewest, y), kInputTrace) << y;
  EXPECT_EQ(s.Rgb(Scope::kNewest, 89), kBlack);
  // Right channel from its centre (240) down to the bottom of its half (290).
  for (int32_t y : {241, 265, 290})
    EXPECT_EQ(s.Rgb(Scope::kNewest, y), kInputTrace) << y;
  // The segment joining the previous entry to the newest is drawn in the newest column only.
  EXPECT_EQ(s.Rgb(Scope::kPrevious, 120), kBlack);
}

TEST(WaveDisplay, StemsAndBarsDrawFromTheCentreLine)
{
  Scope s;
  s.scope.input = 0.0; // the output trace alone
  for (int k = 0; k < 518; ++k)
    s.ring.Write(Entry(0.0, 0.0));
  s.ring.Write(Entry(0.0, 0.5));
  // A value of 0.5 is 25 pixels: the left channel is at 140 - 25 = 115 and the right, with -0.5,
  // at 240 + 25 = 265.
  s.ring.Write(Entry(0.0, 0.5)); // left 115, right 265

  // The oldest entry is not drawn: only the centre line shows in the plot's first column.
  s.Draw();
  EXPECT_EQ(s.Rgb(31, 140), kOutputTrace);
  EXPECT_NE(s.Rgb(30, 140), kOutputTrace);

  s.scope.mode = IHvWaveDrawer::kStemsAndLines;
  s.Draw();
  // The stem runs from the centre at 140 to the value at 115, so y = 130 lies on it.
  EXPECT_EQ(s.Rgb(Scope::kNewest, 130), kOutputStem);
  EXPECT_EQ(s.Rgb(Scope::kNewest, 250), kOutputStem);
  EXPECT_EQ(s.Rgb(Scope::kNewest, 115), kOutputTrace); // the line, drawn over its stem's end
  EXPECT_EQ(s.Rgb(Scope::kNewest, 265), kOutputTrace);

  s.scope.mode = IHvWaveDrawer::kBars;
  s.Draw();
  // Mirrored about the centre: 115..165 and 215..265.
  for (int32_t y : {115, 140, 165, 215, 240, 265})
    EXPECT_EQ(s.Rgb(Scope::kNewest, y), kOutputTrace) << y;
  EXPECT_EQ(s.Rgb(Scope::kNewest, 166), kBlack);
  EXPECT_EQ(s.Rgb(Scope::kNewest, 114), kBlack);

  // An unknown mode draws no trace.
  s.scope.mode = 7;
  s.Draw();
  EXPECT_EQ(s.Rgb(Scope::kNewest, 115), kBlack);
}

TEST(WaveDisplay, GapsAndValuesThatAreNotNumbersDrawAsBreaks)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case
  {
    int32_t mode;
    ScopeEntry newest;
    uint32_t atCentre; // the newest column on the left centre line
  };
  // A gap flag or a non-finite input value shows the gap colour on the centre line instead of a
  // trace.
  const Case cases[] = {
      {IHvWaveDrawer::kLines, Entry(0.0, 0.0, true), kGap},
      {IHvWaveDrawer::kBars, Entry(0.0, 0.0, true), kGap},
      {IHvWaveDrawer::kStemsAndLines, Entry(0.0, 0.0, true), kInputTrace}, // this mode marks no gap
      {IHvWaveDrawer::kLines, Entry(nan, 0.0), kGap},
      {IHvWaveDrawer::kLines, Entry(inf, 0.0), kGap},
      {IHvWaveDrawer::kBars, Entry(-inf, 0.0), kGap},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.mode);
    Scope s;
    s.scope.output = 0.0;
    s.scope.mode = c.mode;
    // 519 zeros plus the case's entry fill all 520 columns, so the tested entry is the newest.
    for (int k = 0; k < 519; ++k)
      s.ring.Write(Entry(0.0, 0.0));
    s.ring.Write(c.newest);
    s.Draw();
    EXPECT_EQ(s.Rgb(Scope::kNewest, 140), c.atCentre);
    // Black at y = 100 shows that an infinite value draws no spike toward the edge.
    EXPECT_EQ(s.Rgb(Scope::kNewest, 100), kBlack);
  }
}

// ---- The buttons

struct Buttons
{
  // Every button talks to the same FakeScope, so `calls` holds their requests in the order the
  // test sent them.
  TestPlug plug;
  FakeScope scope;
  IHvFreezeButton freeze{&plug, 35, 295, Strip(84, 70, 2), &scope};
  IHvZoomSwitch minus{&plug, 391, 300, Strip(25, 50, 2), &scope, true};
  IHvZoomSwitch plus{&plug, 516, 300, Strip(25, 50, 2), &scope, false};
  IZoomTextControl text{&plug, IRectangle(417, 306, 517, 322), ITextStyle(), "100 %", &scope};
  IHvDrawModeButton mode{&plug, 119, 300, Strip(64, 75, 3), &scope};
  IHvScopeWaveSwitch input{&plug, 183, 300, Strip(64, 50, 2), &scope, IHvScopeWaveSwitch::kInput};
  IHvScopeWaveSwitch output{&plug, 247, 300, Strip(64, 50, 2), &scope, IHvScopeWaveSwitch::kOutput};
};

TEST(ScopeButtons, FreezeTogglesTheRingAndShowsItsState)
{
  Buttons b;
  b.freeze.OnMouseDown(40, 300, &kLeft);
  EXPECT_TRUE(b.freeze.IsFrozen());
  EXPECT_EQ(b.freeze.GetValue(), 1.0);
  b.freeze.OnMouseDown(40, 300, &kLeft);
  EXPECT_EQ(b.freeze.GetValue(), 0.0);
  EXPECT_EQ(b.scope.calls, (std::vector<std::string>{"freeze", "unfreeze"}));
}

TEST(ScopeButtons, ZoomSwitchesAndTheWheelZoomByTheirSteps)
{
  Buttons b;
  // The value is 1 while the button is held and returns to 0 on mouse up.
  b.plus.OnMouseDown(520, 310, &kLeft);
  EXPECT_EQ(b.plus.GetValue(), 1.0);
  b.plus.OnMouseUp(520, 310, &kLeft);
  EXPECT_EQ(b.plus.GetValue(), 0.0);
  b.plus.OnMouseDown(520, 310, &kRight);
  b.minus.OnMouseDown(395, 310, &kLeft);
  b.minus.OnMouseDown(395, 310, &kRight);
  // For the wheel, the sign of the delta picks in or out and its size is the amount: 3 gives "in
  // 3", -3 gives "out 3".
  b.text.OnMouseWheel(450, 310, &kLeft, 3);
  b.text.OnMouseWheel(450, 310, &kLeft, -3);
  // A left click zooms by 1 and a right click by 4.
  EXPECT_EQ(b.scope.calls, (std::vector<std::string>{"in 1", "in 4", "out 1", "out 4", "in 3", "out 3"}));
  // Over the display as well.
  Scope s;
  s.display->OnMouseWheel(100, 100, &kLeft, 2);
  s.display->OnMouseWheel(100, 100, &kLeft, -1);
  EXPECT_EQ(s.scope.calls, (std::vector<std::string>{"in 2", "out 1"}));
}

TEST(ScopeButtons, TheDrawModeButtonCyclesThroughTheThreeModes)
{
  Buttons b;
  // The mode starts at 0, so clicks set modes 1, 2 and 0. The frame value is mode / 2.
  const double frames[] = {0.5, 1.0, 0.0};
  for (double value : frames)
  {
    b.mode.OnMouseDown(120, 310, &kLeft);
    EXPECT_EQ(b.mode.GetValue(), value);
  }
  EXPECT_EQ(b.scope.calls, (std::vector<std::string>{"mode 1", "mode 2", "mode 0"}));
  // From a mode outside 0..2 the next is lines.
  b.scope.mode = 5;
  b.mode.OnMouseDown(120, 310, &kLeft);
  EXPECT_EQ(b.scope.mode, 0);
}

TEST(ScopeButtons, WaveSwitchesToggleTheirTrace)
{
  Buttons b;
  b.input.OnMouseDown(190, 310, &kLeft);
  b.input.OnMouseDown(190, 310, &kLeft);
  b.output.OnMouseDown(250, 310, &kLeft);
  // The first press on input sends 1 even though the fake already reports the input as shown.
  EXPECT_EQ(b.scope.calls, (std::vector<std::string>{"input 1", "input 0", "output 1"}));
  EXPECT_EQ(b.output.GetValue(), 1.0);
}
} // namespace
