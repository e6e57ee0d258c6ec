// The window layer's pure helpers and queries: nothing here needs a window.
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gfxtest;
using namespace wintest;

namespace
{

TEST(WindowHelpers, KeyCodes)
{
  const struct
  {
    int vk, code;
  } cases[] = {{VK_SPACE, 0}, {VK_UP, 1},      {VK_DOWN, 2},  {VK_LEFT, 3},   {VK_RIGHT, 4}, {'0', 5},
               {'9', 14},     {'A', 15},       {'Z', 40},     {VK_RETURN, -1}, {'/', -1},    {'@', -1},
               {'[', -1},     {VK_NUMPAD1, -1}, {VK_F1, -1},  {VK_F11, -1},   {VK_SHIFT, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(IGraphicsWin::KeyCode(c.vk), c.code) << "virtual key " << c.vk;
}

TEST(WindowHelpers, WheelStepsTruncateTowardsZero)
{
  const struct
  {
    int delta;
    int steps;
  } cases[] = {{120, 1}, {60, 0}, {-60, 0}, {-240, -2}, {-119, 0}, {359, 2}, {-32768, -273}};
  for (const auto& c : cases)
  {
    // The low word carries the button flags and must not disturb the count.
    const uintptr_t wParam = (uintptr_t(uint16_t(int16_t(c.delta))) << 16) | MK_SHIFT | MK_LBUTTON;
    EXPECT_EQ(IGraphicsWin::WheelSteps(wParam), c.steps) << c.delta;
  }
}

TEST(WindowHelpers, TimerPeriod)
{
  EXPECT_EQ(IGraphicsWin::TimerPeriod(25), 40u);
  EXPECT_EQ(IGraphicsWin::TimerPeriod(30), 33u);
  EXPECT_EQ(IGraphicsWin::TimerPeriod(1000), 1u);
  // Rates that give no period of their own fall back to one a second or the shortest.
  EXPECT_EQ(IGraphicsWin::TimerPeriod(0), 1000u);
  EXPECT_EQ(IGraphicsWin::TimerPeriod(-5), 1000u);
  EXPECT_EQ(IGraphicsWin::TimerPeriod(5000), 1u);
}

TEST(WindowHelpers, FolderOfModuleName)
{
  const struct
  {
    const char* name;
    size_t capacity;
    const char* folder;
  } cases[] = {
      {"C:\\Hosts\\host.exe", 256, "C:\\Hosts\\"},
      {"C:\\a\\b\\plug.dll", 256, "C:\\a\\b\\"},
      {"plug.dll", 256, ""},          // no backslash
      {"C:\\Hosts\\", 256, ""},       // ends in one
      {"", 256, ""},                  // nothing read
      {"C:\\Hosts\\host.exe", 17, ""}, // filled the buffer: may be cut off
  };
  for (const auto& c : cases)
  {
    GrowString folder("old");
    IGraphicsWin::FolderOf(c.name, std::strlen(c.name), c.capacity, folder);
    EXPECT_STREQ(folder.Get(), c.folder) << c.name;
  }
}

TEST(WindowHelpers, QueriesAndPaths)
{
  SetGraphicsModuleHandle(GetModuleHandleA(nullptr));
  TestPlug plug;
  TestWin g(&plug);
  EXPECT_STREQ(g.GetDrawingApiName(), "Windows GDI");
  EXPECT_FALSE(g.WindowIsOpen());
  GrowString host, plugin;
  g.GetHostPath(host);
  g.GetPluginPath(plugin);
  // The test program is both the host and the module here.
  EXPECT_GT(host.GetLength(), 0);
  EXPECT_EQ(host.Get()[host.GetLength() - 1], '\\');
  EXPECT_STREQ(host.Get(), plugin.Get());
  GrowString appData;
  g.GetUserAppDataPath(appData);
  EXPECT_GT(appData.GetLength(), 0);
}

} // namespace
