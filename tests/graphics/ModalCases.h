// The popups that a press on a control opens in the window layers' modal tests. A menu, a
// message box and a link's question hold the editor on both layers until the user closes
// them: on Windows the editor's call waits in the popup's own loop, on X11 the host's loop
// serves the popup after the call has returned. Each layer's rig opens and closes them its
// own way, and adds the popups only it has.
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
