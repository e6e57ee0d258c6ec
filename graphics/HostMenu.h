// The entries of a host's context menu for a parameter, as a menu tree a drawn menu shows.
// VST 3 hosts hand them out as a flat list whose groups are marked by a start entry (the
// submenu's title) and an end entry; the binding passes them on in these terms.
#pragma once

#include "graphics/GraphicsRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct HostMenuItem
{
  enum Flags : int32_t { kSeparator = 1, kDisabled = 2, kChecked = 4, kGroupStart = 8, kGroupEnd = 16 };

  std::string name;
  int32_t tag = 0;
  int32_t flags = 0;
};

class HostMenuTree
{
public:
  // Builds the items into menu after the entries it has (behind a separator when it has
  // some); the submenus belong to this tree, so it must outlive every use of menu. An end
  // without its start is dropped; starts never ended close at the list's end.
  HostMenuTree(const std::vector<HostMenuItem>& items, IMenu& menu);
  HostMenuTree(const HostMenuTree&) = delete;
  HostMenuTree& operator=(const HostMenuTree&) = delete;

  // The host's tag of the chosen entry (chosen: the menu a popup returned, its chosenIndex
  // set); false when nothing is chosen or the choice is not one of the host's entries.
  bool ChosenTag(const IMenu* chosen, int32_t& tag) const;

  // Groups nest at most this deep; deeper starts add their entries to the deepest group.
  static constexpr int32_t kMaxDepth = 16;

private:
  struct Place
  {
    const IMenu* menu;
    int32_t index;
    int32_t tag;
  };
  std::vector<std::unique_ptr<IMenu>> submenus_;
  std::vector<Place> places_;
};
