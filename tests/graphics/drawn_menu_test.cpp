#include "GraphicsTestSupport.h"
#include "PopupTestSupport.h"

#include "graphics/drawn/DrawnMenu.h"
#include "graphics/HostMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace gfxtest;
using popuptest::FixedText;

namespace
{
const IRectangle kScreen(0, 0, 1000, 800);
// Items are 19 pixels high (13 of text), a separator 7; the first starts 3 below the frame's top.
constexpr int32_t kItem = 19;
constexpr int32_t kFirst = 3;

// top: "alpha", "beta" (checked), a separator, "gamma" (greyed), "more" (a submenu of
// "one", "two" (disabled), "deeper" (a submenu of "x")), "last".
struct Tree
{
  IMenu top, more, deeper;
  Tree()
  {
    top.AddEntry(new IMenuEntry("alpha"));
    top.AddEntry(new IMenuEntry("beta", IMenuEntry::kChecked));
    top.AddEntry(new IMenuEntry("", IMenuEntry::kSeparator));
    top.AddEntry(new IMenuEntry("gamma", IMenuEntry::kGreyed));
    top.AddEntry(new IMenuEntry("more", IMenuEntry::kGreyed, &more));
    top.AddEntry(new IMenuEntry("last"));
    more.AddEntry(new IMenuEntry("one"));
    more.AddEntry(new IMenuEntry("two", IMenuEntry::kDisabled));
    more.AddEntry(new IMenuEntry("deeper", 0, &deeper));
    deeper.AddEntry(new IMenuEntry("x"));
  }
};

// The centre of item i of a level, on the screen.
std::pair<int32_t, int32_t> Centre(const DrawnMenu& m, int32_t level, int32_t item)
{
  const DrawnMenu::Level& l = m.GetLevel(level);
  const IRectangle& r = l.items[size_t(item)].rect;
  return {l.frame.left + (r.left + r.right) / 2, l.frame.top + (r.top + r.bottom) / 2};
}

void MoveTo(DrawnMenu& m, int32_t level, int32_t item)
{
  const auto [x, y] = Centre(m, level, item);
  m.PointerMove(x, y);
}

void ClickOn(DrawnMenu& m, int32_t level, int32_t item)
{
  const auto [x, y] = Centre(m, level, item);
  m.PointerMove(x, y);
  m.PointerPress(x, y);
  m.PointerRelease(x, y);
}

TEST(DrawnMenuLabels, MarksTabsAndControlCharacters)
{
  const struct
  {
    const char* text;
    const char* label;
    const char* accelerator;
    char mnemonic;
  } cases[] = {
      {"&File", "File", "", 'f'},          {"Salt && Pepper", "Salt & Pepper", "", 0},
      {"Save\tCtrl+S", "Save", "Ctrl+S", 0}, {"ends&", "ends", "", 0},
      {"two\nlines", "two lines", "", 0},  {"a\tb\tc", "a", "b c", 0},
      {"&&&x", "&x", "", 'x'},             {"", "", "", 0},
      {"S&ave &As", "Save As", "", 'a'},   {"x&\tY", "x", "Y", 0}, // only the first mark; none across the tab
  };
  for (const auto& c : cases)
  {
    std::string label, accelerator;
    EXPECT_EQ(DrawnMenu::SplitLabel(c.text, label, accelerator), c.mnemonic) << c.text;
    EXPECT_EQ(label, c.label) << c.text;
    EXPECT_EQ(accelerator, c.accelerator) << c.text;
  }
}

TEST(DrawnMenuLayout, EntriesAsTheWindowsMenuShowsThem)
{
  Tree t;
  t.top.numberPrefix = IMenu::kPrefixNone;
  FixedText text;
  DrawnMenu m(&t.top, IRectangle(100, 50, 200, 70), kScreen, text);
  ASSERT_FALSE(m.Done());
  ASSERT_EQ(m.NLevels(), 1);
  const DrawnMenu::Level& l = m.GetLevel(0);
  ASSERT_EQ(l.items.size(), 6u);
  // Below the anchor, left edges lined up; wide enough for the longest label and the columns.
  EXPECT_EQ(l.frame.left, 100);
  EXPECT_EQ(l.frame.top, 70);
  EXPECT_EQ(l.frame.W(), 2 + 22 + 5 * FixedText::kAdvance + 18);
  EXPECT_EQ(l.frame.H(), kFirst + 5 * kItem + 7 + kFirst);
  EXPECT_EQ(l.items[0].rect, IRectangle(1, kFirst, l.frame.W() - 1, kFirst + kItem));
  EXPECT_TRUE(l.items[2].separator);
  EXPECT_EQ(l.items[3].rect.top, kFirst + 2 * kItem + 7);
  EXPECT_TRUE(l.items[1].checked);
  EXPECT_FALSE(l.items[3].enabled);
  // A submenu entry opens whatever its flags say, as on Windows.
  EXPECT_EQ(l.items[4].submenu, &t.more);
  EXPECT_TRUE(l.items[4].enabled);
  EXPECT_EQ(l.highlight, -1);

  IMenu numbered;
  numbered.numberPrefix = IMenu::kPrefix2;
  numbered.AddEntry(new IMenuEntry("Init"));
  DrawnMenu n(&numbered, IRectangle(0, 0, 10, 10), kScreen, text);
  GrowString expected;
  numbered.GetItemText(0, expected);
  EXPECT_EQ(n.GetLevel(0).items[0].label, expected.Get());
}

TEST(DrawnMenuLayout, StaysOnTheScreen)
{
  Tree t;
  FixedText text;
  const int32_t h = kFirst + 5 * kItem + 7 + kFirst;
  const struct
  {
    IRectangle anchor;
    int32_t left, top;
  } cases[] = {
      {{100, 50, 200, 70}, 100, 70},          // room below
      {{100, 750, 200, 770}, 100, 750 - h},   // none below: above the anchor
      {{980, 50, 1000, 70}, 1000 - 77, 70},   // past the right edge: moved left
      {{-40, 10, 0, 20}, 0, 20},              // past the left edge
      {{100, 60, 200, 790}, 100, 800 - h},    // room neither below nor above: kept inside
  };
  for (const auto& c : cases)
  {
    DrawnMenu m(&t.top, c.anchor, kScreen, text);
    EXPECT_EQ(m.GetLevel(0).frame.left, c.left) << c.anchor.left << "," << c.anchor.top;
    EXPECT_EQ(m.GetLevel(0).frame.top, c.top) << c.anchor.left << "," << c.anchor.top;
  }

  // A submenu opens beside its entry, or on the left where the right has no room.
  DrawnMenu right(&t.top, IRectangle(100, 50, 200, 70), kScreen, text);
  MoveTo(right, 0, 4);
  ASSERT_EQ(right.NLevels(), 2);
  const IRectangle& parent = right.GetLevel(0).frame;
  const IRectangle& sub = right.GetLevel(1).frame;
  EXPECT_EQ(sub.left, parent.right - 3);
  EXPECT_EQ(sub.top + kFirst, parent.top + right.GetLevel(0).items[4].rect.top);
  DrawnMenu left(&t.top, IRectangle(900, 50, 1000, 70), kScreen, text);
  MoveTo(left, 0, 4);
  ASSERT_EQ(left.NLevels(), 2);
  EXPECT_EQ(left.GetLevel(1).frame.right, left.GetLevel(0).frame.left + 3);
}

TEST(DrawnMenuPointer, ChoosesOnReleaseOverAnEnabledEntry)
{
  Tree t;
  FixedText text;
  DrawnMenu m(&t.top, IRectangle(100, 50, 200, 70), kScreen, text);
  // The release of the press that opened the menu, on the anchor: nothing happens.
  EXPECT_FALSE(m.PointerRelease(150, 60));
  EXPECT_FALSE(m.Done());
  // Even over an entry, a release without a move or press there first chooses nothing.
  const auto [ax, ay] = Centre(m, 0, 0);
  EXPECT_FALSE(m.PointerRelease(ax, ay));
  EXPECT_FALSE(m.Done());
  // The separator, a greyed entry and a submenu entry are not choices.
  for (int32_t item : {2, 3, 4})
  {
    ClickOn(m, 0, item);
    EXPECT_FALSE(m.Done()) << item;
  }
  EXPECT_EQ(m.NLevels(), 2); // the submenu entry opened its menu
  ClickOn(m, 1, 1);          // "two" is disabled
  EXPECT_FALSE(m.Done());
  MoveTo(m, 1, 2);
  ASSERT_EQ(m.NLevels(), 3);
  ClickOn(m, 2, 0);
  ASSERT_TRUE(m.Done());
  EXPECT_EQ(m.Result(), &t.deeper);
  EXPECT_EQ(t.deeper.chosenIndex, 0);
  EXPECT_EQ(t.top.chosenIndex, -1);
  EXPECT_EQ(m.NLevels(), 0);
}

TEST(DrawnMenuPointer, DraggingFromTheAnchorOntoAnEntryChooses)
{
  Tree t;
  FixedText text;
  DrawnMenu m(&t.top, IRectangle(100, 50, 200, 70), kScreen, text);
  MoveTo(m, 0, 5);
  EXPECT_EQ(m.GetLevel(0).highlight, 5);
  const auto [x, y] = Centre(m, 0, 5);
  EXPECT_TRUE(m.PointerRelease(x, y));
  EXPECT_EQ(m.Result(), &t.top);
  EXPECT_EQ(t.top.chosenIndex, 5);
}

TEST(DrawnMenuPointer, MovingAwayClosesSubmenusAndAPressOutsideClosesAll)
{
  Tree t;
  FixedText text;
  DrawnMenu m(&t.top, IRectangle(100, 50, 200, 70), kScreen, text);
  MoveTo(m, 0, 4);
  MoveTo(m, 1, 2);
  ASSERT_EQ(m.NLevels(), 3);
  // Off every menu the submenus' openers stay lit and open.
  EXPECT_FALSE(m.PointerMove(5, 5));
  EXPECT_EQ(m.NLevels(), 3);
  MoveTo(m, 0, 0);
  EXPECT_EQ(m.NLevels(), 1);
  EXPECT_EQ(m.GetLevel(0).highlight, 0);
  // Off the menus a plain entry's highlight goes.
  EXPECT_TRUE(m.PointerMove(5, 5));
  EXPECT_EQ(m.GetLevel(0).highlight, -1);
  EXPECT_TRUE(m.PointerPress(5, 5));
  EXPECT_TRUE(m.Done());
  EXPECT_EQ(m.Result(), nullptr);
  EXPECT_FALSE(m.PointerMove(150, 80));

  DrawnMenu lost(&t.top, IRectangle(100, 50, 200, 70), kScreen, text);
  EXPECT_TRUE(lost.OutsideClick());
  EXPECT_TRUE(lost.Done());
  EXPECT_EQ(lost.Result(), nullptr);
}

TEST(DrawnMenuKeys, WalkOpenChooseAndClose)
{
  using K = DrawnMenu::Key;
  Tree t;
  FixedText text;
  DrawnMenu m(&t.top, IRectangle(100, 50, 200, 70), kScreen, text);
  const struct
  {
    K key;
    int32_t levels;
    int32_t highlight; // of the deepest level
  } steps[] = {
      {K::Down, 1, 0},  {K::Down, 1, 1}, {K::Down, 1, 3}, // the separator is skipped
      {K::Up, 1, 1},    {K::Up, 1, 0},   {K::Up, 1, 5},   // and the walk wraps
      {K::Right, 1, 5},                                   // "last" has no submenu
      {K::Up, 1, 4},    {K::Right, 2, 0}, {K::Down, 2, 1}, {K::Enter, 2, 1}, // disabled: stays
      {K::Left, 1, 4},  {K::Enter, 2, 0}, {K::Escape, 1, 4},
  };
  for (const auto& s : steps)
  {
    m.KeyPress(s.key);
    ASSERT_EQ(m.NLevels(), s.levels) << int(s.key);
    EXPECT_EQ(m.GetLevel(s.levels - 1).highlight, s.highlight) << int(s.key);
  }
  EXPECT_FALSE(m.KeyPress(K::Left)); // the top level stays
  m.KeyPress(K::Down);
  EXPECT_TRUE(m.KeyPress(K::Enter));
  EXPECT_EQ(m.Result(), &t.top);
  EXPECT_EQ(t.top.chosenIndex, 5);

  DrawnMenu esc(&t.top, IRectangle(100, 50, 200, 70), kScreen, text);
  EXPECT_FALSE(esc.KeyPress(K::Enter)); // nothing lit
  EXPECT_TRUE(esc.KeyPress(K::Escape));
  EXPECT_TRUE(esc.Done());
  EXPECT_EQ(esc.Result(), nullptr);
}

TEST(DrawnMenuLayout, ALevelTallerThanTheScreenScrolls)
{
  IMenu menu;
  for (int i = 0; i < 60; ++i)
    menu.AddEntry(new IMenuEntry(std::to_string(i).c_str()));
  FixedText text;
  const IRectangle screen(0, 0, 800, 300);
  DrawnMenu m(&menu, IRectangle(10, 100, 50, 120), screen, text);
  const DrawnMenu::Level& l = m.GetLevel(0);
  ASSERT_TRUE(l.Scrolls());
  EXPECT_EQ(l.frame.top, 0);
  EXPECT_EQ(l.frame.H(), 300);
  EXPECT_EQ(l.viewTop, 1 + DrawnMenu::kScrollStrip);
  EXPECT_EQ(l.viewBottom, 300 - 1 - DrawnMenu::kScrollStrip);
  EXPECT_EQ(l.maxOffset, l.viewTop + 60 * kItem - l.viewBottom);

  // The keys scroll the lit entry into view: up from nothing wraps to the last one.
  m.KeyPress(DrawnMenu::Key::Up);
  EXPECT_EQ(l.highlight, 59);
  EXPECT_EQ(l.offset, l.maxOffset);
  EXPECT_EQ(l.Shown(l.items[59]).bottom, l.viewBottom);
  m.KeyPress(DrawnMenu::Key::Down);
  EXPECT_EQ(l.offset, 0);
  // The wheel and presses on the strips scroll, never past either end.
  EXPECT_FALSE(m.Wheel(20, 150, 1));
  EXPECT_TRUE(m.Wheel(20, 150, -2));
  EXPECT_EQ(l.offset, 2 * DrawnMenu::kScrollStep);
  EXPECT_FALSE(m.Wheel(500, 150, 1)); // not over the menu
  EXPECT_TRUE(m.PointerPress(20, l.viewTop - 3));
  EXPECT_EQ(l.offset, DrawnMenu::kScrollStep);
  EXPECT_TRUE(m.PointerPress(20, l.viewBottom + 3));
  EXPECT_TRUE(m.PointerPress(20, l.viewBottom + 3));
  EXPECT_EQ(l.offset, 3 * DrawnMenu::kScrollStep);
  EXPECT_FALSE(m.Done());
  // Entries are hit where they show: the first row of the view is entry 3; the strips hit none.
  m.PointerMove(20, l.viewTop + 2);
  EXPECT_EQ(l.highlight, 3);
  m.PointerMove(20, l.viewTop - 1);
  EXPECT_EQ(l.highlight, -1);

  const PopupLook look;
  PIX_MemBitmap bitmap(l.frame.W(), l.frame.H());
  m.Render(0, &bitmap);
  const int32_t cx = l.frame.W() / 2;
  // Both arrows: there is more above and below; no entry shows through the strips.
  EXPECT_EQ(PixelAt(&bitmap, cx, (1 + l.viewTop) / 2), look.text.color.ToPixel());
  EXPECT_EQ(PixelAt(&bitmap, cx, (l.viewBottom + 299) / 2), look.text.color.ToPixel());
  for (const auto& d : text.drawn)
    EXPECT_GT(d.rect.bottom, l.viewTop - kItem) << d.text;
  EXPECT_EQ(text.Find("0"), nullptr);
  ASSERT_NE(text.Find("3"), nullptr);

  // Chosen where it shows.
  const IRectangle shown = l.Shown(l.items[3]);
  m.PointerPress(20, shown.top + 5);
  EXPECT_TRUE(m.PointerRelease(20, shown.top + 5));
  EXPECT_EQ(menu.chosenIndex, 3);
}

TEST(DrawnMenuKeys, MarkedLettersPickTheirEntries)
{
  IMenu top, sub;
  top.AddEntry(new IMenuEntry("&Open"));
  top.AddEntry(new IMenuEntry("&Save"));
  top.AddEntry(new IMenuEntry("&Sub", 0, &sub));
  top.AddEntry(new IMenuEntry("&Greyed", IMenuEntry::kGreyed));
  sub.AddEntry(new IMenuEntry("&Inner"));
  FixedText text;
  DrawnMenu m(&top, IRectangle(0, 0, 10, 10), kScreen, text);
  EXPECT_FALSE(m.Letter('z'));
  // Two entries marked 's': lit in turn, none picked.
  EXPECT_TRUE(m.Letter('S'));
  EXPECT_EQ(m.GetLevel(0).highlight, 1);
  m.Letter('s');
  EXPECT_EQ(m.GetLevel(0).highlight, 2);
  EXPECT_EQ(m.NLevels(), 1);
  m.Letter('s');
  EXPECT_EQ(m.GetLevel(0).highlight, 1);
  // A greyed entry is lit but not chosen.
  m.Letter('g');
  EXPECT_EQ(m.GetLevel(0).highlight, 3);
  EXPECT_FALSE(m.Done());
  // One entry alone: picked, a submenu entry opens its menu; letters act in the deepest level.
  IMenu only;
  only.AddEntry(new IMenuEntry("&Sub", 0, &sub));
  only.AddEntry(new IMenuEntry("&Open"));
  DrawnMenu n(&only, IRectangle(0, 0, 10, 10), kScreen, text);
  n.Letter('s');
  ASSERT_EQ(n.NLevels(), 2);
  EXPECT_FALSE(n.Letter('o'));
  EXPECT_TRUE(n.Letter('i'));
  EXPECT_EQ(n.Result(), &sub);
  EXPECT_EQ(sub.chosenIndex, 0);
}

TEST(DrawnMenuTrees, EmptyAndSelfReachingTrees)
{
  FixedText text;
  DrawnMenu none(nullptr, IRectangle(), kScreen, text);
  EXPECT_TRUE(none.Done());
  EXPECT_EQ(none.Result(), nullptr);
  IMenu empty;
  DrawnMenu nothing(&empty, IRectangle(), kScreen, text);
  EXPECT_TRUE(nothing.Done());

  // A menu whose entry opens itself: past the depth limit the entry is a plain choice.
  IMenu loop;
  loop.AddEntry(new IMenuEntry("again", 0, &loop));
  DrawnMenu m(&loop, IRectangle(0, 0, 10, 10), kScreen, text);
  int32_t opened = 0;
  while (!m.Done() && opened < 100)
  {
    m.KeyPress(DrawnMenu::Key::Down);
    m.KeyPress(DrawnMenu::Key::Enter);
    ++opened;
  }
  EXPECT_EQ(opened, DrawnMenu::kMaxDepth + 1);
  EXPECT_EQ(m.Result(), &loop);
  EXPECT_EQ(loop.chosenIndex, 0);
}

TEST(DrawnMenuLook, PaintsFrameHighlightChecksAndGreyedText)
{
  Tree t;
  FixedText text;
  const PopupLook look;
  DrawnMenu m(&t.top, IRectangle(100, 50, 200, 70), kScreen, text, look);
  MoveTo(m, 0, 0);
  const DrawnMenu::Level& l = m.GetLevel(0);
  PIX_MemBitmap bitmap(l.frame.W(), l.frame.H());
  m.Render(0, &bitmap);
  auto at = [&](int32_t x, int32_t y) { return PixelAt(&bitmap, x, y); };
  EXPECT_EQ(at(0, 0), look.frame.ToPixel());
  EXPECT_EQ(at(l.frame.W() - 1, l.frame.H() - 1), look.frame.ToPixel());
  EXPECT_EQ(at(1, 1), look.background.ToPixel());
  EXPECT_EQ(at(l.frame.W() - 3, l.items[0].rect.top + 1), look.highlight.ToPixel());
  EXPECT_EQ(at(l.frame.W() - 3, l.items[5].rect.top + 1), look.background.ToPixel());
  const int32_t sepY = (l.items[2].rect.top + l.items[2].rect.bottom) / 2;
  EXPECT_EQ(at(10, sepY), look.separator.ToPixel());
  // The tick is drawn in the checked entry's gutter only.
  auto gutterInk = [&](int32_t item) {
    int32_t n = 0;
    const IRectangle& r = l.items[size_t(item)].rect;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.left + 20; ++x)
        n += at(x, y) == look.text.color.ToPixel();
    return n;
  };
  EXPECT_GT(gutterInk(1), 6);
  EXPECT_EQ(gutterInk(5), 0);
  // Labels: lit, plain and greyed inks, right of the gutter, vertically centred.
  ASSERT_NE(text.Find("alpha"), nullptr);
  EXPECT_EQ(text.Find("alpha")->colour.ToPixel(), look.highlightText.ToPixel());
  EXPECT_EQ(text.Find("last")->colour.ToPixel(), look.text.color.ToPixel());
  EXPECT_EQ(text.Find("gamma")->colour.ToPixel(), look.greyedText.ToPixel());
  EXPECT_EQ(text.Find("alpha")->rect.left, 1 + 22);
  EXPECT_EQ(text.Find("alpha")->rect.top, l.items[0].rect.top + 3);
  // The submenu arrow sits in the right column.
  const IRectangle& more = l.items[4].rect;
  EXPECT_EQ(at(more.right - 10, (more.top + more.bottom) / 2), look.text.color.ToPixel());
  // Disabled without greying looks plain; a greyed submenu entry still opens, unlit by grey.
  MoveTo(m, 0, 4);
  PIX_MemBitmap sub(m.GetLevel(1).frame.W(), m.GetLevel(1).frame.H());
  text.drawn.clear();
  m.Render(1, &sub);
  ASSERT_NE(text.Find("two"), nullptr);
  EXPECT_EQ(text.Find("two")->colour.ToPixel(), look.text.color.ToPixel());
  text.drawn.clear();
  m.Render(0, &bitmap);
  EXPECT_EQ(text.Find("more")->colour.ToPixel(), look.highlightText.ToPixel());
}

TEST(DrawnMenuLook, MeasuresThroughTheGraphicsObject)
{
  // The graphics object's measure gives each level its width.
  class Measured : public TestGraphics
  {
  public:
    using TestGraphics::TestGraphics;
    bool MeasureText(ITextStyle*, const char* text, IRectangle* rect) override
    {
      *rect = IRectangle(rect->left, rect->top, rect->left + 10 * int32_t(std::string(text).size()), rect->top + 16);
      return true;
    }
  };
  IGraphics::EmptyFontCache();
  TestPlug plug;
  Measured g(&plug);
  g.CreateDrawBitmaps();
  GraphicsPopupText text(g);
  IMenu menu;
  menu.AddEntry(new IMenuEntry("twelve chars"));
  DrawnMenu m(&menu, IRectangle(0, 0, 10, 10), kScreen, text);
  EXPECT_EQ(m.GetLevel(0).frame.W(), 2 + 22 + 120 + 18);
  EXPECT_EQ(m.GetLevel(0).items[0].rect.H(), 16 + 6);
  // Drawing goes through the text path without touching the back buffer.
  PIX_MemBitmap bitmap(m.GetLevel(0).frame.W(), m.GetLevel(0).frame.H());
  m.Render(0, &bitmap);
  EXPECT_EQ(IGraphics::FontCacheEntries(), 1);
  IGraphics::EmptyFontCache();
}
} // namespace

namespace
{
using H = HostMenuItem;

TEST(HostMenuEntries, GroupsBecomeSubmenusAfterTheEditorsOwnEntries)
{
  const std::vector<HostMenuItem> items = {
      {"Automate", 100, 0},
      {"Learn", 101, H::kChecked},
      {"", 0, H::kSeparator},
      {"Assign", 0, H::kGroupStart | H::kDisabled}, // hosts mark group starts disabled too
      {"Knob 1", 102, 0},
      {"Knob 2", 103, H::kDisabled},
      {"Deeper", 0, H::kGroupStart},
      {"Inner", 104, 0},
      {"", 0, H::kGroupEnd | H::kSeparator},
      {"", 0, H::kGroupEnd | H::kSeparator},
      {"", 0, H::kGroupEnd | H::kSeparator}, // an end without its start
      {"Reset", 105, 0},
      {"Open", 0, H::kGroupStart},            // never ended
      {"Last", 106, 0},
  };
  IMenu menu;
  menu.AddEntry(new IMenuEntry("Own"));
  HostMenuTree tree(items, menu);
  EXPECT_EQ(Describe(menu), "Own||Automate|Learn*||Assign[Knob 1|Knob 2|Deeper[Inner]]|Reset|Open[Last]");
  EXPECT_EQ(menu.GetEntry(1)->flags, int32_t(IMenuEntry::kSeparator));
  EXPECT_EQ(menu.GetEntry(5)->submenu->GetEntry(1)->flags, int32_t(IMenuEntry::kGreyed));
  EXPECT_EQ(menu.GetEntry(5)->flags, 0); // the group's opener opens

  // Chosen through the drawn menu: Assign > Deeper > Inner.
  FixedText text;
  DrawnMenu m(&menu, IRectangle(0, 0, 10, 10), kScreen, text);
  for (int i = 0; i < 4; ++i)
    m.KeyPress(DrawnMenu::Key::Down); // Own, Automate, Learn, Assign
  m.KeyPress(DrawnMenu::Key::Right);
  m.KeyPress(DrawnMenu::Key::Up);     // wraps to Deeper
  m.KeyPress(DrawnMenu::Key::Right);
  m.KeyPress(DrawnMenu::Key::Enter);
  int32_t tag = -1;
  ASSERT_TRUE(tree.ChosenTag(m.Result(), tag));
  EXPECT_EQ(tag, 104);

  const struct
  {
    std::vector<std::string> path;
    bool host;
    int32_t tag;
  } choices[] = {{{"Learn"}, true, 101}, {{"Last"}, false, 0}, {{"Open", "Last"}, true, 106}, {{"Own"}, false, 0}};
  for (const auto& c : choices)
  {
    IMenu* chosen = ChoosePath(c.path)(menu);
    int32_t found = -1;
    EXPECT_EQ(tree.ChosenTag(chosen, found), c.host) << c.path.back();
    if (c.host)
    {
      EXPECT_EQ(found, c.tag);
    }
    if (chosen)
      chosen->chosenIndex = -1;
  }
  EXPECT_FALSE(tree.ChosenTag(nullptr, tag));
}

TEST(HostMenuEntries, AnEmptyListAddsNothingAndDeepGroupsStayBalanced)
{
  IMenu menu;
  menu.AddEntry(new IMenuEntry("Own"));
  HostMenuTree none({}, menu);
  EXPECT_EQ(Describe(menu), "Own");

  std::vector<HostMenuItem> items;
  for (int32_t i = 0; i < HostMenuTree::kMaxDepth + 5; ++i)
    items.push_back({std::to_string(i), 0, H::kGroupStart});
  items.push_back({"deep", 1, 0});
  for (int32_t i = 0; i < HostMenuTree::kMaxDepth + 5; ++i)
    items.push_back({"", 0, H::kGroupEnd});
  items.push_back({"after", 2, 0});
  IMenu top;
  HostMenuTree tree(items, top);
  // Every end matched its start: "after" is back at the top level.
  ASSERT_EQ(top.NEntries(), 2);
  EXPECT_STREQ(top.GetEntry(1)->text.Get(), "after");
  int32_t depth = 0;
  for (IMenu* m = &top; m->NEntries() > 0 && m->GetEntry(0)->submenu; m = m->GetEntry(0)->submenu)
    ++depth;
  EXPECT_EQ(depth, HostMenuTree::kMaxDepth);
}
} // namespace
