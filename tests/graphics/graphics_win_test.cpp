// The window layer's pure helpers and queries: nothing here needs a window.
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace gfxtest;
using namespace wintest;

namespace
{

// Space gives 0, the four arrows 1 to 4, the digits 5 to 14 and the letters 15 to 40; every other
// key, Return and the numeric pad included, gives -1.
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

// Each step is one notch of 120, and a part of a notch counts for nothing: 359 / 120 gives 2,
// -32768 / 120 gives -273.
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
    // The delta goes into the high word as 16 bits, so -240 travels as 0xFF10 and must be read
    // back as signed to give -2.
    EXPECT_EQ(IGraphicsWin::WheelSteps(wParam), c.steps) << c.delta;
  }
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
    // Starting from "old" shows that every case writes the folder, even when the answer is empty.
    GrowString folder("old");
    // Capacity 17 is the name's own length, so a name that filled its buffer is refused as
    // possibly cut off.
    IGraphicsWin::FolderOf(c.name, std::strlen(c.name), c.capacity, folder);
    EXPECT_STREQ(folder.Get(), c.folder) << c.name;
  }
}

TEST(WindowHelpers, QueriesAndPaths)
{
  // With the test program's handle as the module, the plug-in path and the host path are the same
  // folder.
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

// top (0-4): three plain entries, one whose submenu (5, 6) itself holds a submenu (7, 8),
// and a later sibling whose submenu (9) comes after that inner one.
struct MenuTree
{
  IMenu top, sub, inner, later;
  MenuTree()
  {
    top.AddEntry(new IMenuEntry("a"));
    top.AddEntry(new IMenuEntry("b", IMenuEntry::kChecked));
    top.AddEntry(new IMenuEntry("c", IMenuEntry::kGreyed));
    // The submenu is top's fourth entry, yet its entries are numbered after all five of top's own,
    // 5 onwards.
    top.AddEntry(new IMenuEntry("sub", 0, &sub));
    top.AddEntry(new IMenuEntry("later", 0, &later));
    sub.AddEntry(new IMenuEntry("s0"));
    sub.AddEntry(new IMenuEntry("inner", 0, &inner));
    inner.AddEntry(new IMenuEntry("i0"));
    inner.AddEntry(new IMenuEntry("i1"));
    later.AddEntry(new IMenuEntry("l0"));
  }
};

TEST(WindowMenus, ChosenNumbersFindTheirMenuDepthFirst)
{
  MenuTree t;
  const struct
  {
    int number;
    IMenu* menu;
    int index;
  } cases[] = {{0, &t.top, 0}, {2, &t.top, 2}, {5, &t.sub, 0}, {6, &t.sub, 1},
               {7, &t.inner, 0}, {8, &t.inner, 1}, {9, &t.later, 0}, {10, nullptr, -1}, {-1, nullptr, -1}};
  for (const auto& c : cases)
  {
    int32_t index = -1;
    EXPECT_EQ(IGraphicsWin::FindChosenMenu(&t.top, c.number, &index), c.menu) << c.number;
    // The index is compared only where a menu was found; for a number out of range only the null
    // answer is checked.
    if (c.menu)
    {
      EXPECT_EQ(index, c.index) << c.number;
    }
  }
}

TEST(WindowMenus, SelfReferencingTreeEnds)
{
  IMenu loop;
  loop.AddEntry(new IMenuEntry("a"));
  loop.AddEntry(new IMenuEntry("again", 0, &loop));
  int32_t index = -1;
  // The entry that opens its own menu must not make the search or the build go round for ever.
  EXPECT_EQ(IGraphicsWin::FindChosenMenu(&loop, 1000000, &index), nullptr);
  HMENU native = static_cast<HMENU>(IGraphicsWin::BuildPopupMenu(&loop));
  ASSERT_NE(native, nullptr);
  DestroyMenu(native);
}

TEST(WindowMenus, NativeMenuCarriesNumbersLabelsAndStates)
{
  MenuTree t;
  t.sub.numberPrefix = IMenu::kPrefix2;
  // Inserting at position 1 pushes "inner" to the last place, so every number after s0 moves on.
  t.sub.AddEntry(new IMenuEntry("", IMenuEntry::kSeparator), 1);
  t.sub.AddEntry(new IMenuEntry("third"), 2);
  // sub now holds s0, separator, third, inner: numbers 5-8, inner 9-10, later 11.
  HMENU native = static_cast<HMENU>(IGraphicsWin::BuildPopupMenu(&t.top));
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(GetMenuItemCount(native), 5);
  // A native item's id is its chosen number: "b" is number 1.
  EXPECT_EQ(GetMenuItemID(native, 1), 1u);
  EXPECT_TRUE(GetMenuState(native, 1, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(native, 2, MF_BYPOSITION) & MF_GRAYED);
  HMENU sub = GetSubMenu(native, 3);
  ASSERT_NE(sub, nullptr);
  char label[64] = {};
  GetMenuStringA(sub, 2, label, sizeof(label), MF_BYPOSITION);
  EXPECT_STREQ(label, "03: third");
  // "third" is sub's position 2, numbered 5 + 2 = 7, and its label carries the two-digit prefix.
  EXPECT_EQ(GetMenuItemID(sub, 2), 7u);
  HMENU inner = GetSubMenu(sub, 3);
  ASSERT_NE(inner, nullptr);
  // Inner now starts at 9, so its second entry is 10, and the later sibling's single entry is 11.
  EXPECT_EQ(GetMenuItemID(inner, 1), 10u);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(native, 4), 0), 11u);
  int32_t index = -1;
  // The same numbering leads back from the native id 10 to inner's index 1.
  EXPECT_EQ(IGraphicsWin::FindChosenMenu(&t.top, 10, &index), &t.inner);
  EXPECT_EQ(index, 1);
  DestroyMenu(native);
}

TEST(WindowDialogs, FileFilterFromExtensions)
{
  const struct
  {
    const char* extensions;
    const char* patterns;
    const char* first;
  } cases[] = {{"csv", "*.csv", "csv"},
               {"hv tqm fxp", "*.hv;*.tqm;*.fxp", "hv"},
               {"hv  tqm ", "*.hv;*.tqm", "hv"}, // repeated blanks make no empty pattern
               {"", "", ""},
               {nullptr, "", ""}};
  for (const auto& c : cases)
  {
    GrowString patterns, first;
    // Blanks split the extensions into "*.ext" patterns joined by ";"; the first extension is also
    // handed on alone, and null reads as empty.
    IGraphicsWin::FileFilter(c.extensions, patterns, first);
    EXPECT_STREQ(patterns.Get(), c.patterns) << (c.extensions ? c.extensions : "null");
    EXPECT_STREQ(first.Get(), c.first);
  }
}

TEST(WindowDialogs, ClosedEditorAsksNothing)
{
  TestPlug plug;
  TestWin g(&plug);
  std::vector<std::string> answers;
  // With no window open the file dialog answers at once with an empty file and an empty folder.
  g.AskForFile("x.csv", 0, "C:\\x\\", "csv",
               [&](const char* file, const char* folder) { answers.push_back(std::string(file) + "|" + folder); });
  IMenu menu;
  menu.AddEntry(new IMenuEntry("a"));
  g.PopupMenu(&menu, IRectangle(0, 0, 10, 10), [&](IMenu* chosen) { answers.push_back(chosen ? "menu" : "none"); });
  EXPECT_EQ(answers, (std::vector<std::string>{"|", "none"})) << "each answers nothing, before the call returns";
  // The menu is answered with null, and nothing is marked as chosen.
  EXPECT_EQ(menu.chosenIndex, -1);
}
TEST(WindowImages, EmbeddedPngLoadsByIdWithAPngName)
{
  TestPlug plug;
  TestWin g(&plug);
  // The name's extension is checked without regard to case, so "bypass.PNG" passes; the image
  // comes from id 1000.
  PIX_IBitmap* bitmap = g.LoadPlatformBitmap(1000, "bypass.PNG");
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 84);
  EXPECT_EQ(bitmap->GetHeight(), 60);
  // The caller owns the bitmap it is handed.
  delete bitmap;
  // Only the id selects the image; a name that is not a PNG's, or a missing id, loads
  // nothing.
  EXPECT_EQ(g.LoadPlatformBitmap(1000, "bypass.bmp"), nullptr);
  EXPECT_EQ(g.LoadPlatformBitmap(1000, "png"), nullptr);
  EXPECT_EQ(g.LoadPlatformBitmap(1000, nullptr), nullptr);
  // An id with no image loads nothing, whatever the name.
  EXPECT_EQ(g.LoadPlatformBitmap(1001, "other.png"), nullptr);
}
} // namespace
