// The drop-down selectors of the editor: the factory-preset menu, the two filter-type
// menus and the distortion-curve menu. Closed, each shows its current choice as a label
// over its image; clicked, it pops up a menu (with submenus for preset groups and curve
// categories), checks the current item and applies the choice. Choices reach the plug-in
// as parameter changes or a preset change, never inside a host edit: the controls are
// bound to no parameter.
#pragma once

#include "editor/HoverFrame.h"
#include "graphics/IControl.h"
#include "plugin/EditorInterfaces.h"
#include "units/CurveCatalogue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Halvaren
{
class IHvDropDownMenu : public IHvHoverFramed<IControl>
{
public:
  IHvDropDownMenu(IEffectBase* plug, int32_t x, int32_t y, const ITextStyle& style, const IBitmapStrip& strip,
                  const IArgbColor& labelBackground);
  ~IHvDropDownMenu() override;

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;

  // Builds the menu on first use (later opens clear the checks), checks the current item
  // and runs the popup.
  virtual void OpenMenu();
  virtual void MarkCurrentItem() = 0;
  virtual void PopUpAndApply() = 0;

  const IMenu& Menu() const { return menu_; }
  const char* Label() const { return label_.Get(); }
  const IRectangle& LabelRect() const { return labelRect_; }

  // A submenu of the menu: the flat index of its first item and, for the curve menu,
  // the category it shows.
  struct MenuSection
  {
    int32_t first = 0;
    int32_t category = -1;
    std::unique_ptr<IMenu> submenu;
  };
  const std::vector<MenuSection>& Sections() const { return sections_; }

protected:
  // Fills the empty menu and its sections.
  virtual void BuildMenu() = 0;
  // Drops every entry and submenu, so that the next open builds afresh.
  void ResetMenu();
  // Unchecks every entry and forgets every earlier choice.
  void ClearChecks();
  // Makes a submenu opened by a new top-level entry labelled label at index (-1: the end).
  IMenu* AddSection(const char* label, int32_t first, int32_t category, int32_t index = -1);
  // Shows the menu under the control; apply runs once the user has chosen an item.
  void PopUp(std::function<void()> apply);
  // Acts on the item chosen in the menu.
  virtual void Apply() = 0;
  // The first section whose submenu holds the choice; null when the choice (if any) is
  // at the top level.
  const MenuSection* ChosenSection() const;
  // The closed control: image, the label cut to maxLength characters over its background,
  // then the hover frame.
  bool DrawClosed(IGraphics* graphics, const std::string& text, int32_t maxLength);
  IGraphics* Graphics() const;

  IBitmapStrip strip_;
  GrowString label_;
  IArgbColor labelBackground_;
  IRectangle labelRect_;
  IMenu menu_;
  std::vector<MenuSection> sections_;
};

// The factory-preset selector. Presets whose name holds "#" head groups: the presets
// before the first header are listed at the top, each header opens a submenu of the
// presets up to the next header. A right click renames the current preset.
class IHvPresetMenu : public IHvDropDownMenu
{
public:
  static constexpr int32_t kMaxNameLength = 255;

  IHvPresetMenu(IEffectBase* plug, int32_t x, int32_t y, const ITextStyle& style, const IBitmapStrip& strip,
                const IArgbColor& labelBackground, IEffectPresetProvider* presets);

  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers* modifiers) override;
  bool Draw(IGraphics* graphics) override;
  // Renames the current preset (at most kMaxNameLength characters) and stores the
  // current state in it.
  void AcceptEnteredText(const char* text) override;
  // Names change (renames, loaded programs, bank chunks), so the menu is built afresh at
  // every open.
  void OpenMenu() override;
  void MarkCurrentItem() override;
  void PopUpAndApply() override;

  // "NN: name" of a preset: the number with at least two digits.
  static std::string MakeItemText(int32_t index, const char* name);

protected:
  void Apply() override;
  void BuildMenu() override;

private:
  IEffectPresetProvider* presets_;
};

// The type selector of filter unit 0 or 1.
class IHvFilterUnitMenu : public IHvDropDownMenu
{
public:
  IHvFilterUnitMenu(IEffectBase* plug, int32_t x, int32_t y, const ITextStyle& style, const IBitmapStrip& strip,
                    const IArgbColor& labelBackground, IFilterDataProvider* filters, int32_t unit);

  bool Draw(IGraphics* graphics) override;
  void MarkCurrentItem() override;
  void PopUpAndApply() override;

protected:
  void Apply() override;
  void BuildMenu() override;

private:
  IFilterDataProvider* filters_;
  int32_t unit_;
};

// The distortion-curve selector over the curve menu tree: twelve curves at the top, one
// submenu per category.
class IHvVrennPresetMenu : public IHvDropDownMenu
{
public:
  IHvVrennPresetMenu(IEffectBase* plug, int32_t x, const ITextStyle& style, const IBitmapStrip& strip,
                     const IArgbColor& labelBackground, IVrennDataProvider* curves);

  bool Draw(IGraphics* graphics) override;
  void MarkCurrentItem() override;
  void PopUpAndApply() override;

  // "NN: name" of a curve id.
  static std::string MakeItemText(int32_t id);
  const CurveMenuTree& Tree() const { return tree_; }

protected:
  void Apply() override;
  void BuildMenu() override;

private:
  IVrennDataProvider* curves_;
  CurveMenuTree tree_;
};
} // namespace Halvaren
