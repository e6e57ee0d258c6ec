// The panels as drawn: with every parameter at 0 and then at 1, the middle column of each
// image control must show the middle column of the image and frame the panel tables give
// (frame 1 at 0, the last frame at 1 for the controls bound to a parameter), so a wrong
// image, frame count or position shows in the render. Natively, on the headless graphics
// object; what a later control draws over an image (the read-outs on the displays) is
// passed over.
#include "editor/EditorImages.h"
#include "graphics/IControls.h"
#include "EditorTestSupport.h"
#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
namespace Images = Halvaren::Images;

struct Image
{
  int32_t left, top; // the control's top-left corner
  const Halvaren::EditorImage* image;
  bool bound; // shows the last frame when its parameter is 1
};

// The image controls of the plug-in tab, panel by panel (the curve editors and the
// drop-downs draw over their images and are left out).
const Image kPlugInTab[] = {
    // input, info, output
    {60, 548, &Images::kVolumeKnob, true}, {125, 563, &Images::kOffsetKnob, true},
    {175, 563, &Images::kSaturationKnob, true}, {61, 615, &Images::kChannelModeButton, true},
    {35, 635, &Images::kInfoDisplay, false}, {355, 647, &Images::kResetButton, false},
    {270, 563, &Images::kPanKnob, true}, {320, 563, &Images::kSaturationKnob, true},
    {370, 563, &Images::kDryWetKnob, true}, {420, 563, &Images::kLimiterKnob, true},
    {414, 615, &Images::kLimiterModeButton, true}, {470, 548, &Images::kVolumeKnob, true},
    // preset
    {41, 436, &Images::kPrevButton, false}, {275, 436, &Images::kNextButton, false},
    {219, 459, &Images::kBypassButton, true}, {41, 464, &Images::kLoadButton, false},
    {91, 464, &Images::kSaveButton, false},
    // filter FX
    {60, 124, &Images::kInputDriveKnob, true}, {115, 114, &Images::kFilterKnob, true},
    {170, 114, &Images::kResonanceKnob, true}, {235, 124, &Images::kTransitionKnob, true},
    {47, 82, &Images::kOnOffSwitch, true}, {51, 170, &Images::kTypeSwitch, false},
    {225, 170, &Images::kTypeSwitch, false},
    // modulation FX
    {303, 82, &Images::kOnOffSwitch, true}, {336, 172, &Images::kModAmountKnob, true},
    {312, 114, &Images::kModKnob, true}, {370, 114, &Images::kModWaveformKnob, true},
    {440, 114, &Images::kModKnob, true}, {500, 114, &Images::kModKnob, true}, {440, 172, &Images::kTenStepKnob, true},
    {500, 172, &Images::kModAmountKnob, true},
    // distortion
    {47, 228, &Images::kOnOffSwitch, true}, {184, 370, &Images::kDistortionKnob, true},
    {207, 244, &Images::kPrevButton, false}, {367, 244, &Images::kNextButton, false},
    {177, 289, &Images::kInterpolationButton, false}, {177, 268, &Images::kCurveModeButton, true},
    {177, 310, &Images::kRestoreButton, false}, {49, 380, &Images::kBitCrashKnob, true},
    {93, 380, &Images::kSampleRateKnob, true}, {137, 380, &Images::kGateKnob, true},
    {370, 370, &Images::kDistortionKnob, true}, {369, 289, &Images::kInvertButton, true},
    {369, 268, &Images::kModeButton, false}, {369, 310, &Images::kPolarityButton, true},
    {429, 370, &Images::kShaperTypeKnob, true},
    // equaliser
    {312, 502, &Images::kEqFrequencyDisplay, false}, {322, 455, &Images::kEqLowKnob, true},
    {372, 455, &Images::kEqMidKnob, true}, {422, 455, &Images::kEqHighKnob, true},
    {475, 455, &Images::kDumpExpandKnob, true},
};

const Image kAboutTab[] = {
    {445, 575, &Images::kLinkIcon, false}, {5, 50, &Images::kLogo, false}, {86, 420, &Images::kTeamText, false},
    {240, 590, &Images::kVst3Logo, false},
};

// The pixel at (x, y) inside frame (1-based) of the image.
uint32_t ImagePixel(IGraphics& graphics, const Halvaren::EditorImage& image, int32_t frame, int32_t x, int32_t y)
{
  const IBitmapStrip strip = Halvaren::LoadEditorImage(graphics, image);
  if (!strip.bitmap)
    return 0;
  return gfxtest::PixelAt(strip.bitmap, x, strip.FrameOffset(frame) + y);
}

// Every listed image is drawn with the opaque pixels of its frame's middle column in
// place, unless its control is greyed out (drawn at a quarter weight) at the moment.
// Returns how many images were compared.
int CheckImages(qxtest::Panels& editor, const Image* images, size_t count, bool atOne)
{
  int compared = 0;
  for (size_t i = 0; i < count; ++i)
  {
    const Image& image = images[i];
    SCOPED_TRACE(std::string(image.image->file) + " at " + std::to_string(image.left) + "," +
                 std::to_string(image.top));
    const IBitmapStrip strip = Halvaren::LoadEditorImage(editor.Graphics(), *image.image);
    if (!strip.bitmap)
    {
      ADD_FAILURE() << "no image";
      continue;
    }
    const int32_t w = strip.FrameWidth(), h = strip.FrameHeight();
    const IRectangle rect(image.left, image.top, image.left + w, image.top + h);
    bool greyed = false;
    int32_t own = -1;
    for (int32_t c = 0; c < editor.gui->NControls(); ++c)
      if (editor.Control(c)->GetRect() == rect)
      {
        greyed = editor.Control(c)->IsGreyed();
        own = c;
      }
    if (greyed)
      continue;
    // Whether a control drawn after the image's own shows at the point.
    const auto coveredLater = [&](int32_t x, int32_t y) {
      for (int32_t c = own + 1; c < editor.gui->NControls(); ++c)
      {
        const IRectangle& r = editor.Control(c)->GetRect();
        if (!editor.Control(c)->IsHidden() && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
          return true;
      }
      return false;
    };
    const int32_t frame = atOne && image.bound ? image.image->frames : 1;
    const int32_t x = rect.left + w / 2;
    int32_t wrong = -1;
    for (int32_t y = 0; y < h && wrong < 0; ++y)
    {
      const uint32_t expected = ImagePixel(editor.Graphics(), *image.image, frame, w / 2, y);
      if ((expected >> 24) == 0xFF && !coveredLater(x, rect.top + y) && editor.gui->Pixel(x, rect.top + y) != expected)
        wrong = y;
    }
    EXPECT_EQ(wrong, -1) << "first differing row of the middle column";
    ++compared;
  }
  return compared;
}

void SetAllParams(Quarnix& plug, double v)
{
  for (int id = 0; id < Halvaren::kNumEffectParams; ++id)
    qxtest::SetParam(plug, id, v);
}
} // namespace

TEST(PanelRender, EveryImageControlShowsItsImageAndFrame)
{
  qxtest::Panels editor;
  Quarnix& plug = *editor.plug;
  for (const double v : {0.0, 1.0})
  {
    SCOPED_TRACE("every parameter at " + std::to_string(v));
    SetAllParams(plug, v);
    editor.Tick();
    editor.gui->RenderAll();
    // Only the controls greyed at the moment are passed over.
    EXPECT_GE(CheckImages(editor, kPlugInTab, std::size(kPlugInTab), v == 1.0), int(std::size(kPlugInTab)) - 2);
  }
  plug.ShowAboutTab();
  editor.gui->RenderAll();
  EXPECT_EQ(CheckImages(editor, kAboutTab, std::size(kAboutTab), false), int(std::size(kAboutTab)));
}

// Every text of each tab shows, with the editor's font, where it is measured: what a text
// control adds to the render (the difference to the render without it) is there, within
// the rows of its rectangle, and inside the measured text (a pixel of slack either side:
// centred text is placed by halves, which part by a pixel for odd widths). The few texts
// wider than their control (the host line, the link address) overhang it as they do
// under Windows.
TEST(PanelRender, EveryTextShowsInsideItsControl)
{
  qxtest::Panels editor;
  Quarnix& plug = *editor.plug;
  const auto render = [&] {
    editor.gui->RenderAll();
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < editor.gui->Height(); ++y)
      for (int32_t x = 0; x < editor.gui->Width(); ++x)
        pixels.push_back(editor.gui->Rgb(x, y));
    return pixels;
  };
  struct Tab
  {
    const char* name;
    void (Quarnix::*show)();
    const std::vector<int32_t>* controls;
    size_t atLeast; // texts with something to show
  } tabs[] = {{"plug-in", &Quarnix::ShowPlugInTab, &plug.PlugInTabList, 40},
              {"scope", &Quarnix::ShowScopeTab, &plug.ScopeTabList, 1},
              {"about", &Quarnix::ShowAboutTab, &plug.AboutTabList, 1}};
  for (const Tab& tab : tabs)
  {
    (plug.*tab.show)();
    editor.Tick();
    const std::vector<uint32_t> whole = render();
    size_t texts = 0;
    for (const int32_t index : *tab.controls)
    {
      auto* text = dynamic_cast<ITextControl*>(editor.Control(index));
      if (!text || text->IsHidden() || !*text->GetText())
        continue;
      SCOPED_TRACE(std::string(tab.name) + ": \"" + text->GetText() + "\"");
      ++texts;
      text->Hide(true);
      const std::vector<uint32_t> without = render();
      text->Hide(false);
      IRectangle r = text->GetRect();
      IRectangle measured = r;
      ASSERT_TRUE(editor.gui->MeasureText(&text->TextStyle(), text->GetText(), &measured));
      EXPECT_LE(measured.bottom, r.bottom);
      r.left = std::min(r.left, measured.left - 1);
      r.right = std::max(r.right, measured.right + 1);
      int32_t inside = 0, outside = 0;
      for (int32_t y = 0; y < editor.gui->Height(); ++y)
        for (int32_t x = 0; x < editor.gui->Width(); ++x)
          if (whole[size_t(y) * size_t(editor.gui->Width()) + size_t(x)] !=
              without[size_t(y) * size_t(editor.gui->Width()) + size_t(x)])
            ++(x >= r.left && x < r.right && y >= r.top && y < r.bottom ? inside : outside);
      EXPECT_GT(inside, 8) << "the text shows";
      EXPECT_EQ(outside, 0) << "and stays inside " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
      EXPECT_TRUE(editor.gui->Width() >= measured.right && measured.left >= 0) << "on the editor";
    }
    EXPECT_GE(texts, tab.atLeast) << tab.name;
  }
}
