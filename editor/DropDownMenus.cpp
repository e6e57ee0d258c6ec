/*
 * Implements the editor's drop-down selectors. A shared base draws the closed control as an image
 * with a label and a hover frame, and a click runs OpenMenu. OpenMenu builds the menu or clears
 * its old checks, then MarkCurrentItem checks the current item, then PopUpAndApply shows the
 * popup; Apply runs only once an item is chosen. Each submenu is tracked in sections_ with the
 * flat index of its first item and, for curves, its category, so a submenu choice maps back to a
 * preset index or curve id. The preset menu rebuilds at every open under the plug-in's lock; the
 * other menus build on an open that finds the menu empty.
 */
#include "editor/DropDownMenus.h"

#include "core/TextIO.h"
#include "graphics/IGraphics.h"
#include "plugin/IEffectBase.h"
#include "plugin/ParamTable.h"
#include "units/FilterUnit.h"

#include <cstdio>
#include <cstring>

namespace Halvaren
{
namespace
{
// Apply divides by this count minus one to turn a chosen type index into a normalized parameter
// value.
constexpr int32_t kFilterTypeCount = FilterUnit::kTypeCount;
constexpr int32_t kCurveMenuY = 244;
// Units at or past this index get no check mark at all.
constexpr int32_t kUnitsWithExtraTypes = 8;

// The control's rectangle is one frame of the strip, placed with its top-left corner at x, y.
IRectangle StripRect(int32_t x, int32_t y, const IBitmapStrip& strip)
{
  return IRectangle(x, y, x + strip.FrameWidth(), y + strip.FrameHeight());
}

// Does nothing when there is no menu or GetEntry yields no entry for index.
void SetChecked(IMenu* menu, int32_t index)
{
  if (IMenuEntry* entry = menu ? menu->GetEntry(index) : nullptr)
    entry->flags |= IMenuEntry::kChecked;
}

void Uncheck(IMenu& menu)
{
  // Resetting chosenIndex matters as much as the flags: ChosenSection and Apply read it, so a
  // stale choice from an earlier popup would otherwise be applied again.
  menu.chosenIndex = -1;
  for (int32_t i = 0; i < menu.NEntries(); ++i)
    menu.GetEntry(i)->flags &= ~IMenuEntry::kChecked;
}

bool IsGroupHeader(const PresetRecord* preset)
{
  // A '#' anywhere in the name makes a header; a missing record never does.
  return preset && std::strchr(preset->presetName, '#') != nullptr;
}
} // namespace

// ---- IHvDropDownMenu

IHvDropDownMenu::IHvDropDownMenu(IEffectBase* plug, int32_t x, int32_t y, const ITextStyle& style,
                                 const IBitmapStrip& strip, const IArgbColor& labelBackground)
    : IHvHoverFramed(plug, StripRect(x, y, strip)), strip_(strip), labelBackground_(labelBackground)
{
  textEntryLength_ = 253;
  textStyle_ = style;
  label_.Set("");
  // Centres the label band vertically. For example, a 20-pixel-high strip with 12-point text gives
  // (20 - 12) / 2 + 1 = 5, so the band is inset 5 pixels at the top and the bottom.
  const int32_t margin = (rect_.H() - textStyle_.size) / 2 + 1;
  labelRect_ = IRectangle(rect_.left, rect_.top + margin, rect_.right, rect_.bottom - margin);
}

IHvDropDownMenu::~IHvDropDownMenu() = default;

IGraphics* IHvDropDownMenu::Graphics() const
{
  return plug_ ? plug_->GetGraphics() : nullptr;
}

void IHvDropDownMenu::OnMouseDown(int32_t, int32_t, const IMouseModifiers*)
{
  OpenMenu();
  redrawPending_ = true;
  SetDirty(true);
}

void IHvDropDownMenu::OpenMenu()
{
  // A non-empty menu was built by an earlier open, so only its checks need clearing.
  if (menu_.NEntries() > 0)
    ClearChecks();
  else
    BuildMenu();
  MarkCurrentItem();
  PopUpAndApply();
}

void IHvDropDownMenu::ResetMenu()
{
  sections_.clear();
  // Removing from the last entry down keeps the indices of the entries not yet removed valid.
  for (int32_t i = menu_.NEntries() - 1; i >= 0; --i)
  {
    delete menu_.GetEntry(i);
    menu_.entries.Remove(i);
  }
  menu_.chosenIndex = -1;
}

void IHvDropDownMenu::ClearChecks()
{
  Uncheck(menu_);
  for (MenuSection& section : sections_)
    Uncheck(*section.submenu);
}

IMenu* IHvDropDownMenu::AddSection(const char* label, int32_t first, int32_t category, int32_t index)
{
  // The section owns the submenu and the entry gets only its pointer. If AddEntry fails, the
  // submenu is freed here and null is returned, and callers then skip that section's items.
  auto submenu = std::make_unique<IMenu>();
  if (!menu_.AddEntry(new IMenuEntry(label, 0, submenu.get()), index))
    return nullptr;
  MenuSection section;
  section.first = first;
  section.category = category;
  section.submenu = std::move(submenu);
  sections_.push_back(std::move(section));
  return sections_.back().submenu.get();
}

void IHvDropDownMenu::PopUp(std::function<void()> apply)
{
  // Without a graphics object no popup opens and apply never runs.
  if (IGraphics* graphics = Graphics())
    graphics->PopupMenu(&menu_, rect_, [apply = std::move(apply)](IMenu* chosen) {
      // A null result means the popup closed without a choice.
      if (chosen)
        apply();
    });
}

const IHvDropDownMenu::MenuSection* IHvDropDownMenu::ChosenSection() const
{
  // This relies on ClearChecks having reset every submenu's chosenIndex before the popup.
  for (const MenuSection& section : sections_)
    if (section.submenu->chosenIndex >= 0)
      return &section;
  return nullptr;
}

bool IHvDropDownMenu::DrawClosed(IGraphics* graphics, const std::string& text, int32_t maxLength)
{
  graphics->DrawBitmap(strip_, rect_, 0, 0, &blend_);
  label_.SetFormatted(maxLength, "%s", text.c_str());
  const IDrawBlend sourceAlpha(IDrawBlend::kBlendNone, 1.0f);
  graphics->FillRect(labelBackground_, labelRect_, &sourceAlpha);
  if (label_.GetLength() > 0)
  {
    IRectangle area = labelRect_;
    graphics->DrawText(&textStyle_, label_.Get(), &area, false);
  }
  // The hover frame: a light fill always, doubled and outlined under the pointer.
  constexpr float kFillWeight = 0.2f;
  DrawHoverFill(graphics, kFillWeight);
  DrawHoverFrame(graphics, kFillWeight);
  return true;
}

// ---- IHvPresetMenu

IHvPresetMenu::IHvPresetMenu(IEffectBase* plug, int32_t x, int32_t y, const ITextStyle& style,
                             const IBitmapStrip& strip, const IArgbColor& labelBackground,
                             IEffectPresetProvider* presets)
    : IHvDropDownMenu(plug, x, y, style, strip, labelBackground), presets_(presets)
{
}

std::string IHvPresetMenu::MakeItemText(int32_t index, const char* name)
{
  char number[16];
  // "%02d" pads to two digits but never truncates: index 4 gives "05: " and index 99 gives "100:
  // ".
  std::snprintf(number, sizeof number, "%02d: ", index + 1);
  return std::string(number) + (name ? name : "");
}

void IHvPresetMenu::OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers)
{
  // A click without the right button opens the menu; a right click opens a text field for renaming
  // instead.
  if (!(modifiers && modifiers->right))
  {
    IHvDropDownMenu::OnMouseDown(x, y, modifiers);
    return;
  }
  if (IGraphics* graphics = Graphics())
  {
    // The name is copied under the plug-in's lock (hosts rename and load presets too);
    // the entry opens without it.
    char name[kMaxNameLength + 1] = {};
    {
      MutexLock lock(plug_->GetMutex());
      // With no current preset record, the field opens empty.
      if (const PresetRecord* current = plug_->GetPreset(plug_->GetCurrentPresetIdx()))
        CopyText(name, sizeof name, current->presetName);
    }
    // The text typed here comes back through AcceptEnteredText.
    graphics->CreateTextEntry(this, textStyle_, rect_, name, nullptr);
  }
  redrawPending_ = true;
  SetDirty(true);
}

void IHvPresetMenu::AcceptEnteredText(const char* text)
{
  if (!plug_)
    return;
  // A preset name holds at most 255 characters; a longer entry keeps its beginning.
  char name[kMaxNameLength + 1];
  CopyText(name, sizeof name, text);
  plug_->ModifyCurrentPreset(name);
  plug_->NotifyHostProgramChanged();
  plug_->SendAllParamsToHost();
  SetDirty(false);
}

bool IHvPresetMenu::Draw(IGraphics* graphics)
{
  return DrawClosed(graphics, presets_ ? presets_->GetCurrentPresetText() : std::string(), 42);
}

void IHvPresetMenu::OpenMenu()
{
  // Emptying the menu forces the base OpenMenu down its BuildMenu path at every open.
  ResetMenu();
  IHvDropDownMenu::OpenMenu();
}

void IHvPresetMenu::BuildMenu()
{
  if (!plug_)
    return;
  // The lock is held over the whole build, so the count and the names come from one consistent
  // state.
  MutexLock lock(plug_->GetMutex()); // hosts rename and load presets on their threads
  const int32_t n = plug_->NPresets();
  int32_t i = 0;
  // Presets before the first header go at the top, in preset order, so a top index equals a preset
  // index.
  for (; i < n && !IsGroupHeader(plug_->GetPreset(i)); ++i)
    menu_.AddEntry(new IMenuEntry(MakeItemText(i, plug_->GetPreset(i)->presetName).c_str()));
  // i is now the first group header (or the end).
  while (i < n)
  {
    const int32_t header = i;
    // The header itself is no item, so the section starts after it. For example, with plain
    // presets 0 to 2, header 3 and presets 4 to 6: the top menu holds entries 0 to 2 plus the
    // section entry, and the section has first = 4 and three items.
    IMenu* submenu = AddSection(plug_->GetPreset(header)->presetName, header + 1, -1);
    for (i = header + 1; i < n && !IsGroupHeader(plug_->GetPreset(i)); ++i)
      if (submenu)
        submenu->AddEntry(new IMenuEntry(MakeItemText(i, plug_->GetPreset(i)->presetName).c_str()));
  }
}

void IHvPresetMenu::MarkCurrentItem()
{
  if (!plug_)
    return;
  const int32_t current = [&] {
    MutexLock lock(plug_->GetMutex());
    return plug_->GetCurrentPresetIdx();
  }();
  // Sections are appended after the plain entries, so this counts the plain ones. In the example,
  // 4 entries minus 1 section gives 3, and current preset 2 checks top entry 2.
  const int32_t plainTopEntries = menu_.NEntries() - static_cast<int32_t>(sections_.size());
  if (current < plainTopEntries)
  {
    SetChecked(&menu_, current);
    return;
  }
  // A group header lies in no section, so a current header checks nothing.
  for (MenuSection& section : sections_)
    if (current >= section.first && current < section.first + section.submenu->NEntries())
    {
      SetChecked(section.submenu.get(), current - section.first);
      return;
    }
}

void IHvPresetMenu::PopUpAndApply()
{
  PopUp([this]() { Apply(); });
}

void IHvPresetMenu::Apply()
{
  const MenuSection* section = ChosenSection();
  // A top choice is the preset index itself; a submenu choice is offset by its section's first
  // preset. Picking item 1 in the example restores preset 5.
  const int32_t preset =
      menu_.chosenIndex >= 0 ? menu_.chosenIndex : section ? section->first + section->submenu->chosenIndex : -1;
  if (preset < 0)
    return;
  plug_->RestorePreset(preset);
  plug_->NotifyHostProgramChanged();
  plug_->SendAllParamsToHost();
}

// ---- IHvFilterUnitMenu

IHvFilterUnitMenu::IHvFilterUnitMenu(IEffectBase* plug, int32_t x, int32_t y, const ITextStyle& style,
                                     const IBitmapStrip& strip, const IArgbColor& labelBackground,
                                     IFilterDataProvider* filters, int32_t unit)
    : IHvDropDownMenu(plug, x, y, style, strip, labelBackground), filters_(filters), unit_(unit)
{
}

bool IHvFilterUnitMenu::Draw(IGraphics* graphics)
{
  return DrawClosed(graphics, filters_ ? filters_->GetFilterTypeAltName(unit_) : std::string(), 32);
}

void IHvFilterUnitMenu::BuildMenu()
{
  // Only units 0 and 1 get entries; for any other unit the menu stays empty.
  if (unit_ != 0 && unit_ != 1)
    return;
  for (int32_t type = 0; type < kFilterTypeCount; ++type)
    menu_.AddEntry(new IMenuEntry(FilterUnit::GetTypeName(type)));
}

void IHvFilterUnitMenu::MarkCurrentItem()
{
  if (!filters_ || unit_ >= kUnitsWithExtraTypes)
    return;
  // Units 0 and 1 report through GetFilterType; units 2 to 7 report through GetExtraFilterType.
  SetChecked(&menu_, unit_ == 0 || unit_ == 1 ? filters_->GetFilterType(unit_) : filters_->GetExtraFilterType(unit_));
}

void IHvFilterUnitMenu::PopUpAndApply()
{
  PopUp([this]() { Apply(); });
}

void IHvFilterUnitMenu::Apply()
{
  // The menu has no submenus, so a choice is always the top menu's.
  if (menu_.chosenIndex < 0)
    return;
  // The index is scaled so that the first type maps to 0 and the last to 1. For example, with five
  // types, index 2 gives 0.5.
  if (unit_ == 0 || unit_ == 1)
    plug_->SetParamFromEditor(unit_ == 0 ? kParamFilter1Type : kParamFilter2Type,
                              double(menu_.chosenIndex) / double(kFilterTypeCount - 1));
}

// ---- IHvVrennPresetMenu

IHvVrennPresetMenu::IHvVrennPresetMenu(IEffectBase* plug, int32_t x, const ITextStyle& style,
                                       const IBitmapStrip& strip, const IArgbColor& labelBackground,
                                       IVrennDataProvider* curves)
    : IHvDropDownMenu(plug, x, kCurveMenuY, style, strip, labelBackground), curves_(curves)
{
  // The tree is built once here; every BuildMenu and Apply reads this same tree.
  tree_.Build();
}

std::string IHvVrennPresetMenu::MakeItemText(int32_t id)
{
  return MakeCurveItemText(id);
}

bool IHvVrennPresetMenu::Draw(IGraphics* graphics)
{
  return DrawClosed(graphics, curves_ ? MakeItemText(curves_->GetCurveType()) : std::string(), 40);
}

void IHvVrennPresetMenu::BuildMenu()
{
  for (const CurveMenuEntry& entry : tree_.entries)
    menu_.AddEntry(new IMenuEntry(MakeItemText(entry.id).c_str()));
  for (size_t c = 0; c < tree_.categories.size(); ++c)
  {
    const CurveMenuCategory& category = *tree_.categories[c];
    IMenu* submenu =
        AddSection(category.name.c_str(), category.firstItemIndex, static_cast<int32_t>(c), category.firstItemIndex);
    for (const CurveMenuEntry& entry : category.entries)
      if (submenu)
        submenu->AddEntry(new IMenuEntry(MakeItemText(entry.id).c_str()));
  }
}

void IHvVrennPresetMenu::MarkCurrentItem()
{
  if (!curves_)
    return;
  const int32_t id = curves_->GetCurveType();
  for (size_t i = 0; i < tree_.entries.size(); ++i)
    if (tree_.entries[i].id == id)
    {
      SetChecked(&menu_, static_cast<int32_t>(i));
      return;
    }
  // Section c is matched with category c, and the loop is bounded by both sizes.
  for (size_t c = 0; c < tree_.categories.size() && c < sections_.size(); ++c)
  {
    const std::vector<CurveMenuEntry>& entries = tree_.categories[c]->entries;
    for (size_t e = 0; e < entries.size(); ++e)
      if (entries[e].id == id)
      {
        SetChecked(sections_[c].submenu.get(), static_cast<int32_t>(e));
        return;
      }
  }
}

void IHvVrennPresetMenu::PopUpAndApply()
{
  PopUp([this]() { Apply(); });
}

void IHvVrennPresetMenu::Apply()
{
  int32_t id = -1;
  const int32_t top = menu_.chosenIndex;
  if (top >= 0)
  {
    // Only top indices within tree_.entries map to a curve id; any other top choice applies
    // nothing.
    if (top < static_cast<int32_t>(tree_.entries.size()))
      id = tree_.entries[size_t(top)].id;
  }
  else if (const MenuSection* section = ChosenSection())
  {
    const size_t c = size_t(section->submenu->chosenIndex);
    if (section->category >= 0 && size_t(section->category) < tree_.categories.size())
    {
      const std::vector<CurveMenuEntry>& entries = tree_.categories[size_t(section->category)]->entries;
      if (c < entries.size())
        id = entries[c].id;
    }
  }
  if (id < 0)
    return;
  // The curve id is normalized the same way as the filter types: id / (kCurveTypeCount - 1).
  plug_->SetParamFromEditor(kParamDistortionType, double(id) / double(kCurveTypeCount - 1));
}
} // namespace Halvaren
