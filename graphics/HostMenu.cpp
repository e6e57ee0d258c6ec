/*
 * Turns the host's flat item list into nested submenus under menu, and records each plain entry's
 * menu, index and tag so that ChosenTag can map a popup's choice back to a host tag. The open
 * stack holds the root and each open group, and its top takes new entries.
 */
#include "graphics/HostMenu.h"

HostMenuTree::HostMenuTree(const std::vector<HostMenuItem>& items, IMenu& menu)
{
  if (items.empty())
    return;
  if (menu.NEntries() > 0)
    menu.AddEntry(new IMenuEntry("", IMenuEntry::kSeparator));
  std::vector<IMenu*> open{&menu};
  int32_t skipped = 0; // starts past the depth limit, whose ends must not close a group
  for (const HostMenuItem& item : items)
  {
    IMenu* current = open.back();
    if (item.flags & HostMenuItem::kGroupStart)
    {
      // open holds the root plus one menu per open group, so with kMaxDepth 16 the seventeenth
      // nested start is skipped.
      if (static_cast<int32_t>(open.size()) > kMaxDepth)
      {
        ++skipped;
        continue;
      }
      submenus_.push_back(std::make_unique<IMenu>());
      current->AddEntry(new IMenuEntry(item.name.c_str(), 0, submenus_.back().get()));
      open.push_back(submenus_.back().get());
      continue;
    }
    if (item.flags & HostMenuItem::kGroupEnd)
    {
      // An end first matches a skipped start; the root is never popped.
      if (skipped > 0)
        --skipped;
      else if (open.size() > 1)
        open.pop_back();
      continue;
    }
    if (item.flags & HostMenuItem::kSeparator)
    {
      current->AddEntry(new IMenuEntry("", IMenuEntry::kSeparator));
      continue;
    }
    int32_t flags = 0;
    if (item.flags & HostMenuItem::kDisabled)
      flags |= IMenuEntry::kGreyed;
    if (item.flags & HostMenuItem::kChecked)
      flags |= IMenuEntry::kChecked;
    // NEntries before the add is the new entry's index; separators and group titles get no place,
    // so ChosenTag returns false for them.
    places_.push_back({current, current->NEntries(), item.tag});
    current->AddEntry(new IMenuEntry(item.name.c_str(), flags));
  }
}

bool HostMenuTree::ChosenTag(const IMenu* chosen, int32_t& tag) const
{
  if (!chosen || chosen->chosenIndex < 0)
    return false;
  for (const Place& place : places_)
    if (place.menu == chosen && place.index == chosen->chosenIndex)
    {
      tag = place.tag;
      return true;
    }
  return false;
}
