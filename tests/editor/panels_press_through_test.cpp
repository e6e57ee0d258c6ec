// Presses on the plug-in tab's curve draw area. Texts are laid over its plot (the shaper
// mode over the lower right): they only show, so every press inside the plot reaches the
// draw area and writes the column under the pointer.
#include "editor/CurveEditor.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

TEST(PanelPresses, EveryPressInTheCurvePlotReachesTheDrawArea)
{
  qxtest::Panels editor;
  Quarnix& plug = *editor.plug;
  IGraphics& graphics = editor.Graphics();
  Halvaren::IHvDistortionCurveEditor* area = plug.curveEditor;
  ASSERT_NE(area, nullptr);
  ASSERT_NE(plug.shaperModeText, nullptr);
  const IRectangle plot = area->PlotRect();
  ASSERT_TRUE(plug.shaperModeText->GetRect().Contains(300, 395));
  ASSERT_TRUE(plot.Contains(300, 395));

  for (int32_t y = plot.top; y < plot.bottom; ++y)
    for (const int32_t x : {plot.left, (plot.left + plot.right) / 2, 300, plot.right - 1})
    {
      graphics.OnMouseDown(x, y, &qxtest::kLeft);
      const int32_t target = graphics.GetCapture();
      graphics.OnMouseUp(x, y, &qxtest::kLeft);
      ASSERT_EQ(target >= 0 ? graphics.GetControl(target) : nullptr, area) << "at " << x << ", " << y;
    }

  // The press under the text drew the bottom of the curve there.
  const double expected = 2.0 * (double(395 - plot.top) / double(plot.bottom - plot.top) - 0.5);
  graphics.OnMouseDown(300, 395, &qxtest::kLeft);
  graphics.OnMouseUp(300, 395, &qxtest::kLeft);
  EXPECT_DOUBLE_EQ(area->Column(300 - plot.left), expected);
  EXPECT_GT(expected, 0.8);
}
