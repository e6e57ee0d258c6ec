// The about tab's eyes glow with the output level: the audio block feeds the level
// follower while the about tab shows, and each eye is filled in the red of its channel's
// level. On the other tabs the follower rests and the eyes keep their last level.
#include "editor/HvControls.h"
#include "editor/PanelsTestSupport.h"
#include "plugin/QuarnixTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace Halvaren;

PIX_Pixel PixelAt(IGraphics& graphics, int32_t x, int32_t y)
{
  PIX_IBitmap* bitmap = graphics.GetDrawBitmap();
  const int32_t row = bitmap->IsFlipped() ? bitmap->GetHeight() - 1 - y : y;
  return bitmap->GetBits()[size_t(row) * size_t(bitmap->GetRowSpan()) + size_t(x)];
}

// Inside each triangle, near its right angle.
constexpr int32_t kLeftEyeX = 191, kRightEyeX = 388, kEyeY = 217;

void RunSine(Quarnix& plug, double amplitude, int blocks)
{
  qxtest::Block block(512);
  for (int i = 0; i < blocks; ++i)
  {
    block.FillSine(amplitude, 100.0, i * 512);
    block.Run(plug);
  }
}
} // namespace

TEST(AboutTab, EyesFollowTheOutputLevelWhileTheTabShows)
{
  paneltest::Panels editor;
  Quarnix& plug = *editor.plug;
  IGraphics& graphics = editor.Graphics();
  qxtest::Prepare(plug);
  qxtest::MakeNeutral(plug);
  ASSERT_NE(plug.leftEye, nullptr);
  ASSERT_NE(plug.rightEye, nullptr);

  // Silent: both eyes are opaque black.
  plug.leftEye->Draw(&graphics);
  plug.rightEye->Draw(&graphics);
  EXPECT_EQ(PixelAt(graphics, kLeftEyeX, kEyeY), 0xFF000000u);
  EXPECT_EQ(PixelAt(graphics, kRightEyeX, kEyeY), 0xFF000000u);

  plug.ShowAboutTab();
  plug.leftEye->SetClean();
  RunSine(plug, 0.8, 40);
  const double left = plug.envFollower.envelopeLeft, right = plug.envFollower.envelopeRight;
  ASSERT_GT(left, 0.1);
  ASSERT_GT(left, right) << "the right channel carries half the signal";
  EXPECT_TRUE(plug.leftEye->IsDirty()) << "the audio block marks the eyes for painting";

  plug.leftEye->Draw(&graphics);
  plug.rightEye->Draw(&graphics);
  EXPECT_EQ(PixelAt(graphics, kLeftEyeX, kEyeY), IHvVuEyeDrawer::EyeColour(left).ToPixel());
  EXPECT_EQ(PixelAt(graphics, kRightEyeX, kEyeY), IHvVuEyeDrawer::EyeColour(right).ToPixel());
  EXPECT_GT(IHvVuEyeDrawer::EyeColour(left).red, IHvVuEyeDrawer::EyeColour(right).red);

  // Another tab: the follower is no longer fed, so silence leaves the eyes as they were.
  plug.ShowPlugInTab();
  RunSine(plug, 0.0, 40);
  EXPECT_EQ(plug.envFollower.envelopeLeft, left);
  plug.leftEye->Draw(&graphics);
  EXPECT_EQ(PixelAt(graphics, kLeftEyeX, kEyeY), IHvVuEyeDrawer::EyeColour(left).ToPixel());

  // Back on the about tab, silence lets them fade.
  plug.ShowAboutTab();
  RunSine(plug, 0.0, 40);
  EXPECT_LT(plug.envFollower.envelopeLeft, left);
  plug.leftEye->Draw(&graphics);
  EXPECT_EQ(PixelAt(graphics, kLeftEyeX, kEyeY), IHvVuEyeDrawer::EyeColour(plug.envFollower.envelopeLeft).ToPixel());
}
