// The about tab: its link button opens the project's address, which the text under it
// shows.
#include "editor/HvControls.h"
#include "editor/ControlTestSupport.h"
#include "editor/PanelsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(AboutTab, LinkButtonOpensTheProjectAddressShownUnderIt)
{
  paneltest::Panels panels;
  Quarnix& plug = *panels.plug;
  IGraphics& graphics = panels.Graphics();
  const IMouseModifiers& left = ctltest::kLeft;
  auto* address = static_cast<ITextControl*>(graphics.GetControl(plug.AboutTabList[1]));
  const std::string shown = address->GetText();
  ASSERT_FALSE(shown.empty());

  // Hidden with its tab; shown, a click opens the address once, scheme and all.
  IControl* link = graphics.GetControl(plug.AboutTabList[0]);
  for (const int32_t index : plug.AboutTabList)
    graphics.GetControl(index)->Hide(false);
  graphics.OnMouseDown(495, 625, &left);
  graphics.OnMouseUp(495, 625, &left);
  ASSERT_EQ(panels.graphics->opened.size(), 1u);
  const std::string& opened = panels.graphics->opened[0];
  EXPECT_EQ(opened.rfind("https://", 0), 0u) << opened;
  EXPECT_EQ(opened.substr(opened.size() - shown.size()), shown);
  EXPECT_EQ(link->GetValue(), 0.0) << "a momentary button";
}
