// The popups that a press on a control opens in the window layers' modal tests. A menu, a
// message box and a link's question hold the editor on both layers: the editor's call waits
// in a loop of the popup's own until the user closes it. Each layer's rig opens and closes
// them its own way, and adds the popups only it has.
#pragma once

#include <vector>

namespace modalcase
{
enum class Popup
{
  kMenu,
  kMessageBox,
  kLinkQuestion,
};

struct Case
{
  const char* name;
  Popup popup;
};

inline std::vector<Case> SharedPopups()
{
  return {
      {"popup menu", Popup::kMenu},
      {"message box", Popup::kMessageBox},
      {"link confirmation", Popup::kLinkQuestion},
  };
}
} // namespace modalcase
