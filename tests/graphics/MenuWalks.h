// The keys that the window layers' menu tests press in the same small menu: "One", "Two"
// and "More", whose submenu holds "Three" and "Four". Each layer's rig presses the keys
// its own way while the menu waits for the user; what the menu answers is shared.
#pragma once

#include "graphics/GraphicsRecords.h"

#include <vector>

namespace menuwalk
{
// The menu: three entries, the last opening a submenu of two.
struct WalkMenu
{
  WalkMenu()
  {
    top.AddEntry(new IMenuEntry("One"));
    top.AddEntry(new IMenuEntry("Two"));
    top.AddEntry(new IMenuEntry("More", 0, &sub));
    sub.AddEntry(new IMenuEntry("Three"));
    sub.AddEntry(new IMenuEntry("Four"));
  }
  IMenu sub;
  IMenu top;
};

enum class Key
{
  kUp,
  kDown,
  kRight,
  kEnter,
  kEscape,
};

struct KeyWalk
{
  const char* what;
  std::vector<Key> keys;
  int chosenLevel; // 0 the top menu, 1 the submenu, -1 nothing chosen
  int chosenIndex;
};

// Nothing is picked when the menu opens: the first key down picks the first entry, the
// first key up the last, and a key right opens the picked entry's submenu at its first.
inline std::vector<KeyWalk> KeyWalks()
{
  using K = Key;
  return {
      {"down down enter", {K::kDown, K::kDown, K::kEnter}, 0, 1},
      {"into the submenu by keys", {K::kUp, K::kRight, K::kDown, K::kEnter}, 1, 1},
      {"escape", {K::kEscape}, -1, -1},
  };
}
} // namespace menuwalk
