// The about tab: its link button opens the project's address, which the text under it
// shows; its eyes glow with the output level. The audio block feeds the level follower
// while the about tab shows, and each eye is filled in the red of its channel's level; on
// the other tabs the follower rests and the eyes keep their last level.
#include "editor/HvControls.h"
#include "EditorTestSupport.h"
#include "plugin/QuarnixTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Halvaren;

namespace
{
PIX_Pixel PixelAt(IGraphics& graphics, int32_t x, int32_t y)
{
  return gfxtest::PixelAt(graphics.GetDrawBitmap(), x, y);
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

#if !defined(_WIN32)
// Under Windows the button would open a browser.
TEST(AboutTab, LinkButtonOpensTheProjectAddressShownUnderIt)
{
  qxtest::Panels panels;
  Quarnix& plug = *panels.plug;
  auto* address = static_cast<ITextControl*>(panels.Control(plug.AboutTabList[1]));
  const std::string shown = address->GetText();
  ASSERT_FALSE(shown.empty());

  plug.ShowAboutTab();
  panels.gui->Click(495, 625);
  ASSERT_EQ(panels.gui->opened.size(), 1u);
  const std::string& opened = panels.gui->opened[0];
  EXPECT_EQ(opened.rfind("https://", 0), 0u) << opened;
  EXPECT_EQ(opened.substr(opened.size() - shown.size()), shown);
  EXPECT_EQ(panels.Control(plug.AboutTabList[0])->GetValue(), 0.0) << "a momentary button";
}
#endif

TEST(AboutTab, EyesFollowTheOutputLevelWhileTheTabShows)
{
  qxtest::Panels panels;
  Quarnix& plug = *panels.plug;
  IGraphics& graphics = panels.Graphics();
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
  RunSine(plug, 0.8, 40);
  const double left = plug.envFollower.envelopeLeft, right = plug.envFollower.envelopeRight;
  ASSERT_GT(left, 0.1);
  ASSERT_GT(left, right) << "the right channel carries half the signal";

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
