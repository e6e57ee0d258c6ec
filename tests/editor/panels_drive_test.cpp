// Every control of the plug-in tab bound to a parameter, driven with the mouse as a user
// would: press, drag or wheel, release. Each gesture must reach the parameter (inside
// one host edit) and from there the audio unit that the parameter drives. The step
// switches, which step a parameter they are not bound to, follow in a table of their own.
#include "editor/DropDownMenus.h"
#include "editor/HvControls.h"
#include "EditorTestSupport.h"
#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using namespace Halvaren;

enum class Gesture
{
  Drag,  // press in the middle, drag amount pixels up (down when negative), release
  Wheel, // amount notches over the middle (no press)
  Click, // press and release in the middle
  Press, // press and release at x = amount, in the middle row
};

using UnitRead = double (*)(const Quarnix&);

struct Drive
{
  int32_t param;
  double start;
  Gesture gesture;
  int32_t amount;
  double expected;
  UnitRead unit; // null: the parameter drives nothing the test can read
  double unitValue;
};

constexpr double kPi = 3.14159265358979323846;

double Cutoff(double v)
{
  return std::pow(1.5, (std::log(22040.0) - std::log(10.0)) / std::log(1.5) * v + std::log(10.0) / std::log(1.5));
}

// A knob's full height dragged moves it by a quarter, so 0.4 x its height moves it by 0.1.
const Drive kDrives[] = {
    // input panel (50 and 35 pixel knobs, a five-frame switch)
    {kParamInputVolume, 0.5, Gesture::Drag, 20, 0.6, [](const Quarnix& q) { return q.inputStage.volume; }, 0.6},
    {kParamInputDCOffset, 0.5, Gesture::Wheel, 3, 0.53, [](const Quarnix& q) { return q.inputStage.offsetValue; },
     0.53},
    {kParamInputSaturation, 0.5, Gesture::Drag, 14, 0.6,
     [](const Quarnix& q) { return q.inputStage.saturator.amount; }, 0.6},
    {kParamInputMode, 0.0, Gesture::Click, 0, 0.25, [](const Quarnix& q) { return double(q.inputStage.channelMode); },
     1},
    // output panel
    {kParamOutputPan, 0.5, Gesture::Drag, -14, 0.4, [](const Quarnix& q) { return q.currentProgram.Get(38); }, 0.4},
    {kParamOutputSaturation, 0.5, Gesture::Drag, 14, 0.6,
     [](const Quarnix& q) { return q.outputSaturator.amount; }, 0.6},
    {kParamDryWet, 0.5, Gesture::Wheel, -5, 0.45, [](const Quarnix& q) { return q.currentProgram.Get(40); }, 0.45},
    {kParamLimiterLevel, 0.5, Gesture::Drag, 14, 0.6, [](const Quarnix& q) { return q.outputLimiter.threshold; },
     0.6},
    {kParamLimiterMode, 1.0, Gesture::Click, 0, 0.0, [](const Quarnix& q) { return double(q.outputLimiter.mode); },
     0},
    {kParamOutputVolume, 0.5, Gesture::Drag, 20, 0.6, [](const Quarnix& q) { return q.currentProgram.Get(43); }, 0.6},
    // greyed for good: presses pass through it, nothing changes
    {kParamOversampling, 0.0, Gesture::Click, 0, 0.0, nullptr, 0},
    // preset panel
    {kParamBypassAll, 0.0, Gesture::Click, 0, 1.0, [](const Quarnix& q) { return q.currentProgram.Get(37); }, 1},
    // filter FX panel (the fader's handle centre follows the pointer over 104 - 17 pixels)
    {kParamFilterOnOff, 1.0, Gesture::Click, 0, 0.0, [](const Quarnix& q) { return double(q.filterUnit.GetBypass()); },
     1},
    {kParamFilterDrive, 0.5, Gesture::Drag, 12, 0.6, [](const Quarnix& q) { return q.filterUnit.saturator.amount; },
     0.6},
    {kParamFilterBalance, 0.0, Gesture::Press, 161, 43.0 / 87.0, [](const Quarnix& q) { return q.filterUnit.balance; },
     43.0 / 87.0},
    {kParamFilterCutoff, 0.5, Gesture::Drag, 16, 0.6, [](const Quarnix& q) { return q.filterUnit.cutoff; }, Cutoff(0.6)},
    {kParamFilterResonance, 0.5, Gesture::Wheel, 2, 0.52, [](const Quarnix& q) { return q.filterUnit.resonance; },
     0.52},
    {kParamFilterTransition, 0.0, Gesture::Wheel, 30, 0.3,
     [](const Quarnix& q) { return double(q.filterUnit.transitionSamples); }, 512},
    // modulation FX panel
    {kParamModulationOnOff, 0.0, Gesture::Click, 0, 1.0,
     [](const Quarnix& q) { return double(q.ringModulator.GetBypass()); }, 0},
    {kParamRingModAmount, 0.5, Gesture::Drag, 12, 0.6, [](const Quarnix& q) { return q.ringModulator.amount; }, 0.6},
    {kParamRingModFrequency, 0.25, Gesture::Wheel, -2, 0.23, [](const Quarnix& q) { return q.ringModulator.frequency; },
     0.23},
    {kParamRingModWaveform, 0.5, Gesture::Drag, 12, 0.6, [](const Quarnix& q) { return double(q.ringModulator.waveform); },
     2},
    {kParamPhaserDepth, 0.5, Gesture::Drag, 12, 0.6, [](const Quarnix& q) { return q.phaser.depth; }, 0.6},
    {kParamPhaserFeedback, 0.5, Gesture::Drag, 12, 0.6, [](const Quarnix& q) { return q.phaser.feedback; },
     0.6 * 0.999},
    {kParamPhaserRate, 0.5, Gesture::Drag, 12, 0.6, [](const Quarnix& q) { return q.phaser.lfoIncrement; },
     0.6 / 44100.0 * 2.0 * kPi * 20.0},
    {kParamPhaserTempoSync, 0.0, Gesture::Wheel, 10, 0.1, nullptr, 0},
    // distortion panel
    {kParamDistortionOnOff, 1.0, Gesture::Click, 0, 0.0,
     [](const Quarnix& q) { return double(q.AudioStage().distortion.bypass); }, 1},
    {kParamDistortionAmount, 0.5, Gesture::Drag, 16, 0.6,
     [](const Quarnix& q) { return q.AudioStage().distortion.amount; }, 0.6},
    {kParamDistortionMode, 0.0, Gesture::Click, 0, 0.5,
     [](const Quarnix& q) { return double(q.AudioStage().distortion.mode); }, 1},
    {kParamBitQuantization, 0.5, Gesture::Drag, 12, 0.6, [](const Quarnix& q) { return q.AudioStage().bitReducer.bits; },
     1.0 + 63.0 * 0.36},
    {kParamSampleRateReduction, 0.5, Gesture::Drag, 12, 0.6,
     [](const Quarnix& q) { return q.AudioStage().sampleRateReducer.ratio; }, 0.216},
    {kParamGateLevel, 0.5, Gesture::Drag, 12, 0.6, [](const Quarnix& q) { return q.AudioStage().noiseGate.level; },
     0.6},
    {kParamShaperAmount, 0.5, Gesture::Drag, 16, 0.6, [](const Quarnix& q) { return q.AudioStage().dynShaper.amount; },
     0.36},
    {kParamShaperInvert, 0.0, Gesture::Click, 0, 1.0,
     [](const Quarnix& q) { return double(q.AudioStage().dynShaper.invert); }, 1},
    {kParamShaperWaveform, 0.0, Gesture::Wheel, 50, 0.5,
     [](const Quarnix& q) { return double(q.AudioStage().dynShaper.waveform); }, 1},
    {kParamShaperPolarity, 0.5, Gesture::Click, 0, 1.0,
     [](const Quarnix& q) { return double(q.AudioStage().dynShaper.polarity); }, 2},
    // equaliser panel
    {kParamEqBass, 0.5, Gesture::Drag, 12, 0.6, [](const Quarnix& q) { return q.equalizer.lowControl; }, 0.6},
    {kParamEqMid, 0.5, Gesture::Wheel, -10, 0.4, [](const Quarnix& q) { return q.equalizer.midControl; }, 0.4},
    {kParamEqHigh, 0.5, Gesture::Drag, -12, 0.4, [](const Quarnix& q) { return q.equalizer.highControl; }, 0.4},
    {kParamDumpExpand, 0.5, Gesture::Drag, 12, 0.6, [](const Quarnix& q) { return q.dumpExpand.sweep; }, 0.6},
};

// The one control of the plug-in tab bound to param.
IControl* BoundControl(qxtest::Panels& editor, int32_t param)
{
  IControl* found = nullptr;
  for (const int32_t index : editor.plug->PlugInTabList)
  {
    IControl* c = editor.Graphics().GetControl(index);
    // Captions show the parameter; the control that sets it is the one with an image.
    if (c->ParamIdx() == param && !dynamic_cast<ITextControl*>(c))
    {
      EXPECT_EQ(found, nullptr) << "two controls set parameter " << param;
      found = c;
    }
  }
  return found;
}
} // namespace

TEST(PanelDrive, EveryBoundControlReachesItsParameterAndItsUnit)
{
  qxtest::Panels editor;
  Quarnix& plug = *editor.plug;
  IGraphics& graphics = editor.Graphics();
  const IMouseModifiers& left = qxtest::kLeft;
  for (const Drive& d : kDrives)
  {
    SCOPED_TRACE("parameter " + std::to_string(d.param));
    IControl* c = BoundControl(editor, d.param);
    ASSERT_NE(c, nullptr);
    c->SetValue(d.start);
    c->SetDirty(true);
    plug.begun.clear();
    plug.ended.clear();
    const IRectangle r = c->GetRect();
    const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    switch (d.gesture)
    {
    case Gesture::Drag:
      graphics.OnMouseDown(x, y, &left);
      ASSERT_EQ(graphics.GetCapture() >= 0 ? graphics.GetControl(graphics.GetCapture()) : nullptr, c);
      c->OnMouseDrag(x, y - d.amount, 0, -d.amount, &left);
      graphics.OnMouseUp(x, y - d.amount, &left);
      break;
    case Gesture::Wheel: c->OnMouseWheel(x, y, &left, d.amount); break;
    case Gesture::Click:
      graphics.OnMouseDown(x, y, &left);
      graphics.OnMouseUp(x, y, &left);
      break;
    case Gesture::Press:
      graphics.OnMouseDown(d.amount, y, &left);
      graphics.OnMouseUp(d.amount, y, &left);
      break;
    }
    EXPECT_NEAR(plug.GetParam(d.param)->value, d.expected, 1e-12);
    EXPECT_NEAR(c->GetValue(), d.expected, 1e-12);
    if (d.unit)
    {
      EXPECT_NEAR(d.unit(plug), d.unitValue, 1e-9 * std::max(1.0, std::fabs(d.unitValue)));
    }
    // One host edit of the parameter around the gesture: a press opens it and the release
    // closes it, a wheel step is one of its own. A greyed control opens none.
    const bool edited = !c->IsGreyed();
    EXPECT_EQ(plug.begun, edited ? std::vector<int>{d.param} : std::vector<int>{});
    EXPECT_EQ(plug.ended, edited ? std::vector<int>{d.param} : std::vector<int>{});
  }
}

namespace
{
struct Step
{
  const char* what;
  int32_t x, y; // a point on the switch
  int32_t param;
  double start;
  std::vector<double> afterEachPress;
};

const Step kSteps[] = {
    {"filter 1 type wraps", 60, 175, kParamFilter1Type, 1.0, {0.0, 1.0 / 11.0}},
    {"filter 2 type", 230, 175, kParamFilter2Type, 0.0, {1.0 / 11.0, 2.0 / 11.0}},
    {"previous curve stops at the first", 210, 250, kParamDistortionType, 1.0 / 42.0, {0.0, 0.0}},
    {"next curve stops at the last", 370, 250, kParamDistortionType, 41.0 / 42.0, {1.0, 1.0}},
    {"interpolation cycles", 180, 295, kParamDistortionInterpolation, 0.0, {0.5, 1.0, 0.0}},
    {"shaper mode cycles", 372, 272, kParamShaperMode, 0.0, {1.0 / 3.0, 2.0 / 3.0, 1.0, 0.0}},
};
} // namespace

TEST(PanelDrive, StepSwitchesStepTheParameterTheyHold)
{
  qxtest::Panels editor;
  Quarnix& plug = *editor.plug;
  const IMouseModifiers& left = qxtest::kLeft;
  for (const Step& s : kSteps)
  {
    SCOPED_TRACE(s.what);
    plug.SetParamFromEditor(s.param, s.start);
    ASSERT_DOUBLE_EQ(plug.currentProgram.Get(s.param), s.start);
    for (const double expected : s.afterEachPress)
    {
      plug.sent.clear();
      plug.begun.clear();
      plug.ended.clear();
      editor.Graphics().OnMouseDown(s.x, s.y, &left);
      editor.Graphics().OnMouseUp(s.x, s.y, &left);
      EXPECT_NEAR(plug.GetParam(s.param)->value, expected, 1e-12);
      EXPECT_NEAR(plug.currentProgram.Get(s.param), expected, 1e-12);
      // Sent even when the value stayed, as one host edit of the stepped parameter.
      ASSERT_FALSE(plug.sent.empty());
      EXPECT_EQ(plug.sent.back().first, s.param);
      EXPECT_EQ(plug.begun, std::vector<int>{s.param});
      EXPECT_EQ(plug.ended, std::vector<int>{s.param});
    }
  }
  // The units follow the last step of each.
  EXPECT_EQ(plug.filterUnit.typeA, 1);
  EXPECT_EQ(plug.filterUnit.typeB, 2);
  EXPECT_EQ(plug.AudioStage().distortion.curveType, 42);
  EXPECT_EQ(plug.AudioStage().dynShaper.mode, 0);
}

#if !defined(_WIN32)
// The drop-downs, unbound, apply their choice to the plug-in. A real popup would wait for
// a user under Windows, so these run on the headless graphics object only.
namespace
{
struct MenuPick
{
  const char* what;
  int32_t x, y; // a point on the drop-down
  int32_t entry; // the top-level entry chosen
  // Whether the plug-in took the choice; menuText is the chosen entry's text.
  bool (*took)(Quarnix& plug, const std::string& menuText);
  // The parameter whose host edit the choice is, -1 for none (a preset's values go to
  // the host as the binding sends a preset).
  int param;
};

const MenuPick kPicks[] = {
    {"filter 1 type", 75, 201, 11,
     [](Quarnix& q, const std::string&) { return q.GetParam(kParamFilter1Type)->value == 1.0 && q.filterUnit.typeA == 11; },
     kParamFilter1Type},
    {"filter 2 type", 249, 201, 0,
     [](Quarnix& q, const std::string&) { return q.GetParam(kParamFilter2Type)->value == 0.0 && q.filterUnit.typeB == 0; },
     kParamFilter2Type},
    {"curve", 297, 254, 5,
     [](Quarnix& q, const std::string& text) {
       return IHvVrennPresetMenu::MakeItemText(q.GetCurveType()) == text &&
              q.GetParam(kParamDistortionType)->value == q.GetCurveType() / 42.0;
     },
     kParamDistortionType},
    {"preset", 168, 446, 2,
     [](Quarnix& q, const std::string& text) { return q.GetCurrentPresetIdx() == 2 && q.GetCurrentPresetText() == text; },
     -1},
};
} // namespace

TEST(PanelDrive, DropDownsApplyTheirChoice)
{
  qxtest::Panels editor;
  Quarnix& plug = *editor.plug;
  qxtest::SetParam(plug, kParamFilter1Type, 0.0);
  qxtest::SetParam(plug, kParamFilter2Type, 1.0);
  for (const MenuPick& pick : kPicks)
  {
    SCOPED_TRACE(pick.what);
    std::string chosen;
    editor.gui->menuChoice = [&](IMenu& menu) -> IMenu* {
      if (pick.entry >= menu.NEntries())
        return nullptr;
      menu.chosenIndex = pick.entry;
      chosen = menu.GetEntry(pick.entry)->text.Get();
      return &menu;
    };
    plug.begun.clear();
    plug.ended.clear();
    editor.gui->Click(pick.x, pick.y);
    ASSERT_FALSE(chosen.empty());
    // What the menus show follows from the editor's next tick.
    editor.Tick();
    EXPECT_TRUE(pick.took(plug, chosen)) << chosen;
    // A choice of a parameter's value is one host edit of it.
    const std::vector<int> edits = pick.param >= 0 ? std::vector<int>{pick.param} : std::vector<int>{};
    EXPECT_EQ(plug.begun, edits);
    EXPECT_EQ(plug.ended, edits);
  }
}
#endif
