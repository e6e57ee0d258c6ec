// The editor's frame: what the plug-in builds, tab switching, and the read-outs that other
// threads only mark stale and the editor's tick applies.
#include "EditorTestSupport.h"

#include "editor/HvControls.h"
#include "graphics/IControls.h"
#include "plugin/ParamTable.h"

#include <cstring>
#include <thread>

using namespace qxtest;
using namespace Halvaren;

namespace
{
// A display target of the tests' own, attached as a panel builder would attach it.
template <class Control>
Control* Attach(Quarnix& plug, std::vector<int32_t>& tab, Control* control)
{
  // The control is attached before its index is read, so NControls() - 1 is its own index; the tab
  // list holds that index, not the pointer, and tab switching hides and shows controls through it.
  plug.GetGraphics()->AttachControl(control);
  tab.push_back(plug.GetGraphics()->NControls() - 1);
  return control;
}

// A plug-in tab text display starting at "x", so a test can tell whether a tick has written a
// read-out into it yet.
ITextControl* NewText(Quarnix& plug)
{
  return Attach(plug, plug.PlugInTabList, new ITextControl(&plug, IRectangle(0, 0, 60, 16), plug.LabelStyle, "x"));
}
} // namespace

TEST_F(EditorTest, TheFrameIsBuiltWithThePlugIn)
{
  ASSERT_NE(editor.gui, nullptr);
  EXPECT_EQ(gui().Width(), 580);
  EXPECT_EQ(gui().Height(), 750);
  EXPECT_EQ(gui().FPS(), 25);
  // The background first, under everything, drawn by plain copy.
  EXPECT_EQ(editor.Control(0)->GetRect(), IRectangle(0, 0, 580, 750));
  EXPECT_EQ(editor.Control(0)->GetBlend().mode, IDrawBlend::kBlendClobber);
  // The controls background shows on the plug-in tab only.
  ASSERT_FALSE(plug().PlugInTabList.empty());
  // The controls background is taken to be the first entry of the plug-in tab list; it covers the
  // band from y = 43 to y = 713 of the 750-pixel frame.
  EXPECT_EQ(editor.Control(plug().PlugInTabList[0])->GetRect(), IRectangle(0, 43, 580, 713));
  EXPECT_TRUE(gui().HandlesMouseOver());
  EXPECT_TRUE(gui().TooltipsEnabled());
  // Every control bound to a parameter shows the parameter's name as its tooltip.
  for (int32_t i = 0; i < gui().NControls(); ++i)
  {
    IControl* control = editor.Control(i);
    // Controls with no parameter (ParamIdx() below zero), such as backgrounds and text displays,
    // are skipped, since they have no name to show.
    if (control->ParamIdx() >= 0)
    {
      EXPECT_STREQ(control->GetTooltip(), plug().GetParam(control->ParamIdx())->GetName()) << i;
    }
  }
}

TEST_F(EditorTest, TextStylesAreArialWithoutAntialiasing)
{
  struct Row
  {
    ITextStyle Quarnix::*style;
    int32_t size;
    IArgbColor colour;
    int32_t align;
  };
  // The table is in one chosen order; align 0, 1 and 2 are compared as raw values, and colours
  // through ToPixel(), so both sides pack their channels the same way.
  const Row rows[] = {
      {&Quarnix::LabelStyle, 13, {255, 255, 255, 255}, 1},    {&Quarnix::ZoomStyle, 14, {255, 255, 255, 255}, 1},
      {&Quarnix::RightLabelStyle, 13, {255, 255, 255, 255}, 2}, {&Quarnix::MaxLevelStyle, 13, {255, 127, 255, 255}, 0},
      {&Quarnix::LeftLabelStyle, 13, {255, 255, 255, 255}, 0},
      {&Quarnix::HostInfoStyle, 13, {255, 255, 255, 255}, 0}, {&Quarnix::BassFreqStyle, 13, {255, 255, 0, 0}, 1},
      {&Quarnix::MidFreqStyle, 13, {255, 255, 127, 0}, 1},    {&Quarnix::HighFreqStyle, 13, {255, 255, 255, 0}, 1},
  };
  for (const Row& row : rows)
  {
    // The member pointer reads each style off the same plug-in instance, so one loop body checks
    // all nine styles.
    const ITextStyle& s = plug().*row.style;
    EXPECT_STREQ(s.face, "Arial");
    EXPECT_EQ(s.size, row.size);
    EXPECT_EQ(s.color.ToPixel(), row.colour.ToPixel());
    EXPECT_EQ(s.align, row.align);
    EXPECT_EQ(s.quality, ITextStyle::kQualityNonAntialiased);
    EXPECT_EQ(s.style, 0);
    EXPECT_EQ(s.orientation, 0);
  }
}

TEST_F(EditorTest, ShowingATabHidesTheOtherTabsLists)
{
  // The scope and about tabs get a text control each, so each tab has something of its own to hide
  // or show.
  ITextControl* scopeText = Attach(plug(), plug().ScopeTabList, new ITextControl(&plug(), IRectangle(), plug().LabelStyle, "s"));
  ITextControl* aboutText = Attach(plug(), plug().AboutTabList, new ITextControl(&plug(), IRectangle(), plug().LabelStyle, "a"));
  IControl* controlsBackground = editor.Control(plug().PlugInTabList[0]);
  IControl* background = editor.Control(0);

  struct Row
  {
    void (Quarnix::*show)();
    EditorTab tab;
  };
  // The plug-in tab comes last, so each step moves away from the tab just shown, and the loop ends
  // on the tab a fresh editor starts with.
  for (const Row& row : {Row{&Quarnix::ShowScopeTab, EditorTab::Scope}, Row{&Quarnix::ShowAboutTab, EditorTab::About},
                         Row{&Quarnix::ShowPlugInTab, EditorTab::PlugIn}})
  {
    (plug().*row.show)();
    EXPECT_EQ(plug().VisibleTab(), row.tab);
    EXPECT_EQ(controlsBackground->IsHidden(), row.tab != EditorTab::PlugIn);
    EXPECT_EQ(scopeText->IsHidden(), row.tab != EditorTab::Scope);
    EXPECT_EQ(aboutText->IsHidden(), row.tab != EditorTab::About);
    EXPECT_FALSE(background->IsHidden()); // in no list: on every tab
  }
}

TEST_F(EditorTest, ShowingTheScopeTabEmptiesTheTrace)
{
  // One entry with non-zero output is written first, so the clearing below has something to wipe.
  plug().scopeRing.Write(ScopeEntry{0.5, 0.5, 0.5, 0.5, {}, false});
  const uint16_t writeIndex = plug().scopeRing.WriteIndex();
  plug().ShowScopeTab();
  // The write index is left where it was: the trace is emptied by marking every slot a gap with
  // zero output, not by rewinding the ring.
  EXPECT_EQ(plug().scopeRing.WriteIndex(), writeIndex);
  for (int i = 0; i < plug().scopeRing.Size(); ++i)
  {
    EXPECT_TRUE(plug().scopeRing.Get(i).gap) << i;
    EXPECT_EQ(plug().scopeRing.Get(i).outputLeft, 0.0) << i;
  }
}

TEST_F(EditorTest, AReadStateShowsItsTabAtTheNextTick)
{
  StateChunk chunk;
  plug().ShowAboutTab();
  // The chunk is saved while the About tab shows, then the plug-in tab is shown again, so reading
  // the chunk back asks for a tab other than the one on screen.
  ASSERT_TRUE(plug().SerializeState(chunk));
  plug().ShowPlugInTab();
  IControl* controlsBackground = editor.Control(plug().PlugInTabList[0]);
  // A positive result counts as a successful read.
  ASSERT_GT(plug().UnserializeState(chunk, 0), 0);
  // The state may come on any thread: nothing on screen changes until the tick.
  EXPECT_FALSE(controlsBackground->IsHidden());
  editor.Tick();
  EXPECT_TRUE(controlsBackground->IsHidden());
  EXPECT_EQ(plug().VisibleTab(), EditorTab::About);
}

// The read-outs of the text displays, each after one parameter change and one tick.
TEST_F(EditorTest, ReadOutsFollowTheirParametersAtTheNextTick)
{
  struct Row
  {
    ITextControl* Quarnix::*display;
    int param;
    double value;
    const char* text;
  };
  // Balance 0.25 reads "75.0% / 25.0%", the first share being one minus the value; the dump/expand
  // row has no fixed text and is checked below only for its " Hz (HP)" suffix.
  const Row rows[] = {
      {&Quarnix::balanceText, kParamFilterBalance, 0.25, "75.0% / 25.0%"},
      {&Quarnix::transitionText, kParamFilterTransition, 0.0, "Slow"},
      {&Quarnix::transitionText, kParamFilterTransition, 0.5, "Medium"},
      {&Quarnix::transitionText, kParamFilterTransition, 1.0, "Fast"},
      {&Quarnix::ringWaveformText, kParamRingModWaveform, 0.25, "Pulse"},
      {&Quarnix::ringWaveformText, kParamRingModWaveform, 1.0, "Sine3"},
      {&Quarnix::bitText, kParamBitQuantization, 0.0, "1.0bit"},
      {&Quarnix::bitText, kParamBitQuantization, 1.0, "64.0bit"},
      {&Quarnix::gateText, kParamGateLevel, 0.0, "-oodB"},
      {&Quarnix::gateText, kParamGateLevel, 0.5, "-24.1dB"},
      {&Quarnix::shaperWaveformText, kParamShaperWaveform, 0.5, "Triangle"},
      {&Quarnix::shaperModeText, kParamShaperMode, 1.0, "Boost+Sat.Shaper"},
      {&Quarnix::dumpExpandText, kParamDumpExpand, 0.75, nullptr},
      {&Quarnix::interpolationText, kParamDistortionInterpolation, 0.0, "[no interpolation]"},
      {&Quarnix::interpolationText, kParamDistortionInterpolation, 1.0, "[cosine interpolation]"},
  };
  for (const Row& row : rows)
  {
    // Each row gets a fresh display starting at "x", so text left by an earlier row cannot pass as
    // this row's read-out.
    ITextControl* display = NewText(plug());
    plug().*row.display = display;
    SetParam(plug(), row.param, row.value);
    // Before the tick the display still holds "x": setting the parameter only marks the read-out
    // stale.
    EXPECT_STREQ(display->GetText(), "x") << row.param;
    editor.Tick();
    if (row.text)
    {
      EXPECT_STREQ(display->GetText(), row.text) << row.param << " at " << row.value;
    }
    else
      EXPECT_NE(std::strstr(display->GetText(), " Hz (HP)"), nullptr) << display->GetText();
  }
}

TEST_F(EditorTest, EqualiserTextsShowTheBandGain)
{
  for (int band = 0; band < 3; ++band)
  {
    plug().bandGainTexts[band] = NewText(plug());
    // The three band gains are taken as consecutive parameters from kParamEqBass; 0.5 reads 0.0dB
    // and 1.0 reads 24.0dB.
    SetParam(plug(), kParamEqBass + band, band == 0 ? 0.5 : 1.0);
  }
  editor.Tick();
  EXPECT_STREQ(plug().bandGainTexts[0]->GetText(), "0.0dB");
  EXPECT_STREQ(plug().bandGainTexts[1]->GetText(), "24.0dB");
  EXPECT_STREQ(plug().bandGainTexts[2]->GetText(), "24.0dB");
}

TEST_F(EditorTest, KnobsGreyWithTheirSwitches)
{
  const IBitmapStrip none;
  plug().limiterKnob = Attach(plug(), plug().PlugInTabList, new IKnobMultiControl(&plug(), 0, 0, kParamLimiterLevel, none));
  plug().phaserRateKnob = Attach(plug(), plug().PlugInTabList, new IKnobMultiControl(&plug(), 0, 0, kParamPhaserRate, none));
  plug().channelModeSwitch =
      Attach(plug(), plug().PlugInTabList, new ISwitchControl(&plug(), 0, 0, kParamInputMode, none));
  // Limiter mode 0 and phaser tempo sync 0.3 both grey their knobs; input mode 0.6 picks the mode
  // the tooltip names as Mono Mix (L+R).
  SetParam(plug(), kParamLimiterMode, 0.0);
  SetParam(plug(), kParamPhaserTempoSync, 0.3);
  SetParam(plug(), kParamInputMode, 0.6);
  editor.Tick();
  EXPECT_TRUE(plug().limiterKnob->IsGreyed());
  EXPECT_TRUE(plug().phaserRateKnob->IsGreyed());
  EXPECT_STREQ(plug().channelModeSwitch->GetTooltip(), "Input Channel Mode: Mono Mix (L+R)");
  // Bound controls follow their parameter at the same tick.
  EXPECT_DOUBLE_EQ(plug().channelModeSwitch->GetValue(), 0.6);
  // With limiter mode 1 and tempo sync 0 the same tick takes the grey off both knobs again.
  SetParam(plug(), kParamLimiterMode, 1.0);
  SetParam(plug(), kParamPhaserTempoSync, 0.0);
  editor.Tick();
  EXPECT_FALSE(plug().limiterKnob->IsGreyed());
  EXPECT_FALSE(plug().phaserRateKnob->IsGreyed());
}

TEST_F(EditorTest, ChangesFromAnotherThreadReachTheControlsOnlyAtTheTick)
{
  ITextControl* balance = NewText(plug());
  plug().balanceText = balance;
  IKnobMultiControl* knob =
      Attach(plug(), plug().PlugInTabList, new IKnobMultiControl(&plug(), 0, 0, kParamFilterBalance, IBitmapStrip()));
  // The thread is joined before any check, so the parameter change is complete; what is tested is
  // that the controls still wait for the tick.
  std::thread host([&] { SetParam(plug(), kParamFilterBalance, 0.75); });
  host.join();
  EXPECT_STREQ(balance->GetText(), "x");
  EXPECT_NE(knob->GetValue(), 0.75);
  // Tick() returns true when it had marks to apply, which here updates both the text display and
  // the bound knob.
  EXPECT_TRUE(editor.Tick());
  EXPECT_STREQ(balance->GetText(), "25.0% / 75.0%");
  EXPECT_EQ(knob->GetValue(), 0.75);
  // The marks are taken: once the fader's second paint is done, ticks paint nothing.
  editor.Tick();
  // This second extra tick finds nothing marked and returns false.
  EXPECT_FALSE(editor.Tick());
}

TEST(EditorPresetText, NumberColonName)
{
  EditorPlug editor;
  Quarnix& plug = *editor.plug;
  // The text follows the preset from the editor's next tick.
  plug.RestorePreset(0);
  // The preset text is refreshed at the tick, not at RestorePreset.
  editor.Tick();
  EXPECT_EQ(plug.GetCurrentPresetText(), std::string("01: ") + plug.GetPreset(0)->presetName);
  std::memset(plug.GetPreset(0)->presetName, 'n', 255);
  plug.GetPreset(0)->presetName[255] = '\0';
  editor.Tick();
  const std::string text = plug.GetCurrentPresetText();
  // The prefix "01: " plus a 255-character name would come to 259 characters; the text is held to
  // 255, so the end of the name is cut off.
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 5), "01: n");
}

TEST(EditorFilterNames, OnlyTheTwoSlotsHaveTypes)
{
  EditorPlug editor;
  Quarnix& plug = *editor.plug;
  EXPECT_EQ(plug.GetFilterType(0), plug.filterUnit.typeA);
  EXPECT_EQ(plug.GetFilterType(1), plug.filterUnit.typeB);
  // Units outside 0 and 1 report type 0, and unit -1 reports an empty name.
  EXPECT_EQ(plug.GetFilterType(2), 0);
  EXPECT_EQ(plug.GetExtraFilterType(0), 8);
  EXPECT_EQ(plug.GetFilterTypeName(0), FilterUnit::GetTypeName(plug.filterUnit.typeA));
  EXPECT_EQ(plug.GetFilterTypeAltName(1), FilterUnit::GetTypeShortName(plug.filterUnit.typeB));
  EXPECT_EQ(plug.GetFilterTypeName(-1), "");
}

TEST_F(EditorTest, TabButtonsSwitchTabsAndReleaseEachOther)
{
  ASSERT_NE(plug().plugInTabButton, nullptr);
  // The three buttons sit side by side, 80 pixels wide each, on one row from y = 705 to y = 730.
  EXPECT_EQ(plug().plugInTabButton->GetRect(), IRectangle(170, 705, 250, 730));
  EXPECT_EQ(plug().scopeTabButton->GetRect(), IRectangle(250, 705, 330, 730));
  EXPECT_EQ(plug().aboutTabButton->GetRect(), IRectangle(330, 705, 410, 730));
  // A fresh editor shows the plug-in tab with its button pressed.
  EXPECT_EQ(plug().plugInTabButton->GetValue(), 1.0);
  EXPECT_EQ(plug().scopeTabButton->GetValue(), 0.0);
  EXPECT_EQ(plug().aboutTabButton->GetValue(), 0.0);

  struct Row
  {
    Halvaren::IHvTabButton* Quarnix::*button;
    EditorTab tab;
  };
  // Starting from the plug-in tab, each click selects a tab other than the one showing, so the
  // button pressed before must be released.
  for (const Row& row : {Row{&Quarnix::scopeTabButton, EditorTab::Scope}, Row{&Quarnix::aboutTabButton, EditorTab::About},
                         Row{&Quarnix::plugInTabButton, EditorTab::PlugIn}})
  {
    const IRectangle r = (plug().*row.button)->GetRect();
    // The click lands 10 pixels inside the button's corner, well within its rectangle.
    gui().Click(r.left + 10, r.top + 10);
    EXPECT_EQ(plug().VisibleTab(), row.tab);
    // Exactly one button is pressed after each click: the one whose Tab() matches the tab now
    // visible.
    for (Halvaren::IHvTabButton* button : {plug().plugInTabButton, plug().scopeTabButton, plug().aboutTabButton})
      EXPECT_EQ(button->GetValue(), button->Tab() == row.tab ? 1.0 : 0.0);
    // The buttons are in no tab list: they show on every tab.
    EXPECT_FALSE(plug().plugInTabButton->IsHidden());
  }
}
