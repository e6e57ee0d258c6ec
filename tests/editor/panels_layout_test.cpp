// The panels as built: every control of the plug-in tab and the about tab in attach order,
// with its class, rectangle, parameter, text and tooltip, against a list written down
// independently of the builders' tables.
#include "editor/CurveEditor.h"
#include "editor/DropDownMenus.h"
#include "editor/EditorImages.h"
#include "editor/HvControls.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
using namespace Halvaren;

// The kinds of control a layout row can name; HasClass maps each kind to exactly one class.
enum class Is
{
  Text,
  Knob,
  Caption,
  HvCaption,
  Switch,
  Bitmap,
  Fader,
  StepSwitch,
  PresetSwitch,
  FileButton,
  PresetMenu,
  FilterMenu,
  CurveMenu,
  CurveEditor,
  RestoreButton,
  ResetButton,
  MaxLevel,
  HostInfo,
  Eye,
  LinkButton,
};

// The exact class each entry must have (not merely a base of it).
bool HasClass(IControl* c, Is kind)
{
  // typeid on the dereferenced pointer yields the dynamic type of the control, and the comparisons
  // below use ==, so a control of a class derived from, say, ITextControl does not match Is::Text.
  const std::type_info& t = typeid(*c);
  switch (kind)
  {
  case Is::Text: return t == typeid(ITextControl);
  case Is::Knob: return t == typeid(IKnobMultiControl);
  case Is::Caption: return t == typeid(ICaptionControl);
  case Is::HvCaption: return t == typeid(IHvCaptionControl);
  case Is::Switch: return t == typeid(ISwitchControl);
  case Is::Bitmap: return t == typeid(IBitmapControl);
  case Is::Fader: return t == typeid(IFaderControl);
  case Is::StepSwitch: return t == typeid(IHvModeSwitch);
  case Is::PresetSwitch: return t == typeid(IHvPresetSwitch);
  case Is::FileButton: return t == typeid(IHvFileSelector);
  case Is::PresetMenu: return t == typeid(IHvPresetMenu);
  case Is::FilterMenu: return t == typeid(IHvFilterUnitMenu);
  case Is::CurveMenu: return t == typeid(IHvVrennPresetMenu);
  case Is::CurveEditor: return t == typeid(IHvDistortionCurveEditor);
  case Is::RestoreButton: return t == typeid(IHvRestoreCurveButton);
  case Is::ResetButton: return t == typeid(IHvResetButton);
  case Is::MaxLevel: return t == typeid(IHvMaxLevelText);
  case Is::HostInfo: return t == typeid(IHvHostInfoText);
  case Is::Eye: return t == typeid(IHvVuEyeDrawer);
  case Is::LinkButton: return t == typeid(IHvUrlButton);
  }
  // Reached only when kind holds a value outside the enumerators; the row then fails rather than
  // passes.
  return false;
}

// One row per attached control, in attach order; the rectangle is compared exactly with GetRect,
// in pixels, as left, top, right, bottom.
struct Expected
{
  Is kind;
  int32_t left, top, right, bottom;
  // The bound parameter; for a step switch the parameter it steps (the switch itself is
  // unbound).
  int32_t param = -1;
  // A label's text; null where the plug-in rewrites the text.
  const char* text = nullptr;
  // Checked only for unbound controls and step switches; null means the control's tooltip must be
  // empty.
  const char* tooltip = nullptr;
};

// The plug-in tab after the controls background, panel by panel in builder order.
const Expected kPlugInTab[] = {
    // input panel
    {Is::Text, 55, 533, 115, 549, -1, "In-Vol"},
    {Is::Knob, 60, 548, 110, 598, 0},
    {Is::HvCaption, 55, 598, 115, 614, 0},
    {Is::Text, 112, 549, 172, 565, -1, "DC-Offset"},
    {Is::Knob, 125, 563, 160, 598, 1},
    {Is::HvCaption, 112, 598, 172, 614, 1},
    {Is::Text, 162, 549, 222, 565, -1, "In-Sat"},
    {Is::Knob, 175, 563, 210, 598, 2},
    {Is::HvCaption, 162, 598, 222, 614, 2},
    {Is::Switch, 61, 615, 109, 635, 3},
    // info panel
    {Is::Bitmap, 35, 635, 545, 675},
    {Is::HostInfo, 50, 650, 310, 666},
    {Is::MaxLevel, 410, 650, 560, 666},
    {Is::ResetButton, 355, 647, 403, 667, -1, nullptr, "Reset Max Signal Level"},
    // output panel
    {Is::Knob, 270, 563, 305, 598, 38},
    {Is::Text, 257, 549, 317, 565, -1, "Pan"},
    {Is::HvCaption, 257, 598, 317, 614, 38},
    {Is::Knob, 320, 563, 355, 598, 39},
    {Is::Text, 307, 549, 367, 565, -1, "Out-Sat"},
    {Is::HvCaption, 307, 598, 367, 614, 39},
    {Is::Knob, 370, 563, 405, 598, 40},
    {Is::Text, 355, 549, 415, 565, -1, "Dry/Wet"},
    {Is::HvCaption, 357, 598, 417, 614, 40},
    {Is::Knob, 420, 563, 455, 598, 41},
    {Is::Text, 411, 533, 471, 549, -1, "Limiter"},
    {Is::Text, 411, 549, 471, 565, -1, "Threshold"},
    {Is::HvCaption, 407, 598, 467, 614, 41},
    {Is::Switch, 471, 615, 519, 635, 44},
    {Is::Switch, 414, 615, 462, 635, 42},
    {Is::Knob, 470, 548, 520, 598, 43},
    {Is::Text, 465, 533, 525, 549, -1, "Out-Vol"},
    {Is::HvCaption, 465, 598, 525, 614, 43},
    // preset panel
    {Is::PresetSwitch, 41, 436, 61, 456},
    {Is::PresetSwitch, 275, 436, 295, 456},
    {Is::Switch, 219, 459, 303, 489, 37},
    {Is::FileButton, 41, 464, 89, 484, -1, nullptr, "Program Load Button"},
    {Is::FileButton, 91, 464, 139, 484, -1, nullptr, "Program Save Button"},
    {Is::PresetMenu, 61, 436, 275, 456, -1, nullptr, "Drop-Down Factory Preset Selection"},
    // filter FX panel
    {Is::Text, 45, 109, 105, 125, -1, "In-Drive"},
    {Is::Text, 105, 101, 165, 117, -1, "Cutoff"},
    {Is::Text, 160, 101, 220, 117, -1, "Reso/BW"},
    {Is::Text, 220, 109, 280, 125, -1, "Transition"},
    {Is::Knob, 60, 124, 90, 154, 5},
    {Is::Knob, 115, 114, 155, 154, 7},
    {Is::Knob, 170, 114, 210, 154, 8},
    {Is::Knob, 235, 124, 265, 154, 11},
    {Is::Switch, 47, 82, 67, 102, 4},
    {Is::Bitmap, 110, 175, 214, 185},
    {Is::Fader, 110, 174, 214, 187, 6},
    {Is::StepSwitch, 51, 170, 99, 190, 9},
    {Is::StepSwitch, 225, 170, 273, 190, 10},
    {Is::Caption, 45, 154, 105, 170, 5},
    {Is::Text, 105, 154, 165, 170},
    {Is::Caption, 160, 154, 220, 170, 8},
    {Is::Text, 220, 154, 280, 170},
    {Is::Text, 110, 194, 214, 210},
    {Is::FilterMenu, 44, 191, 106, 211, -1, nullptr, "Filter 1 Type Selection"},
    {Is::FilterMenu, 218, 191, 280, 211, -1, nullptr, "Filter 2 Type Selection"},
    // modulation FX panel
    {Is::Text, 321, 159, 381, 175, -1, "Amount"},
    {Is::Text, 297, 101, 357, 117, -1, "Rate"},
    {Is::Text, 355, 101, 415, 117, -1, "Waveform"},
    {Is::HvCaption, 297, 144, 357, 160, 14},
    {Is::Text, 355, 144, 415, 160},
    {Is::Text, 425, 101, 485, 117, -1, "Rate"},
    {Is::Text, 485, 101, 545, 117, -1, "Feedb."},
    {Is::Text, 425, 159, 485, 175, -1, "Sync."},
    {Is::Text, 485, 159, 545, 175, -1, "Amount"},
    {Is::Caption, 485, 202, 545, 218, 16},
    {Is::HvCaption, 425, 144, 485, 160, 18},
    {Is::Caption, 485, 144, 545, 160, 17},
    {Is::HvCaption, 425, 202, 485, 218, 19},
    {Is::Switch, 303, 82, 323, 102, 12},
    {Is::Knob, 336, 172, 366, 202, 13},
    {Is::Knob, 312, 114, 342, 144, 14},
    {Is::Knob, 370, 114, 400, 144, 15},
    {Is::Knob, 440, 114, 470, 144, 18},
    {Is::Knob, 500, 114, 530, 144, 17},
    {Is::Knob, 440, 172, 470, 202, 19},
    {Is::Knob, 500, 172, 530, 202, 16},
    {Is::Caption, 321, 202, 381, 218, 13},
    // distortion panel
    {Is::CurveEditor, 227, 266, 367, 406, -1, nullptr, "Distortion Curve Draw Area"},
    {Is::CurveEditor, 45, 266, 176, 313, -1, nullptr, "Distortion Curve Signal Preview"},
    {Is::Text, 234, 409, 362, 425, -1, "Distortion Curve"},
    {Is::Text, 46, 316, 175, 332, -1, "Curve Preview"},
    {Is::Text, 46, 331, 175, 347},
    {Is::CurveMenu, 227, 244, 367, 264, -1, nullptr, "Drop-Down Distortion Curve Selection"},
    {Is::Text, 174, 355, 234, 371, -1, "Amount"},
    {Is::Caption, 174, 410, 234, 426, 23},
    {Is::Text, 34, 366, 94, 382, -1, "BitCrash"},
    {Is::Text, 34, 410, 94, 426},
    {Is::Text, 82, 366, 142, 382, -1, "SmpRate"},
    {Is::Text, 78, 410, 138, 426},
    {Is::Text, 128, 366, 188, 382, -1, "Gate"},
    {Is::Text, 122, 410, 182, 426},
    {Is::Switch, 47, 228, 67, 248, 27},
    {Is::Knob, 184, 370, 224, 410, 23},
    {Is::StepSwitch, 207, 244, 227, 264, 24},
    {Is::StepSwitch, 367, 244, 387, 264, 24},
    {Is::StepSwitch, 177, 289, 225, 309, 26, nullptr, "Distortion Curve Interpolation"},
    {Is::Switch, 177, 268, 225, 288, 25},
    {Is::RestoreButton, 177, 310, 225, 330, -1, nullptr, "Restore Original Curve"},
    {Is::Knob, 49, 380, 79, 410, 21},
    {Is::Knob, 93, 380, 123, 410, 20},
    {Is::Knob, 137, 380, 167, 410, 22},
    {Is::Text, 360, 355, 420, 371, -1, "Amount"},
    {Is::Knob, 370, 370, 410, 410, 28},
    {Is::Caption, 360, 410, 420, 426, 28},
    {Is::Switch, 369, 289, 417, 309, 29},
    {Is::StepSwitch, 369, 268, 417, 288, 31},
    {Is::Switch, 369, 310, 417, 330, 32},
    {Is::Text, 419, 355, 479, 371, -1, "Shape"},
    {Is::Knob, 429, 370, 469, 410, 30},
    {Is::Text, 419, 410, 479, 426},
    {Is::Text, 228, 389, 357, 405},
    // equaliser panel
    {Is::Bitmap, 312, 502, 538, 522},
    {Is::Knob, 322, 455, 352, 485, 33},
    {Is::Text, 307, 441, 367, 457, -1, "Bass"},
    {Is::Text, 307, 485, 367, 501},
    {Is::Knob, 372, 455, 402, 485, 34},
    {Is::Text, 357, 441, 417, 457, -1, "Mid"},
    {Is::Text, 357, 485, 417, 501},
    {Is::Knob, 422, 455, 452, 485, 35},
    {Is::Text, 407, 441, 467, 457, -1, "High"},
    {Is::Text, 407, 485, 467, 501},
    {Is::Knob, 475, 455, 505, 485, 36},
    {Is::Text, 460, 441, 520, 457, -1, "LP/HP"},
    {Is::Text, 460, 506, 540, 522},
    {Is::Text, 307, 506, 367, 522, -1, "150 Hz"},
    {Is::Text, 357, 506, 417, 522, -1, "800 Hz"},
    {Is::Text, 407, 506, 467, 522, -1, "4000 Hz"},
};

// Compared from the first entry of the about tab list, since the about tab has no background to
// skip; the link button comes first and the text under it second.
const Expected kAboutTab[] = {
    {Is::LinkButton, 445, 575, 545, 675},
    {Is::Text, 445, 670, 545, 686},
    {Is::Eye, 188, 186, 260, 220},
    {Is::Eye, 320, 186, 392, 220},
    {Is::Bitmap, 5, 50, 575, 430},
    {Is::Bitmap, 86, 420, 494, 563},
    {Is::Bitmap, 240, 590, 340, 654},
};

// A step switch must have ParamIdx -1 and reports the parameter it steps through SteppedParam, so
// a row such as either curve arrow can give 24; every other control reports its bound index, -1
// when unbound.
int32_t ParamOf(IControl* c)
{
  if (auto* step = dynamic_cast<IHvModeSwitch*>(c))
  {
    EXPECT_EQ(step->ParamIdx(), -1) << "a step switch is not bound";
    return step->SteppedParam();
  }
  return c->ParamIdx();
}

// Matches list[first + i] against expected[i] for each row, so the table order must equal the
// attach order.
void ExpectControls(IGraphics& graphics, const std::vector<int32_t>& list, size_t first, const Expected* expected,
                    size_t count)
{
  // ASSERT ends the function on a wrong count: with one control too many or too few, every later
  // row would be compared with the wrong control. For the plug-in tab the list must hold 1 +
  // std::size(kPlugInTab) entries.
  ASSERT_EQ(list.size(), first + count);
  for (size_t i = 0; i < count; ++i)
  {
    // The trace gives the index into the expected table; the index into the list is first + i.
    SCOPED_TRACE("entry " + std::to_string(i));
    const Expected& e = expected[i];
    IControl* c = graphics.GetControl(list[first + i]);
    ASSERT_NE(c, nullptr);
    // On failure the actual class name is printed.
    EXPECT_TRUE(HasClass(c, e.kind)) << typeid(*c).name();
    // A failing row prints the rectangle the builder gave, in the same order as the row.
    EXPECT_EQ(c->GetRect(), IRectangle(e.left, e.top, e.right, e.bottom))
        << c->GetRect().left << "," << c->GetRect().top << "," << c->GetRect().right << "," << c->GetRect().bottom;
    EXPECT_EQ(ParamOf(c), e.param);
    if (e.text)
    {
      // Only rows of kind Text carry text in the tables above, so the cast meets a text control
      // whenever the class check passes.
      EXPECT_STREQ(static_cast<ITextControl*>(c)->GetText(), e.text);
    }
    // Bound controls show their parameter's name; unbound ones only what the builder set.
    const bool bound = e.kind != Is::StepSwitch && e.param >= 0;
    // A bound row expects its parameter's name, e.g. the knob with parameter 0 must show the name
    // of parameter 0. A step switch reports a parameter but takes its tooltip from the row: the
    // interpolation switch (26) expects "Distortion Curve Interpolation", and the curve arrows
    // (24) expect "".
    const char* tooltip = bound ? graphics.GetPlug()->GetParam(e.param)->GetName() : (e.tooltip ? e.tooltip : "");
    EXPECT_STREQ(c->GetTooltip(), tooltip);
  }
}
} // namespace

// Starting at list index 1 skips the controls background, which no row describes.
TEST(PanelLayout, PlugInTabHoldsEveryPanelControlInAttachOrder)
{
  qxtest::Panels editor;
  // The controls background comes first; every panel control follows it.
  ExpectControls(editor.Graphics(), editor.plug->PlugInTabList, 1, kPlugInTab, std::size(kPlugInTab));
}

TEST(PanelLayout, AboutTabHoldsItsImagesEyesAndLinkHidden)
{
  qxtest::Panels editor;
  // After the rows match, each about-tab control must also be hidden as built.
  ExpectControls(editor.Graphics(), editor.plug->AboutTabList, 0, kAboutTab, std::size(kAboutTab));
  for (const int32_t index : editor.plug->AboutTabList)
    EXPECT_TRUE(editor.Graphics().GetControl(index)->IsHidden());
}

// Every image loads at 150 % and at 200 % under its scaled id, with its scaled size and
// frame height: natively from the resource script's files, under Windows from the
// resources the executable embeds.
TEST(PanelLayout, EveryImageLoadsAtEachScaleUnderItsScaledId)
{
  // Both scales run over every entry of kEditorImages, each under the id ScaledImageId gives it.
  qxtest::Panels editor;
  for (int scale : {150, 200})
    for (const EditorImage* image : kEditorImages)
    {
      SCOPED_TRACE(std::string(image->file) + " at " + std::to_string(scale) + " %");
      const IBitmapStrip strip =
          editor.Graphics().LoadBitmapStrip(ScaledImageId(image->id, scale), image->file, image->frames);
      ASSERT_NE(strip.bitmap, nullptr);
      EXPECT_EQ(strip.width, ScaledLength(image->width, scale));
      // The whole strip's height comes from ScaledHeight of the entry, while the width goes
      // through ScaledLength.
      EXPECT_EQ(strip.height, ScaledHeight(*image, scale));
      // One frame's height is divided before scaling: a five-frame strip 100 pixels tall gives 100
      // / 5 = 20, and the frame height must equal ScaledLength(20, scale).
      EXPECT_EQ(strip.FrameHeight(), ScaledLength(image->height / image->frames, scale));
    }
}

// Texts on one line of the plug-in tab keep clear of each other as the font sets them
// (the system's under Windows, FreeType's natively), so that no two run together: every
// label as built, and each read-out with the widest texts its parameter gives it.
TEST(PanelLayout, TextsOnOneLineStandClear)
{
  qxtest::Panels editor;
  Quarnix& plug = *editor.plug;
  IGraphics& graphics = editor.Graphics();
  struct Readout
  {
    // A pointer to the member of Quarnix holding a read-out's text control, so each label can be
    // matched against bitText, sampleRateText and gateText.
    ITextControl* Quarnix::*display;
    std::vector<const char*> texts;
  };
  const Readout readouts[] = {
      {&Quarnix::bitText, {"1.0bit", "64.0bit"}},
      {&Quarnix::sampleRateText, {"86Hz", "44100Hz", "48000Hz", "96000Hz", "192000Hz"}},
      {&Quarnix::gateText, {"-oodB", "-24.1dB", "-80.0dB"}},
  };
  struct Shown
  {
    std::string text;
    IRectangle box;
  };
  std::vector<Shown> shown;
  for (const int32_t index : plug.PlugInTabList)
  {
    IControl* c = graphics.GetControl(index);
    // Only controls whose exact class is ITextControl are measured; controls of any other class,
    // derived ones included, are left out.
    if (typeid(*c) != typeid(ITextControl))
      continue;
    auto* label = static_cast<ITextControl*>(c);
    // A label is measured with its text as built; a read-out swaps in its list of texts, the
    // widest it can show.
    std::vector<const char*> texts{label->GetText()};
    for (const Readout& readout : readouts)
      if (plug.*readout.display == label)
        texts = readout.texts;
    // The box starts empty and grows by Unite to cover every measured text; for the gate read-out
    // it spans "-oodB", "-24.1dB" and "-80.0dB". The last text names the entry in failure
    // messages.
    Shown widest{texts.back(), {}};
    for (const char* text : texts)
    {
      // Empty texts are skipped, so a label whose only text is empty keeps an empty box and is
      // dropped below.
      if (!*text)
        continue;
      IRectangle box = c->GetRect();
      // Each measure starts from the control's rectangle and passes box for MeasureText to fill; a
      // failed measure ends the test, since the comparisons would mean nothing without it.
      ASSERT_TRUE(graphics.MeasureText(&c->TextStyle(), text, &box)) << text;
      widest.box.Unite(box);
    }
    if (!widest.box.Empty())
      shown.push_back(widest);
  }
  // Requiring more than 40 measured texts keeps the pairwise check from passing because the loop
  // found almost none.
  ASSERT_GT(shown.size(), 40u);
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j)
    {
      const IRectangle& a = shown[i].box;
      const IRectangle& b = shown[j].box;
      // On one line: the two share at least half a line's height.
      const int32_t shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      if (shared < 8)
        continue;
      // The larger of the two orderings is the horizontal space between the boxes, negative when
      // they overlap: with a.right 115 and b.left 112, the gap is -3 and the pair fails.
      const int32_t gap = std::max(b.left - a.right, a.left - b.right);
      EXPECT_GE(gap, 2) << "\"" << shown[i].text << "\" " << a.left << ".." << a.right << " and \"" << shown[j].text
                        << "\" " << b.left << ".." << b.right;
    }
}
