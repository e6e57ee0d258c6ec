#include "EditorTestSupport.h"

#include "editor/DropDownMenus.h"
#include "core/TextIO.h"
#include "units/FilterUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace qxtest;
using namespace Halvaren;

namespace
{
using Sent = std::vector<std::pair<int, double>>;

// The current preset's text as the plug-in gives it.
class PlugPresetText : public IEffectPresetProvider
{
public:
  explicit PlugPresetText(IEffectBase& plug) : plug_(plug) {}
  std::string GetCurrentPresetText() override
  {
    const PresetRecord* p = plug_.GetPreset(plug_.GetCurrentPresetIdx());
    return IHvPresetMenu::MakeItemText(plug_.GetCurrentPresetIdx(), p ? p->presetName : "");
  }

private:
  IEffectBase& plug_;
};

class FakeFilters : public IFilterDataProvider
{
public:
  std::string GetFilterTypeName(int32_t unit) override { return FilterUnit::GetTypeName(GetFilterType(unit)); }
  std::string GetFilterTypeAltName(int32_t) override { return altName; }
  int32_t GetFilterType(int32_t unit) override { return unit == 0 || unit == 1 ? types[unit] : 0; }
  int32_t GetExtraFilterType(int32_t) override { return 8; }

  int32_t types[2] = {0, 0};
  std::string altName = "LP12";
};

// Presets A, B, #Bass, C, D, #Lead, E, #Rest: "#Rest" ends the "#Lead" group at E.
const std::vector<std::string> kGroupedPresets = {"A", "B", "#Bass", "C", "D", "#Lead", "E", "#Rest"};

struct PresetRig
{
  explicit PresetRig(const std::vector<std::string>& names = kGroupedPresets) : plug(names)
  {
    menu = new IHvPresetMenu(&plug, 61, 436, LabelStyle(), Strip(214, 20), IArgbColor(0, 0, 0, 0), &presets);
    graphics->AttachControl(menu);
  }
  // A click on the closed control, as the window layer delivers it.
  void Click(const IMouseModifiers& button = kLeft, std::vector<std::string> choice = {})
  {
    graphics->menuChoice = gfxtest::ChoosePath(std::move(choice));
    graphics->OnMouseDown(100, 445, &button);
    graphics->OnMouseUp(100, 445, &button);
  }
  std::vector<std::string> LastChecked() const { return graphics->checked.back(); }

  PresetPlug plug;
  PlugPresetText presets{plug};
  TestGraphics* graphics = plug.Graphics();
  IHvPresetMenu* menu = nullptr;
};

std::string NumberedPresets(int first, int last)
{
  std::vector<std::string> items;
  for (int i = first; i <= last; ++i)
    items.push_back(IHvPresetMenu::MakeItemText(i, "empty"));
  return Join(items, "|");
}

TEST(PresetMenu, GroupHeadersOpenSubmenusAndAChoiceRestoresThatPreset)
{
  PresetRig r;
  r.Click(kLeft, {"#Bass", "05: D"});
  ASSERT_EQ(r.graphics->shown.size(), 1u);
  EXPECT_EQ(r.graphics->shown[0],
            "01: A*|02: B|#Bass[04: C|05: D]|#Lead[07: E]|#Rest[" + NumberedPresets(8, 100) + "]");
  EXPECT_EQ(r.plug.GetCurrentPresetIdx(), 4);
  EXPECT_EQ(r.plug.programChanges, 1);
  EXPECT_EQ(r.plug.sent.size(), size_t(IEffectBase::kNumParams));
  // The menu is bound to no parameter: no host edit around the change.
  EXPECT_TRUE(r.plug.begun.empty());
  EXPECT_TRUE(r.plug.ended.empty());

  // Reopened, only the current preset is checked, in its group; a current group header
  // checks nothing, and a choice of nothing changes nothing.
  const struct
  {
    int current;
    std::vector<std::string> checked;
  } marks[] = {{4, {"#Bass/05: D"}}, {1, {"02: B"}}, {6, {"#Lead/07: E"}}, {2, {}}, {5, {}}, {100, {"#Rest/101: empty"}}};
  for (const auto& m : marks)
  {
    r.plug.SetCurrentPresetIdx(m.current);
    r.Click();
    EXPECT_EQ(r.LastChecked(), m.checked) << m.current;
  }
  EXPECT_EQ(r.plug.GetCurrentPresetIdx(), 100);
  EXPECT_EQ(r.plug.programChanges, 1);

  // A top-level choice.
  r.Click(kLeft, {"02: B"});
  EXPECT_EQ(r.plug.GetCurrentPresetIdx(), 1);
  EXPECT_EQ(r.plug.programChanges, 2);
}

TEST(PresetMenu, IsBuiltAfreshAtEveryOpenSoRenamesShow)
{
  PresetRig r;
  r.Click();
  // A preset renamed behind the menu's back (a loaded program, a bank chunk): "B"
  // becomes the header of a group of its own.
  CopyText(r.plug.GetPreset(1)->presetName, sizeof r.plug.GetPreset(1)->presetName, "#B");
  r.Click();
  ASSERT_EQ(r.graphics->shown.size(), 2u);
  EXPECT_EQ(r.graphics->shown[1].substr(0, 40), "01: A*|#B[]|#Bass[04: C|05: D]|#Lead[07:");

  // No group header at all: every preset at the top.
  PresetRig flat(std::vector<std::string>{});
  flat.Click();
  EXPECT_EQ(flat.graphics->shown[0], "01: empty*|" + NumberedPresets(1, 100));
}

TEST(PresetMenu, RightClickRenamesTheCurrentPresetAndStoresTheCurrentState)
{
  PresetRig r;
  r.plug.SetCurrentPresetIdx(3);
  r.Click(kRight);
  EXPECT_TRUE(r.graphics->shown.empty()); // no menu
  ASSERT_EQ(r.graphics->textEntries.size(), 1u);
  const auto& entry = r.graphics->textEntries[0];
  EXPECT_EQ(entry.control, r.menu);
  EXPECT_EQ(entry.text, "C");
  EXPECT_EQ(entry.rect, IRectangle(61, 436, 275, 456));
  EXPECT_EQ(entry.face, "Arial");
  EXPECT_FALSE(entry.hasParam);
  EXPECT_EQ(r.menu->TextEntryLength(), 253);

  r.plug.GetParam(5)->Set(0.75);
  r.menu->AcceptEnteredText("Crunch");
  EXPECT_STREQ(r.plug.GetPreset(3)->presetName, "Crunch");
  EXPECT_EQ(r.plug.programChanges, 1);
  EXPECT_EQ(r.plug.sent.size(), size_t(IEffectBase::kNumParams));
  r.plug.GetParam(5)->Set(0.0);
  ASSERT_TRUE(r.plug.RestorePreset(3));
  EXPECT_EQ(r.plug.GetParam(5)->Value(), 0.75);

  // The next open shows the new name.
  r.Click();
  EXPECT_NE(r.graphics->shown.back().find("#Bass[04: Crunch*|05: D]"), std::string::npos);

  // A name holds at most 255 characters; an empty one keeps the name.
  r.menu->AcceptEnteredText(std::string(300, 'x').c_str());
  EXPECT_EQ(std::string(r.plug.GetPreset(3)->presetName), std::string(255, 'x'));
  r.menu->AcceptEnteredText("");
  EXPECT_EQ(std::strlen(r.plug.GetPreset(3)->presetName), 255u);

  // The closed label keeps its bound whatever the name.
  r.graphics->Draw(r.menu->GetRect());
  EXPECT_EQ(std::string(r.menu->Label()), "04: " + std::string(38, 'x'));
}

struct FilterRig
{
  FilterRig()
  {
    for (int32_t unit = 0; unit < 2; ++unit)
    {
      menus[unit] = new IHvFilterUnitMenu(&plug, unit == 0 ? 44 : 218, 191, LabelStyle(), Strip(62, 20),
                                          IArgbColor(0, 0, 0, 0), &filters, unit);
      graphics->AttachControl(menus[unit]);
    }
  }

  PresetPlug plug;
  FakeFilters filters;
  TestGraphics* graphics = plug.Graphics();
  IHvFilterUnitMenu* menus[2] = {};
};

TEST(FilterTypeMenu, AChoiceSetsTheUnitsTypeParameterAsOneHostEdit)
{
  const struct
  {
    int32_t unit;
    int32_t type;
    int param;
    double value;
  } cases[] = {{0, 11, 9, 1.0}, {0, 0, 9, 0.0}, {1, 5, 10, 5.0 / 11.0}, {1, 11, 10, 1.0}};
  for (const auto& c : cases)
  {
    FilterRig r;
    r.filters.types[c.unit] = 3;
    r.graphics->menuChoice = gfxtest::ChoosePath({FilterUnit::GetTypeName(c.type)});
    const IRectangle& rect = r.menus[c.unit]->GetRect();
    r.graphics->OnMouseDown(rect.left + 5, rect.top + 5, &kLeft);
    r.graphics->OnMouseUp(rect.left + 5, rect.top + 5, &kLeft);
    EXPECT_EQ(r.plug.sent, (Sent{{c.param, c.value}})) << c.unit << " " << c.type;
    EXPECT_EQ(r.plug.begun, std::vector<int>{c.param});
    EXPECT_EQ(r.plug.ended, std::vector<int>{c.param});
    // Twelve long names in type order, the current type checked.
    ASSERT_EQ(r.graphics->checked.size(), 1u);
    EXPECT_EQ(r.graphics->checked[0], std::vector<std::string>{FilterUnit::GetTypeName(3)});
    EXPECT_EQ(r.menus[c.unit]->Menu().NEntries(), 12);
    EXPECT_STREQ(r.menus[c.unit]->Menu().GetEntry(7)->text.Get(), FilterUnit::GetTypeName(7));
  }

  // No choice: nothing sent. Reopened, the earlier check is gone.
  FilterRig r;
  r.menus[0]->OnMouseDown(0, 0, &kLeft);
  r.filters.types[0] = 6;
  r.menus[0]->OnMouseDown(0, 0, &kLeft);
  EXPECT_TRUE(r.plug.sent.empty());
  EXPECT_EQ(r.graphics->checked.back(), std::vector<std::string>{FilterUnit::GetTypeName(6)});

  // A unit beyond the filter's two slots has no types and sets nothing.
  IHvFilterUnitMenu extra(&r.plug, 0, 0, LabelStyle(), Strip(62, 20), IArgbColor(0, 0, 0, 0), &r.filters, 3);
  r.graphics->menuChoice = gfxtest::ChoosePath({FilterUnit::GetTypeName(0)});
  extra.OnMouseDown(0, 0, &kLeft);
  EXPECT_EQ(extra.Menu().NEntries(), 0);
  EXPECT_TRUE(r.plug.sent.empty());
}

TEST(FilterTypeMenu, LabelShowsTheShortNameWithinItsBound)
{
  FilterRig r;
  r.graphics->Repaint();
  EXPECT_STREQ(r.menus[0]->Label(), "LP12");
  r.filters.altName = std::string(50, 'n');
  r.graphics->Repaint();
  EXPECT_EQ(std::string(r.menus[1]->Label()), std::string(32, 'n'));
}

struct CurveRig
{
  CurveRig()
  {
    menu = new IHvVrennPresetMenu(&plug, 297 - 70, LabelStyle(), Strip(140, 20), IArgbColor(0, 0, 0, 0), &curves);
    graphics->AttachControl(menu);
  }
  void Open(std::vector<std::string> choice = {})
  {
    graphics->menuChoice = gfxtest::ChoosePath(std::move(choice));
    graphics->OnMouseDown(250, 250, &kLeft);
    graphics->OnMouseUp(250, 250, &kLeft);
  }
  // The labels leading to a curve's item in the built menu; every item found once.
  std::vector<std::string> PathOf(int32_t id) const
  {
    const std::string label = IHvVrennPresetMenu::MakeItemText(id);
    std::vector<std::vector<std::string>> found;
    const IMenu& top = menu->Menu();
    for (int32_t i = 0; i < top.NEntries(); ++i)
    {
      const IMenuEntry* e = top.GetEntry(i);
      if (e->text.Get() == label && !e->submenu)
        found.push_back({label});
      if (e->submenu)
        for (int32_t j = 0; j < e->submenu->NEntries(); ++j)
          if (e->submenu->GetEntry(j)->text.Get() == label)
            found.push_back({e->text.Get(), label});
    }
    EXPECT_EQ(found.size(), 1u) << id;
    return found.empty() ? std::vector<std::string>{} : found[0];
  }

  PresetPlug plug;
  Log log;
  FakeCurves curves{log};
  TestGraphics* graphics = plug.Graphics();
  IHvVrennPresetMenu* menu = nullptr;
};

TEST(CurveMenu, TwelveCurvesThenOneSubmenuPerCategory)
{
  CurveRig r;
  EXPECT_EQ(r.menu->GetRect(), IRectangle(227, 244, 367, 264));
  r.Open();
  const IMenu& top = r.menu->Menu();
  ASSERT_EQ(top.NEntries(), 20);
  EXPECT_STREQ(top.GetEntry(0)->text.Get(), "01: Linear");
  EXPECT_STREQ(top.GetEntry(9)->text.Get(), "18: Transistor");
  const char* const categories[] = {"Fuzzy", "Hardcore", "Industrial", "Crunchy",
                                    "Experimental", "Noisy", "Producer's", "More in PRO version"};
  for (int32_t c = 0; c < 8; ++c)
  {
    EXPECT_STREQ(top.GetEntry(12 + c)->text.Get(), categories[c]);
    ASSERT_NE(top.GetEntry(12 + c)->submenu, nullptr);
  }
  EXPECT_EQ(gfxtest::Describe(*top.GetEntry(12)->submenu), "20: Fuzz-Drive1");
  EXPECT_EQ(gfxtest::Describe(*top.GetEntry(19)->submenu), "43: More in PRO version");
  const int32_t firsts[] = {12, 13, 20, 21, 27, 36, 39, 42};
  ASSERT_EQ(r.menu->Sections().size(), 8u);
  for (size_t c = 0; c < 8; ++c)
  {
    EXPECT_EQ(r.menu->Sections()[c].first, firsts[c]);
    EXPECT_EQ(r.menu->Sections()[c].category, int32_t(c));
  }
}

TEST(CurveMenu, EveryCurveIdRoundTripsThroughTheMenu)
{
  CurveRig r;
  r.Open(); // builds the menu
  for (int32_t id = 0; id < kCurveTypeCount; ++id)
  {
    const std::vector<std::string> path = r.PathOf(id);
    r.plug.sent.clear();
    r.Open(path);
    ASSERT_EQ(r.plug.sent.size(), 1u) << id;
    EXPECT_EQ(r.plug.sent[0].first, 24);
    EXPECT_DOUBLE_EQ(r.plug.sent[0].second, double(id) / 42.0) << id;
    // The plug-in now reports the chosen curve; the next open checks exactly its item.
    r.curves.curveType = static_cast<int32_t>(std::lround(r.plug.sent[0].second * 42.0));
    r.Open();
    EXPECT_EQ(r.graphics->checked.back(), std::vector<std::string>{Join(path, "/")}) << id;
  }
  // Each choice was one host edit of the curve parameter.
  EXPECT_EQ(r.plug.begun, std::vector<int>(kCurveTypeCount, 24));
  EXPECT_EQ(r.plug.ended, std::vector<int>(kCurveTypeCount, 24));

  // Exact values at the ends and the middle.
  for (auto [id, value] : {std::pair{42, 1.0}, {21, 0.5}, {0, 0.0}})
  {
    r.plug.sent.clear();
    r.Open(r.PathOf(id));
    EXPECT_EQ(r.plug.sent, (Sent{{24, value}})) << id;
  }
}

TEST(CurveMenu, ReopeningClearsEarlierChecksAndChoices)
{
  CurveRig r;
  r.curves.curveType = 19;
  r.Open({"Fuzzy", "20: Fuzz-Drive1"});
  EXPECT_EQ(r.graphics->checked.back(), std::vector<std::string>{"Fuzzy/20: Fuzz-Drive1"});
  r.plug.sent.clear();
  r.curves.curveType = 0;
  r.Open();
  EXPECT_EQ(r.graphics->checked.back(), std::vector<std::string>{"01: Linear"});
  // The submenu's earlier choice is forgotten: an empty popup applies nothing.
  EXPECT_TRUE(r.plug.sent.empty());
  for (const auto& section : r.menu->Sections())
    EXPECT_EQ(section.submenu->chosenIndex, -1);

  // A type the catalogue does not hold checks nothing.
  r.curves.curveType = 50;
  r.Open();
  EXPECT_TRUE(r.graphics->checked.back().empty());
}

TEST(DropDownMenu, LabelAndHoverFrame)
{
  PresetRig r;
  // The label rectangle: rect less (20 - 13) / 2 + 1 = 4 pixels at top and bottom.
  EXPECT_EQ(r.menu->LabelRect(), IRectangle(61, 440, 275, 452));
  r.graphics->Draw(r.menu->GetRect());
  EXPECT_STREQ(r.menu->Label(), "01: A");

  // A closed control over a flat image, without a label; a pixel inside it, away from
  // the label, and one on its top edge.
  CurveRig c;
  c.graphics->images[9400] = gfxtest::EncodePng(214, 20, std::vector<uint32_t>(214 * 20, 0xFF102040u));
  c.graphics->DeleteAllControls();
  auto* menu = new IHvVrennPresetMenu(&c.plug, 0, LabelStyle(), c.graphics->LoadBitmapStrip(9400, "d.png", 1),
                                      IArgbColor(0, 0, 0, 0), nullptr);
  c.graphics->AttachControl(menu);
  auto paint = [&] {
    c.graphics->Draw(menu->GetRect());
    return std::pair{c.graphics->Pixel(100, 246), c.graphics->Pixel(100, 244)};
  };
  const auto [inside, edge] = paint();
  EXPECT_NE(inside, 0xFF102040u); // the light fill is always there

  menu->OnMouseOver(100, 250, &kLeft);
  EXPECT_TRUE(menu->Hovered());
  const auto [hoveredInside, hoveredEdge] = paint();
  EXPECT_NE(hoveredInside, inside); // filled twice
  EXPECT_NE(hoveredEdge, edge);     // outlined

  menu->OnMouseOut();
  EXPECT_EQ(paint(), (std::pair{inside, edge}));
}
} // namespace
