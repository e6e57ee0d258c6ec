// The panels as drawn: with every parameter at 0 and then at 1, the middle column of each
// image control must show the middle column of the image and frame the panel tables give
// (frame 1 at 0, the last frame at 1 for the controls bound to a parameter), so a wrong
// image, frame count or position shows in the render. Natively, on the headless graphics
// object, which draws no text, so labels never cover an image here.
#include "editor/PanelsTestSupport.h"
#include "plugin/ParamTable.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Image
{
  int32_t left, top; // the control's top-left corner
  int32_t id;
  int32_t frames;
  bool bound; // shows the last frame when its parameter is 1
};

// The image controls of the plug-in tab, panel by panel (the curve editors and the
// drop-downs draw over their images and are left out).
const Image kPlugInTab[] = {
    // input, info, output
    {60, 548, 3033, 128, true}, {125, 563, 3002, 128, true}, {175, 563, 3032, 128, true},
    {61, 615, 1001, 5, true}, {35, 635, 2007, 1, false}, {355, 647, 1021, 2, false},
    {270, 563, 3030, 128, true}, {320, 563, 3032, 128, true}, {370, 563, 3008, 128, true},
    {420, 563, 3022, 128, true}, {414, 615, 1010, 2, true}, {470, 548, 3033, 128, true},
    // preset
    {41, 436, 1019, 2, false}, {275, 436, 1014, 2, false}, {219, 459, 1000, 2, true},
    {41, 464, 1012, 2, false}, {91, 464, 1024, 2, false},
    // filter FX
    {60, 124, 3016, 128, true}, {115, 114, 3001, 128, true}, {170, 114, 3031, 128, true},
    {235, 124, 3017, 3, true}, {47, 82, 1032, 2, true}, {51, 170, 5002, 2, false},
    {225, 170, 5002, 2, false},
    // modulation FX
    {303, 82, 1032, 2, true}, {336, 172, 3024, 128, true}, {312, 114, 3025, 128, true},
    {370, 114, 3026, 5, true}, {440, 114, 3025, 128, true}, {500, 114, 3025, 128, true},
    {440, 172, 3023, 10, true}, {500, 172, 3024, 128, true},
    // distortion
    {47, 228, 1032, 2, true}, {184, 370, 3006, 128, true}, {207, 244, 1019, 2, false},
    {367, 244, 1014, 2, false}, {177, 289, 1008, 2, false}, {177, 268, 5000, 3, true},
    {177, 310, 1022, 2, false}, {49, 380, 3003, 128, true}, {93, 380, 3007, 128, true},
    {137, 380, 3004, 128, true}, {370, 370, 3006, 128, true}, {369, 289, 1009, 2, true},
    {369, 268, 1013, 2, false}, {369, 310, 1018, 3, true}, {429, 370, 3010, 3, true},
    // equaliser
    {312, 502, 2005, 1, false}, {322, 455, 3014, 128, true}, {372, 455, 3015, 128, true},
    {422, 455, 3013, 128, true}, {475, 455, 3009, 128, true},
};

const Image kAboutTab[] = {
    {445, 575, 10003, 1, false}, {5, 50, 10004, 1, false}, {86, 420, 10002, 1, false},
    {240, 590, 10010, 1, false},
};

// The pixel at (x, y) inside frame (1-based) of the image.
uint32_t ImagePixel(IGraphics& graphics, int32_t id, int32_t frames, int32_t frame, int32_t x, int32_t y)
{
  const IBitmapStrip strip = graphics.LoadBitmapStrip(id, "probe.png", frames);
  if (!strip.bitmap)
    return 0;
  const int32_t row = strip.FrameOffset(frame) + y;
  return strip.bitmap->GetBits()[size_t(row) * size_t(strip.bitmap->GetRowSpan()) + size_t(x)];
}

// Every listed image is drawn with the opaque pixels of its frame's middle column in
// place, unless its control is greyed out (drawn at a quarter weight) at the moment.
// Returns how many images were compared.
int CheckImages(paneltest::Panels& editor, const Image* images, size_t count, bool atOne)
{
  int compared = 0;
  for (size_t i = 0; i < count; ++i)
  {
    const Image& image = images[i];
    SCOPED_TRACE("image " + std::to_string(image.id) + " at " + std::to_string(image.left) + "," +
                 std::to_string(image.top));
    const IBitmapStrip strip = editor.Graphics().LoadBitmapStrip(image.id, "probe.png", image.frames);
    if (!strip.bitmap)
    {
      ADD_FAILURE() << "no image";
      continue;
    }
    const int32_t w = strip.FrameWidth(), h = strip.FrameHeight();
    const IRectangle rect(image.left, image.top, image.left + w, image.top + h);
    bool greyed = false;
    for (int32_t c = 0; c < editor.gui->NControls(); ++c)
      if (editor.Control(c)->GetRect() == rect)
        greyed = editor.Control(c)->IsGreyed();
    if (greyed)
      continue;
    const int32_t frame = atOne && image.bound ? image.frames : 1;
    int32_t wrong = -1;
    for (int32_t y = 0; y < h && wrong < 0; ++y)
    {
      const uint32_t expected = ImagePixel(editor.Graphics(), image.id, image.frames, frame, w / 2, y);
      if ((expected >> 24) == 0xFF && editor.gui->Pixel(rect.left + w / 2, rect.top + y) != expected)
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
  paneltest::Panels editor;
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
