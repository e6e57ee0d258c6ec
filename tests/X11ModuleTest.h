// The base of the Linux modules' editor tests on an X display: it skips without a display
// (tools/with-x11-display.sh gives one), loads the module of QX_MODULE_PATH, gives the
// test shown host windows, and at the end destroys them and unloads the module, after the
// derived test has closed its instances.
#pragma once

#include "ModuleHostSupport.h"
#include "tests/X11Display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace qxtest
{
class X11ModuleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!std::getenv("DISPLAY") || !display_.Ok())
      QX_SKIP_UNLESS_REQUIRED("no X display (the test runs under tools/with-x11-display.sh)");
    module_ = LoadModule(QX_MODULE_PATH);
    ASSERT_NE(module_, nullptr) << QX_MODULE_PATH;
  }
  void TearDown() override
  {
    // A window the test destroyed already only gives an error back to this connection.
    for (xcb_window_t window : windows_)
      display_.Destroy(window);
    if (module_)
    {
      EXPECT_TRUE(UnloadModule(module_));
    }
  }

  // A shown window of the host's at (x, y), of w x h (the editor's size at 100 % unless
  // given), destroyed when the test ends.
  xcb_window_t HostWindow(int x, int y, int w = 580, int h = 750)
  {
    windows_.push_back(display_.MakeParent(x, y, w, h));
    return windows_.back();
  }

  HostDisplay display_;
  ModuleHandle module_ = nullptr;

private:
  std::vector<xcb_window_t> windows_;
};
} // namespace qxtest
