#include "EditorTestSupport.h"
#include "Pacing.h"

#include "editor/HvControls.h"
#include "units/OutputUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

using namespace qxtest;
using gfxtest::PaintsWanted;
using Halvaren::EditorTab;
using Halvaren::IHvTabButton;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::string Num(double v)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Everything a control can reach: the plug-in base with its presets and graphics object,
// the fake editor interfaces and the held peaks.
struct Rig
{
  PresetPlug plug;
  Log log;
  FakeTabs tabs{log};
  FakeFiles files{log};
  FakeCurves curves{log};
  std::atomic<double> peakLeft{0.5};
  std::atomic<double> peakRight{0.25};
  std::atomic<bool> resetRequest{false};
  PeakHold peaks{peakLeft, peakRight, resetRequest};
  TestGraphics* graphics = plug.Graphics();
  IBitmapStrip strip = Strip(48, 40, 2);
};

// What a press did, in one line: the interface calls, the web addresses asked for, then
// the plug-in's preset, host notifications, parameters sent, the peaks, and the control's
// value.
std::string Outcome(Rig& r, const IControl& c, int startPreset)
{
  std::vector<std::string> parts = r.log;
  for (const std::string& url : r.graphics->opened)
    parts.push_back("url " + url);
  if (r.plug.GetCurrentPresetIdx() != startPreset)
    parts.push_back("preset " + std::to_string(r.plug.GetCurrentPresetIdx()));
  if (r.plug.programChanges)
    parts.push_back("notified " + std::to_string(r.plug.programChanges));
  if (r.plug.sent.size() == size_t(IEffectBase::kNumParams))
    parts.push_back("sent all");
  else
    for (auto [index, value] : r.plug.sent)
      parts.push_back("param " + std::to_string(index) + "=" + Num(value));
  if (r.peakLeft != 0.5 || r.peakRight != 0.25)
    parts.push_back("peaks " + Num(r.peakLeft) + "/" + Num(r.peakRight));
  if (r.resetRequest)
    parts.push_back("reset requested");
  parts.push_back("value " + Num(c.GetValue()));
  return Join(parts, "; ");
}

enum class Act
{
  Press,
  RightPress,
  DoubleClick,
};

struct ControlCase
{
  const char* what;
  std::function<IControl*(Rig&)> make;
  Act act;
  std::string expected;
  int startPreset = 0;
  std::function<void(Rig&)> setUp = nullptr;
};

TEST(HvControls, EveryControlReactsToAPressAsItsRoleSays)
{
  auto tab = [](EditorTab shown) {
    return [shown](Rig& r) -> IControl* { return new IHvTabButton(&r.plug, 0, 0, r.strip, &r.tabs, shown); };
  };
  auto url = [](const char* first, const char* fallback) {
    return [first, fallback](Rig& r) -> IControl* { return new IHvUrlButton(&r.plug, 0, 0, r.strip, first, fallback); };
  };
  auto preset = [](int32_t direction) {
    return [direction](Rig& r) -> IControl* { return new IHvPresetSwitch(&r.plug, 0, 0, r.strip, direction); };
  };
  auto file = [](int32_t action, const char* chosen) {
    return [action, chosen](Rig& r) -> IControl* {
      r.graphics->chosenFile = chosen;
      return new IHvFileSelector(&r.plug, IRectangle(0, 0, 48, 20), r.strip, action, &r.files);
    };
  };
  auto reset = [](Rig& r) -> IControl* { return new IHvResetButton(&r.plug, 0, 0, r.strip, &r.curves, r.peaks); };
  auto audioRuns = [](Rig& r) { r.curves.active = true; };
  auto firstFails = [](Rig& r) { r.graphics->unreachable.insert("https://first"); };

  const ControlCase cases[] = {
      {"plug-in tab", tab(EditorTab::PlugIn), Act::Press, "ShowPlugInTab; value 1"},
      {"scope tab", tab(EditorTab::Scope), Act::Press, "ShowScopeTab; value 1"},
      {"about tab", tab(EditorTab::About), Act::Press, "ShowAboutTab; value 1"},
      {"tab of no page", tab(static_cast<EditorTab>(5)), Act::Press, "value 1"},
      // A double click shows the tab again; it does not step the button to released.
      {"scope tab, double click", tab(EditorTab::Scope), Act::DoubleClick, "ShowScopeTab; value 1"},
      {"link, first opens", url("https://first", "https://second"), Act::Press, "url https://first; value 1"},
      {"link, first fails", url("https://first", "https://second"), Act::Press,
       "url https://first; url https://second; value 1", 0, firstFails},
      {"link, no first", url("", "https://second"), Act::Press, "url https://second; value 1"},
      {"link, none", url("", ""), Act::Press, "value 1"},
      {"next preset", preset(1), Act::Press, "preset 1; notified 1; sent all; value 1"},
      {"next preset by ten", preset(1), Act::RightPress, "preset 15; notified 1; sent all; value 1", 5},
      {"previous preset by ten", preset(0), Act::RightPress, "preset 40; notified 1; sent all; value 1", 50},
      // Nothing lies that way, but the host still hears of it and gets every value.
      {"previous preset at the first", preset(0), Act::Press, "notified 1; sent all; value 1"},
      {"next preset by ten near the last", preset(1), Act::RightPress, "notified 1; sent all; value 1", 95},
      {"next preset, double click", preset(1), Act::DoubleClick, "preset 4; notified 1; sent all; value 1", 3},
      {"reset while stopped", reset, Act::Press, "peaks 0/0; value 1"},
      {"reset while audio runs", reset, Act::Press, "reset requested; value 1", 0, audioRuns},
      {"restore curve",
       [](Rig& r) -> IControl* { return new IHvRestoreCurveButton(&r.plug, 0, 0, r.strip, &r.curves); }, Act::Press,
       "action 0; value 1"},
      {"load program", file(IFileSelectorControl::kOpen, "/songs/a.tqm"), Act::Press,
       "LoadProgram /songs/a.tqm; value 1"},
      {"load FXP", file(IFileSelectorControl::kOpen, "/songs/a.fxp"), Act::Press, "LoadFxp /songs/a.fxp; value 1"},
      // The extension test is a case-sensitive search anywhere in the path.
      {"save, .fxp inside the name", file(IFileSelectorControl::kSave, "/songs/a.fxp.hv"), Act::Press,
       "SaveFxp /songs/a.fxp.hv; value 1"},
      {"save, upper-case FXP", file(IFileSelectorControl::kSave, "/songs/A.FXP"), Act::Press,
       "SaveProgram /songs/A.FXP; value 1"},
      {"save cancelled", file(IFileSelectorControl::kSave, ""), Act::Press, "value 1"},
      {"caption", [](Rig& r) -> IControl* {
         return new IHvCaptionControl(&r.plug, IRectangle(0, 0, 60, 16), 0, LabelStyle(), IHvCaptionControl::kPercent);
       },
       Act::Press, "value 0"},
  };
  for (const ControlCase& c : cases)
  {
    Rig r;
    r.plug.SetCurrentPresetIdx(c.startPreset);
    if (c.setUp)
      c.setUp(r);
    std::unique_ptr<IControl> control(c.make(r));
    EXPECT_EQ(control->ParamIdx(), dynamic_cast<IHvCaptionControl*>(control.get()) ? 0 : -1) << c.what;
    switch (c.act)
    {
    case Act::Press:
      control->OnMouseDown(1, 1, &kLeft);
      break;
    case Act::RightPress:
      control->OnMouseDown(1, 1, &kRight);
      break;
    case Act::DoubleClick:
      control->OnMouseDblClick(1, 1, &kLeft);
      break;
    }
    EXPECT_EQ(Outcome(r, *control, c.startPreset), c.expected) << c.what;
    EXPECT_TRUE(r.plug.begun.empty() && r.plug.ended.empty()) << c.what;
  }
}

TEST(HvControls, MomentaryButtonsSpringBackThroughTheGraphicsObjectAndEditTheSteppedParameter)
{
  Rig r;
  auto* step = new IHvModeSwitch(&r.plug, 0, 0, r.strip, 9, 12, true, 1);
  r.graphics->AttachControl(step);
  r.graphics->OnMouseDown(5, 5, &kLeft);
  EXPECT_EQ(step->GetValue(), 1.0);
  r.graphics->OnMouseUp(5, 5, &kLeft);
  EXPECT_EQ(step->GetValue(), 0.0);
  // The stepped parameter was set once, and only it, as one host edit of its own: the
  // pressed and released values of the unbound button reach no parameter.
  EXPECT_EQ(r.plug.sent, (std::vector<std::pair<int, double>>{{9, 1.0 / 11.0}}));
  EXPECT_EQ(r.plug.begun, std::vector<int>{9});
  EXPECT_EQ(r.plug.ended, std::vector<int>{9});
}

TEST(HvControls, ModeSwitchSteps)
{
  const struct
  {
    double v;
    int32_t states;
    bool wrap, up, ten;
    double expected;
  } cases[] = {
      {1.0, 43, false, true, false, 1.0},               // last state, no wrap: stays
      {35.0 / 42.0, 43, false, true, true, 1.0},        // ten up from 35: held at the last
      {10.0 / 42.0, 43, false, false, true, 0.0},       // ten down from 10: the first
      {5.0 / 42.0, 43, false, false, true, 0.0},        // ten down from 5: held at the first
      {20.0 / 42.0, 43, false, false, false, 19.0 / 42.0},
      {0.0, 43, false, false, false, 0.0},              // first state, no wrap: stays
      {0.0, 12, true, false, false, 1.0},               // wraps down to state 11
      {1.0, 12, true, true, false, 0.0},                // wraps up to state 0
      {0.5, 3, true, true, false, 1.0},
      {1.0 / 3.0, 4, true, true, false, 2.0 / 3.0},
      {0.04, 12, true, true, false, 1.0 / 11.0},        // 0.04 is state 0
      {kNaN, 12, true, true, false, 1.0 / 11.0},        // not a number counts as 0
      // Fewer than two states: nothing to step to, and nothing divided by zero.
      {0.7, 1, true, true, false, 0.7},
      {0.7, 1, false, false, true, 0.7},
      {0.3, 0, true, true, false, 0.3},
      {kInf, 1, true, true, false, 0.0},
      {0.3, -4, true, false, true, 0.3},
  };
  for (const auto& c : cases)
  {
    const double got = IHvModeSwitch::Step(c.v, c.states, c.wrap, c.up, c.ten);
    EXPECT_DOUBLE_EQ(got, c.expected) << c.v << " of " << c.states << " states, up " << c.up << ", ten " << c.ten;
  }
}

TEST(HvControls, ModeSwitchStepsFromTheRecordAndAlwaysSendsIt)
{
  Rig r;
  r.plug.GetParam(24)->SetNormalized(1.0);
  IHvModeSwitch next(&r.plug, 0, 0, r.strip, 24, 43, false, 1);
  // Unbound: the editor's loops over bound controls (tooltips, grey-out) pass it by.
  EXPECT_EQ(next.ParamIdx(), -1);
  EXPECT_EQ(next.SteppedParam(), 24);
  next.OnMouseDown(0, 0, &kLeft);
  EXPECT_EQ(r.plug.GetParam(24)->GetNormalized(), 1.0);
  EXPECT_EQ(r.plug.sent, (std::vector<std::pair<int, double>>{{24, 1.0}}));

  // Two quick presses step twice, each from the other's result.
  r.plug.GetParam(9)->SetNormalized(0.0);
  IHvModeSwitch type(&r.plug, 0, 0, r.strip, 9, 12, true, 1);
  r.plug.sent.clear();
  type.OnMouseDown(0, 0, &kLeft);
  type.OnMouseDown(0, 0, &kLeft);
  EXPECT_DOUBLE_EQ(r.plug.GetParam(9)->GetNormalized(), 2.0 / 11.0);
  ASSERT_EQ(r.plug.sent.size(), 2u);
  EXPECT_DOUBLE_EQ(r.plug.sent[1].second, 2.0 / 11.0);

  // A single-state switch sends its value unchanged.
  r.plug.GetParam(26)->SetNormalized(0.4);
  IHvModeSwitch one(&r.plug, 0, 0, r.strip, 26, 1, true, 1);
  r.plug.sent.clear();
  one.OnMouseDown(0, 0, &kLeft);
  EXPECT_DOUBLE_EQ(r.plug.GetParam(26)->GetNormalized(), 0.4);
  ASSERT_EQ(r.plug.sent.size(), 1u);
  EXPECT_EQ(r.plug.sent[0].first, 26);
  EXPECT_DOUBLE_EQ(r.plug.sent[0].second, 0.4);
}

TEST(HvControls, CaptionFormats)
{
  const struct
  {
    int32_t mode;
    double v;
    double scale, offset;
    const char* unit;
    const char* text;
  } cases[] = {
      {0, 0.5, 1, 0, "", "-6.0dB"},   {0, 1.0, 1, 0, "", "0.0dB"},      {0, 0.0, 1, 0, "", "-oodB"},
      {1, 0.5, 1, 0, "", "50.0%"},    {2, 0.75, 1, 0, "", "6.000"},     {3, 0.25, 1, 0, "", "-0.500"},
      {4, 0.25, 1, 0, "", "-0.250"},  {5, 0.5, 20, 0, "Hz", "10.000Hz"}, {6, 0.25, 4000, 0, "Hz", "1000.0Hz"},
      {6, 1.0, 4000, 20, "Hz", "4020.0Hz"}, {7, 0.75, 1, 0, "", "0.500"}, {8, 0.0, 1, 0, "", "off"},
      {8, 1.0 / 9.0, 1, 0, "", "1/16x"}, {8, 0.5, 1, 0, "", "1.0x"},   {8, 1.0, 1, 0, "", "16.0x"},
      {8, kNaN, 1, 0, "", "1.0x"},    {8, 3.0, 1, 0, "", "1.0x"},
  };
  for (const auto& c : cases)
  {
    IHvCaptionControl caption(nullptr, IRectangle(0, 0, 60, 16), 0, LabelStyle(), c.mode, c.scale, c.offset, c.unit);
    char text[64];
    ASSERT_TRUE(caption.FormatValue(c.v, text, sizeof text)) << c.mode;
    EXPECT_STREQ(text, c.text) << "mode " << c.mode << " at " << c.v;
  }
  EXPECT_STREQ(GetTempoSyncFactorText(-1), "1.0x");
  EXPECT_STREQ(GetTempoSyncFactorText(10), "1.0x");

  // Drawn, a caption shows its parameter; a mode without a format of its own shows the
  // framework caption (display text and unit label).
  Rig r;
  r.plug.GetParam(14)->InitDouble("Ring Frequency", 0.25, 0.0, 1.0, 0.01, "Hz");
  IHvCaptionControl ring(&r.plug, IRectangle(0, 0, 60, 16), 14, LabelStyle(), IHvCaptionControl::kScaledCoarse,
                         4000.0, 0.0, "Hz");
  IHvCaptionControl plain(&r.plug, IRectangle(0, 0, 60, 16), 14, LabelStyle(), 9);
  // Captions show the value the editor gave them.
  ring.TakeValueFromPlugIn(0.25);
  plain.TakeValueFromPlugIn(0.25);
  ring.Draw(r.graphics);
  plain.Draw(r.graphics);
  EXPECT_STREQ(ring.GetText(), "1000.0Hz");
  EXPECT_STREQ(plain.GetText(), "0.25 Hz");
}

TEST(HvControls, MaxLevelTextTurnsRedOnlyAboveZeroDecibels)
{
  const IArgbColor red(255, 255, 0, 0);
  const IArgbColor cyan(255, 127, 255, 255);
  const struct
  {
    double peak;
    const char* text;
    IArgbColor colour;
  } cases[] = {
      {0.0, "MAX LEVEL: -oo dB", cyan},   {-0.5, "MAX LEVEL: -oo dB", cyan}, {kNaN, "MAX LEVEL: -oo dB", cyan},
      {0.5, "MAX LEVEL: -6.021 dB", cyan}, {1.0, "MAX LEVEL: 0.000 dB", cyan}, {1.5, "MAX LEVEL: 3.522 dB", red},
  };
  Rig r;
  IHvMaxLevelText text(&r.plug, IRectangle(0, 0, 150, 16), LabelStyle(), r.peaks);
  EXPECT_STREQ(text.GetText(), "MAX LEVEL: -oo dB");
  for (const auto& c : cases)
  {
    text.SetPeak(c.peak);
    EXPECT_STREQ(text.GetText(), c.text) << c.peak;
    const IArgbColor& colour = text.TextStyle().color;
    EXPECT_EQ(colour.ToPixel(), c.colour.ToPixel()) << c.peak;
  }

  // The draw reads the higher of the two held peaks; an unchanged text asks for no paint.
  r.peakLeft = 0.25;
  r.peakRight = 2.0;
  PaintsWanted(text);
  text.Draw(r.graphics);
  EXPECT_STREQ(text.GetText(), "MAX LEVEL: 6.021 dB");
  EXPECT_EQ(PaintsWanted(text), 1);
  text.Draw(r.graphics);
  EXPECT_EQ(PaintsWanted(text), 0);
}

TEST(HvControls, HostInfoTextIsBoundedAndShowsOddValuesAsZero)
{
  Rig r;
  IHvHostInfoText info(&r.plug, IRectangle(0, 0, 260, 16), LabelStyle());
  info.SetHostInfo(44100.0, 120.0);
  EXPECT_STREQ(info.GetText(), "SAMPLE RATE: 44100.00 Hz    TEMPO: 120.000 BPM");
  info.SetHostInfo(kNaN, -kInf);
  EXPECT_STREQ(info.GetText(), "SAMPLE RATE:    0.00 Hz    TEMPO:   0.000 BPM");
  // A rate of 1e300 has 301 digits: the text stays within its bound.
  info.SetHostInfo(1e300, 1e300);
  EXPECT_LT(std::strlen(info.GetText()), 96u);
  EXPECT_EQ(std::string(info.GetText()).rfind("SAMPLE RATE: 1000000", 0), 0u);

  // Drawn, it reads the plug-in's rate and the host's tempo, and asks for a paint only
  // when they change.
  r.plug.SetSampleRateField(48000.0);
  r.plug.tempo = 90.5;
  info.Draw(r.graphics);
  EXPECT_STREQ(info.GetText(), "SAMPLE RATE: 48000.00 Hz    TEMPO:  90.500 BPM");
  PaintsWanted(info);
  info.Draw(r.graphics);
  EXPECT_EQ(PaintsWanted(info), 0);
}

TEST(HvControls, EyesGlowRedWithTheLevelAndShowOddLevelsAsDark)
{
  const struct
  {
    double level;
    int32_t red;
  } cases[] = {{0.0, 0}, {0.5, 127}, {1.0, 255}, {-1.0, 255}, {1.5, 255}, {kNaN, 0}, {kInf, 0}, {-kInf, 0}};
  for (const auto& c : cases)
  {
    const IArgbColor colour = IHvVuEyeDrawer::EyeColour(c.level);
    EXPECT_EQ(colour.ToPixel(), IArgbColor(255, c.red, 0, 0).ToPixel()) << c.level;
  }

  // Drawn: the left eye fills the lower-left half of its rectangle, the right eye the
  // lower-right half, each by its own channel.
  Rig r;
  Halvaren::EnvFollower follower;
  follower.SetTimes(1e-6, 1e-6); // the envelopes reach the block's levels at once
  Halvaren::StereoBuffer block;
  block.Reserve(8);
  for (int i = 0; i < 8; ++i)
  {
    block.left[i] = 1.0;
    block.right[i] = -0.5;
  }
  follower.ProcessBlock(block, 8);
  r.graphics->AttachControl(new IHvVuEyeDrawer(&r.plug, IRectangle(10, 10, 50, 50), &follower, true));
  r.graphics->AttachControl(new IHvVuEyeDrawer(&r.plug, IRectangle(60, 10, 100, 50), &follower, false));
  r.graphics->Repaint();
  EXPECT_EQ(r.graphics->Pixel(14, 45), 0xFFFF0000u); // near the left eye's right angle
  EXPECT_EQ(r.graphics->Pixel(45, 14), 0xFF000000u); // the left eye's empty half
  EXPECT_EQ(r.graphics->Pixel(95, 45), 0xFF7F0000u); // the right eye at half a level
  EXPECT_EQ(r.graphics->Pixel(65, 14), 0xFF000000u);
}

TEST(HvControls, EyesDrawWhileTheAudioThreadMovesTheEnvelopes)
{
  // The audio block feeds the follower while the window thread paints the eye; the eye
  // reads only what a finished block published.
  Rig r;
  Halvaren::EnvFollower follower;
  follower.SetTimes(1e-6, 1e-6);
  auto* eye = new IHvVuEyeDrawer(&r.plug, IRectangle(10, 10, 50, 50), &follower, true);
  r.graphics->AttachControl(eye);
  // A race needs time to show: the test command's ThreadSanitizer run asks for hundreds of
  // milliseconds of blocks through QX_RACE_MS; otherwise 400 blocks are enough to check
  // the drawing. The audio thread runs a block every quarter millisecond.
  const char* raceMs = std::getenv("QX_RACE_MS");
  const int blocks = std::max(400, raceMs ? 4 * std::atoi(raceMs) : 0) / 2 * 2;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    Halvaren::StereoBuffer block;
    block.Reserve(64);
    qxtest::Pacer pacer(std::chrono::microseconds(250));
    // Blocks alternate between a quarter and full scale; the last one is always full scale.
    for (int k = 0; k < blocks; ++k)
    {
      for (int i = 0; i < 64; ++i)
        block.left[i] = block.right[i] = (k % 2) ? 1.0 : 0.25;
      follower.ProcessBlock(block, 64);
      pacer.Wait();
    }
    done = true;
  });
  while (!done)
    r.graphics->Draw(eye->GetRect());
  audio.join();
  r.graphics->Draw(eye->GetRect());
  EXPECT_EQ(r.graphics->Pixel(14, 45), 0xFFFF0000u); // the last block was full scale
}

TEST(HvControls, FileButtonShowsItsPressedFrameOnlyWhileTheDialogRuns)
{
  Rig r;
  // Two frames of one pixel row each: frame 1 red, frame 2 blue.
  r.graphics->images[9300] = gfxtest::EncodePng(1, 2, {0xFFFF0000u, 0xFF0000FFu});
  r.graphics->images[9301] = gfxtest::EncodePng(1, 1, {0xFF00FF00u});
  const IBitmapStrip two = r.graphics->LoadBitmapStrip(9300, "two.png", 2);
  const IBitmapStrip one = r.graphics->LoadBitmapStrip(9301, "one.png", 1);
  for (auto [strip, during] : {std::pair{two, 0xFF0000FFu}, std::pair{one, 0xFF00FF00u}})
  {
    auto* button = new IHvFileSelector(&r.plug, IRectangle(0, 0, 1, 1), strip, IFileSelectorControl::kOpen, &r.files);
    r.graphics->AttachControl(button);
    PIX_Pixel shownDuring = 0;
    r.graphics->stateDuringDialog = [&] {
      r.graphics->Repaint();
      shownDuring = r.graphics->Pixel(0, 0);
      return button->GetState();
    };
    button->OnMouseDown(0, 0, &kLeft);
    EXPECT_EQ(shownDuring, during);
    // After the dialog the first frame draws again: unlike its base, the button always draws.
    r.graphics->Repaint();
    EXPECT_EQ(r.graphics->Pixel(0, 0), strip.frameCount > 1 ? 0xFFFF0000u : 0xFF00FF00u);
    r.graphics->stateDuringDialog = [] { return -1; };
    r.graphics->DeleteAllControls();
  }
}
} // namespace
