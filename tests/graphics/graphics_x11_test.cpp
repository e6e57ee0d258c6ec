// The X11 window layer's pure helpers, what it answers without a window, and, on a display
// (tools/with-x11-display.sh gives one; without one those cases skip), its window: painting
// only the area asked for, the hidden pointer coming back where it was, a host window
// destroyed under it, and its popups under xdotool's hand: menus, message boxes, the text
// entry (typed in German and French layouts too), the clipboard and a file dialog without
// a chooser; and on a 16-bit display, no window.
#include "graphics/x11/IGraphicsX11.h"

#include "graphics/drawn/DrawnDialogs.h"
#include "graphics/drawn/DrawnMenu.h"
#include "graphics/drawn/DrawnTextEntry.h"
#include "graphics/HostMenu.h"
#include "graphics/IControl.h"

#include "graphics/pix/PIX_Bitmap.h"
#include "tests/SkipPolicy.h"
#include "tests/X11Display.h"
#include "tests/X11PopupSupport.h"

#include "MenuWalks.h"
#include "ModalCases.h"
#include "TextEntryCases.h"

#include <gtest/gtest.h>

// xcb's XKB header names two fields "explicit", a keyword in C++: renamed while it is read
// (neither is used here).
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace qxtest;

namespace
{
TEST(X11Helpers, KeyCodes)
{
  const struct
  {
    uint32_t keysym;
    int code;
  } cases[] = {{0x20, 0},   {0xFF52, 1},  {0xFF54, 2},  {0xFF51, 3},  {0xFF53, 4},  {'0', 5},    {'9', 14},
               {'a', 15},   {'A', 15},    {'z', 40},    {'Z', 40},    {0xFF0D, -1}, {'/', -1},   {'@', -1},
               {'[', -1},   {'`', -1},    {'{', -1},    {0xFFB1, -1}, {0xFFBE, -1}, {0xFFE1, -1}, {0, -1},
               {0x100, -1}, {0x1000061, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(IGraphicsX11::KeyCode(c.keysym), c.code) << "keysym " << std::hex << c.keysym;
}

// The keys the drawn popups read, and the text a key types.
TEST(X11Helpers, PopupKeysAndTypedText)
{
  using EntryKey = DrawnTextEntry::Key;
  const struct
  {
    uint32_t keysym;
    bool control;
    int entry;
  } entryKeys[] = {
      {0xFF51, false, int(EntryKey::Left)},     {0xFF51, true, int(EntryKey::WordLeft)},
      {0xFF53, true, int(EntryKey::WordRight)}, {0xFF50, false, int(EntryKey::Home)},
      {0xFF57, false, int(EntryKey::End)},      {0xFF08, false, int(EntryKey::Backspace)},
      {0xFFFF, false, int(EntryKey::Delete)},   {0xFF8D, false, int(EntryKey::Enter)},
      {0xFF1B, false, int(EntryKey::Escape)},   {'a', true, int(EntryKey::SelectAll)},
      {'A', true, int(EntryKey::SelectAll)},    {'a', false, -1},
      {0xFF52, false, -1},                      {0xFFE1, false, -1},
  };
  for (const auto& k : entryKeys)
    EXPECT_EQ(IGraphicsX11::EntryKey(k.keysym, k.control), k.entry) << std::hex << k.keysym << " " << k.control;
  EXPECT_EQ(IGraphicsX11::BoxKey(0xFF09, true), int(DrawnMessageBox::Key::BackTab)) << "shift and tab";
  EXPECT_EQ(IGraphicsX11::BoxKey(0xFE20, false), int(DrawnMessageBox::Key::BackTab)) << "the left tab";
  EXPECT_EQ(IGraphicsX11::MenuKey(0x20), -1) << "space picks no menu entry, as on Windows";

  const struct
  {
    uint32_t keysym;
    const char* typed;
  } typed[] = {
      {'a', "a"},
      {' ', " "},
      {'~', "~"},
      {0xE9, "\xC3\xA9"},                // Latin-1: e acute
      {0x010020AC, "\xE2\x82\xAC"},     // Unicode: the euro sign
      {0x0101F600, "\xF0\x9F\x98\x80"}, // beyond the basic plane
      {0x7F, ""},                        // delete is no text
      {0xFF0D, ""},                      // return
      {0x0100D800, ""},                  // a surrogate is no character
      {0x01110000, ""},                  // past Unicode
      {0x06C1, ""},                      // a legacy Cyrillic symbol the layer does not map
  };
  for (const auto& t : typed)
    EXPECT_EQ(IGraphicsX11::TypedText(t.keysym), t.typed) << std::hex << t.keysym;
}

TEST(X11Helpers, WheelStepsOfButtons)
{
  // Up is away from the user, as a Windows wheel's positive notch; sideways and the real
  // buttons give none.
  const int32_t expected[] = {0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
  for (uint32_t button = 0; button < 10; ++button)
    EXPECT_EQ(IGraphicsX11::WheelSteps(button), expected[button]) << button;
}

TEST(X11Helpers, DoubleClicksAreNearInTimeAndPlace)
{
  const struct
  {
    uint32_t time;
    int32_t x, y;
    uint32_t earlier;
    int32_t earlierX, earlierY;
    bool twice;
  } cases[] = {
      {1400, 10, 10, 1000, 10, 10, true},         // at the limit of time
      {1401, 10, 10, 1000, 10, 10, false},        // too late
      {1000, 14, 6, 1000, 10, 10, true},          // at the limit of place, both ways
      {1000, 15, 10, 1000, 10, 10, false},        // too far across
      {1000, 10, 5, 1000, 10, 10, false},         // too far up
      {100, 10, 10, 0xFFFFFF00u, 10, 10, true},   // the server's clock wrapped between the presses
      {0xFFFFFF00u, 10, 10, 100, 10, 10, false},  // an earlier press that lies in the future
  };
  for (const auto& c : cases)
    EXPECT_EQ(IGraphicsX11::IsDoubleClick(c.time, c.x, c.y, c.earlier, c.earlierX, c.earlierY), c.twice)
        << c.time << " after " << c.earlier << " at " << c.x << "," << c.y;
}

TEST(X11Helpers, RowsPerImageRequest)
{
  const struct
  {
    int32_t width;
    uint32_t maxBytes;
    int32_t rows;
  } cases[] = {
      {580, 262140, 112},        // the core protocol's largest request
      {580, 16777212, 7231},     // with big requests
      {580, 28 + 580 * 4, 1},    // exactly one row
      {580, 28 + 580 * 4 - 1, 1}, // less than a row still sends one
      {1, 0xFFFFFFFFu, 0x7FFF},  // never more rows than a request can say
      {0, 262140, 1},
      {580, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IGraphicsX11::RowsPerRequest(c.width, c.maxBytes), c.rows) << c.width << " x " << c.maxBytes;
}

// A control that paints its rectangle in the colour set last, from any thread.
class ColourControl : public IControl
{
public:
  ColourControl() : IControl(nullptr, IRectangle(300, 400, 340, 440)) {}
  bool Draw(IGraphics* graphics) override
  {
    const uint32_t rgb = colour.load();
    graphics->FillRect(IArgbColor(255, int32_t(rgb >> 16), int32_t((rgb >> 8) & 0xFF), int32_t(rgb & 0xFF)),
                       GetRect(), nullptr);
    drawn = rgb;
    return true;
  }
  bool IsDirty() override { return colour.load() != drawn; }
  std::atomic<uint32_t> colour{0x204060};
  uint32_t drawn = 0;
};

// Without a parent window, or with an id no server shows, nothing opens; the folders and
// images answer all the same.
class X11Layer : public ::testing::Test
{
protected:
  void TearDown() override { SetEmbeddedImages(nullptr, 0); }
  IGraphicsX11 graphics_{nullptr, 580, 750, 25};
};

TEST_F(X11Layer, NoParentNoWindow)
{
  EXPECT_EQ(graphics_.OpenWindow(nullptr), nullptr);
  EXPECT_FALSE(graphics_.WindowIsOpen());
  EXPECT_EQ(graphics_.EventDescriptor(), -1);
  // A server that knows no such window, or no server at all.
  EXPECT_EQ(graphics_.OpenWindow(reinterpret_cast<void*>(uintptr_t(0x7FFFFFF))), nullptr);
  EXPECT_EQ(graphics_.GetWindow(), nullptr);
  EXPECT_EQ(graphics_.EventDescriptor(), -1);
  // Serving a closed editor and closing it again do nothing.
  graphics_.ServeEvents();
  graphics_.ServeTimer();
  graphics_.CloseWindow();
  EXPECT_EQ(graphics_.TimerPeriodMs(), 40u);
}

TEST_F(X11Layer, ImagesComeFromTheModulesTableById)
{
  std::ifstream in(std::string(QX_SOURCE_DIR) + "/resources/img/buttons/next_button.png", std::ios::binary);
  const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(png.empty());
  const unsigned char broken[] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  const EmbeddedImage table[] = {{1014, png.data(), int32_t(png.size())}, {1015, broken, int32_t(sizeof broken)}};
  EXPECT_EQ(graphics_.LoadPlatformBitmap(1014, "next.png"), nullptr) << "no table registered yet";
  SetEmbeddedImages(table, 2);
  std::unique_ptr<PIX_IBitmap> bitmap(graphics_.LoadPlatformBitmap(1014, "img/next_button.PNG"));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 20);
  EXPECT_EQ(bitmap->GetHeight(), 40);
  EXPECT_EQ(graphics_.LoadPlatformBitmap(1014, "next.bmp"), nullptr);
  EXPECT_EQ(graphics_.LoadPlatformBitmap(1014, "png"), nullptr);
  EXPECT_EQ(graphics_.LoadPlatformBitmap(1014, nullptr), nullptr);
  EXPECT_EQ(graphics_.LoadPlatformBitmap(1015, "broken.png"), nullptr);
  EXPECT_EQ(graphics_.LoadPlatformBitmap(1016, "missing.png"), nullptr);
}

TEST_F(X11Layer, FoldersEndInTheirSeparator)
{
  GrowString path;
  graphics_.GetHostPath(path);
  const std::string host = path.Get();
  ASSERT_FALSE(host.empty());
  EXPECT_EQ(host.front(), '/');
  EXPECT_EQ(host.back(), '/');
  // Linked into this executable, the layer's "module" is the executable itself.
  graphics_.GetPluginPath(path);
  EXPECT_EQ(std::string(path.Get()), host);
}

// Without a window there is nothing to show a popup over: every dialog answers cancelled,
// before the call returns.
TEST_F(X11Layer, WithoutAWindowDialogsAnswerCancelled)
{
  std::vector<std::string> answers;
  graphics_.AskForFile("/tmp/earlier.csv", 1, "", "csv", [&](const char* file, const char* folder) {
    answers.push_back(std::string("file:") + file + "|" + folder);
  });
  IArgbColor colour;
  EXPECT_FALSE(graphics_.AskForColour(colour, "colour"));
  EXPECT_FALSE(graphics_.OpenURL("https://example.org", "t", nullptr, nullptr));
  IMenu menu;
  menu.AddEntry(new IMenuEntry("a"));
  auto noteMenu = [&](IMenu* chosen) { answers.push_back(chosen ? "menu:chosen" : "menu:none"); };
  graphics_.PopupMenu(&menu, IRectangle(0, 0, 10, 10), noteMenu);
  EXPECT_EQ(menu.chosenIndex, -1);
  graphics_.PopupMenu(nullptr, IRectangle(), noteMenu);
  graphics_.ShowMessageBox("text", "caption", 0, [&](int result) { answers.push_back("box:" + std::to_string(result)); });
  graphics_.GetTextFromClipboard([&](const char* text) { answers.push_back(std::string("clipboard:") + text); });
  EXPECT_EQ(answers, (std::vector<std::string>{"file:|", "menu:none", "menu:none", "box:0", "clipboard:"}));
  EXPECT_FALSE(graphics_.PopupOpen());
  std::unique_ptr<IControl> control(new ColourControl());
  graphics_.CreateTextEntry(control.get(), ITextStyle(), control->GetRect(), "name", nullptr);
  EXPECT_FALSE(graphics_.TextEntryOpen());
}
// On a display with no 24-bit TrueColor visual (a 16-bit one; the test runs there under
// its own registration), the back buffer cannot be shown: no window opens, and the user
// reads why on stderr.
TEST(X11ShallowDisplay, NoWindowOpensAndTheUserReadsWhy)
{
  HostDisplay display;
  if (!std::getenv("DISPLAY") || !display.Ok())
    QX_SKIP_UNLESS_REQUIRED("no X display (the test runs under tools/with-x11-display.sh)");
  const xcb_window_t parent = display.MakeParent(0, 0, 640, 800);
  IGraphicsX11 graphics(nullptr, 580, 750, 25);
  ::testing::internal::CaptureStderr();
  void* window = graphics.OpenWindow(reinterpret_cast<void*>(uintptr_t(parent)));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(window, nullptr);
  EXPECT_FALSE(graphics.WindowIsOpen());
  EXPECT_EQ(graphics.EventDescriptor(), -1);
  EXPECT_EQ(said, "Quarnix: the display has no 24-bit TrueColor visual; the editor cannot open\n");
  display.Sync();
  EXPECT_TRUE(display.Children(parent).empty());
  display.Destroy(parent);
}

// The layer's window in a window of the test's own, with the back buffer filled by hand.
class X11Window : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!std::getenv("DISPLAY") || !display_.Ok())
      QX_SKIP_UNLESS_REQUIRED("no X display (the test runs under tools/with-x11-display.sh)");
    // Room for the editor to grow in.
    parent_ = display_.MakeParent(0, 0, 640, 800);
    graphics_.CreateDrawBitmaps();
    ASSERT_NE(graphics_.OpenWindow(reinterpret_cast<void*>(uintptr_t(parent_))), nullptr);
    editor_ = uint32_t(reinterpret_cast<uintptr_t>(graphics_.GetWindow()));
    display_.Embed(editor_, parent_);
    graphics_.ServeEvents();
  }
  void TearDown() override
  {
    graphics_.CloseWindow();
    if (parent_)
      display_.Destroy(parent_);
  }

  void Fill(uint32_t colour)
  {
    PIX_IBitmap* bitmap = graphics_.GetDrawBitmap();
    for (int32_t y = 0; y < bitmap->GetHeight(); ++y)
      for (int32_t x = 0; x < bitmap->GetWidth(); ++x)
        bitmap->GetBits()[y * bitmap->GetRowSpan() + x] = colour;
  }

  // Serves the editor as a host's plain loop does, until done says so: its events when
  // its descriptor (or a chooser's) is readable, its timer at its period (at most a
  // generous while, against a hang).
  template <class Done>
  void ServeUntil(Done done)
  {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit)
    {
      pollfd fds[2] = {{graphics_.EventDescriptor(), POLLIN, 0}, {graphics_.WatchDescriptor(), POLLIN, 0}};
      if (fds[0].fd < 0)
        return;
      const int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, int(graphics_.TimerPeriodMs()));
      if (ready > 0)
        graphics_.ServeEvents();
      else
        graphics_.ServeTimer();
    }
  }

  // Opens a menu as a control does, then serves it as the host's loop does until it
  // answers (a menu that could not take the pointer, its window gone before the grab,
  // answers within the call). Gives the menu chosen.
  IMenu* RunMenu(IMenu* menu, const IRectangle& rect)
  {
    bool answered = false;
    IMenu* chosen = nullptr;
    graphics_.PopupMenu(menu, rect, [&](IMenu* m) {
      answered = true;
      chosen = m;
    });
    ServeUntil([&]() { return answered; });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(graphics_.PopupOpen());
    return chosen;
  }
  int RunBox(const char* text, const char* caption, int type)
  {
    bool answered = false;
    int result = -1;
    graphics_.ShowMessageBox(text, caption, type, [&](int r) {
      answered = true;
      result = r;
    });
    ServeUntil([&]() { return answered; });
    EXPECT_TRUE(answered);
    return result;
  }

  HostDisplay display_;
  IGraphicsX11 graphics_{nullptr, 580, 750, 25};
  xcb_window_t parent_ = 0;
  xcb_window_t editor_ = 0;
};

TEST_F(X11Window, PaintsOnlyTheAreaAskedFor)
{
  // A server on the same machine takes the pixels through shared memory, unless the test
  // runs on one that has none.
  const char* shm = std::getenv("QX_X11_EXPECT_SHM");
  EXPECT_EQ(graphics_.UsesSharedMemory(), !(shm && std::string(shm) == "0"));
  Fill(0xFF102030);
  graphics_.DrawScreen(IRectangle(0, 0, 580, 750));
  Fill(0xFFA0B0C0);
  const IRectangle area(10, 20, 110, 70);
  graphics_.DrawScreen(area);
  // An area reaching past the window is cut to it.
  graphics_.DrawScreen(IRectangle(570, 740, 900, 900));
  display_.Sync();
  const std::vector<uint32_t> shown = display_.Capture(editor_, 580, 750);
  ASSERT_EQ(shown.size(), 580u * 750u);
  for (int y = 0; y < 750; ++y)
    for (int x = 0; x < 580; ++x)
    {
      const bool inside = area.Contains(x, y) || (x >= 570 && y >= 740);
      ASSERT_EQ(shown[size_t(y) * 580 + x], inside ? 0xA0B0C0u : 0x102030u) << x << "," << y;
    }
}

// A new size takes the window and the pixels' way to the server with it.
TEST_F(X11Window, ResizedItPaintsAllOfItsNewSize)
{
  const bool shm = graphics_.UsesSharedMemory();
  graphics_.Resize(600, 780);
  EXPECT_EQ(graphics_.UsesSharedMemory(), shm);
  Fill(0xFF405060);
  graphics_.DrawScreen(IRectangle(0, 0, 600, 780));
  display_.Sync();
  const std::vector<uint32_t> shown = display_.Capture(editor_, 600, 780);
  ASSERT_EQ(shown.size(), 600u * 780u) << "the window has the new size";
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 0x405060u), ptrdiff_t(shown.size()));
}

TEST_F(X11Window, TheHiddenPointerComesBackWhereItWasHidden)
{
  ASSERT_TRUE(Hand("mousemove 50 60"));
  graphics_.HideMouseCursor();
  ASSERT_TRUE(Hand("mousemove 400 300"));
  graphics_.ShowMouseCursor();
  display_.Sync();
  int x = 0, y = 0;
  display_.Pointer(x, y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  // Shown already, it stays where it is.
  ASSERT_TRUE(Hand("mousemove 200 100"));
  graphics_.ShowMouseCursor();
  display_.Sync();
  display_.Pointer(x, y);
  EXPECT_EQ(x, 200);
}

TEST_F(X11Window, AHostWindowDestroyedFirstClosesTheEditor)
{
  EXPECT_TRUE(graphics_.WindowIsOpen());
  display_.Destroy(parent_);
  parent_ = 0;
  graphics_.ServeEvents();
  EXPECT_FALSE(graphics_.WindowIsOpen());
  // The connection stays for the host to let go of; drawing and ticks reach nothing.
  EXPECT_GE(graphics_.EventDescriptor(), 0);
  graphics_.ServeTimer();
  EXPECT_TRUE(graphics_.DrawScreen(IRectangle(0, 0, 580, 750)));
  graphics_.CloseWindow();
  EXPECT_EQ(graphics_.EventDescriptor(), -1);
}

// ---- Popups on the display

// The centre of entry i of a menu level of n entries (no separators) shown at place.
std::string Entry(const PopupPlace& place, int i, int n)
{
  // The level's border and padding, 3 pixels above and below its entries.
  return At(place.x + place.w / 2, place.y + 3 + (place.h - 6) * (2 * i + 1) / (2 * n));
}

// The shared menu (MenuWalks.h): three entries, the last opening a submenu of two.
using TestMenu = menuwalk::WalkMenu;

// xdotool's names of the shared walks' keys.
std::string KeyNames(const std::vector<menuwalk::Key>& keys)
{
  std::string names;
  for (menuwalk::Key key : keys)
  {
    static const char* const kNames[] = {"Up", "Down", "Right", "Return", "Escape"};
    names += std::string(names.empty() ? "" : " ") + kNames[int(key)];
  }
  return names;
}

// A menu opens under its anchor in a window of its own and holds the pointer and the
// keyboard; keys, presses on its entries and presses outside it end it, and the pointer
// is free again after. The menu answers from the host's loop (the test's thread); the
// hand acts from another thread once the menu shows.
TEST_F(X11Window, MenusAnswerThePointerAndTheKeys)
{
  using Act = std::function<void(PopupWatcher&, const PopupPlace&)>;
  struct Case
  {
    std::string name;
    Act act;
    int chosenLevel; // 0 the top menu, 1 the submenu, -1 nothing chosen
    int chosenIndex;
  };
  // The keys the Windows layer's menus answer alike (MenuWalks.h), then the pointer's ways.
  std::vector<Case> cases;
  for (const auto& walk : menuwalk::KeyWalks())
    cases.push_back({walk.what,
                     [keys = KeyNames(walk.keys)](PopupWatcher&, const PopupPlace&) { Hand("key " + keys); },
                     walk.chosenLevel, walk.chosenIndex});
  const Case pointerCases[] = {
      {"a click on an entry",
       [](PopupWatcher&, const PopupPlace& p) { Hand(Entry(p, 0, 3) + " click 1"); }, 0, 0},
      {"into the submenu by the pointer",
       [](PopupWatcher& watcher, const PopupPlace& p) {
         Hand(Entry(p, 2, 3));
         const PopupPlace sub = watcher.Next();
         if (sub.window)
           Hand(Entry(sub, 0, 2) + " click 1");
         else
           Hand("key Escape");
       },
       1, 0},
      {"a click outside, on the editor", [](PopupWatcher&, const PopupPlace&) { Hand(At(500, 700) + " click 1"); },
       -1, -1},
      {"a click outside, off the editor", [](PopupWatcher&, const PopupPlace&) { Hand(At(1000, 600) + " click 1"); },
       -1, -1},
      {"its window taken off the screen by another client",
       [](PopupWatcher& watcher, const PopupPlace& p) { watcher.Unmap(p.window); }, -1, -1},
  };
  cases.insert(cases.end(), std::begin(pointerCases), std::end(pointerCases));
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    TestMenu menu;
    PopupHand hand([&](PopupWatcher& watcher, const PopupPlace& place) {
      EXPECT_EQ(place.x, 40) << c.name << ": the menu opens at its anchor's left";
      EXPECT_EQ(place.y, 80) << c.name << ": below it";
      c.act(watcher, place);
    });
    IMenu* chosen = RunMenu(&menu.top, IRectangle(40, 60, 140, 80));
    ASSERT_TRUE(hand.Shown()) << c.name;
    IMenu* const levels[] = {&menu.top, &menu.sub};
    if (c.chosenLevel < 0)
      EXPECT_EQ(chosen, nullptr) << c.name;
    else
    {
      EXPECT_EQ(chosen, levels[c.chosenLevel]) << c.name;
      EXPECT_EQ(chosen ? chosen->chosenIndex : -2, c.chosenIndex) << c.name;
    }
    EXPECT_TRUE(display_.PointerFree()) << c.name << ": the menu let the pointer go";
    EXPECT_TRUE(graphics_.WindowIsOpen()) << c.name;
  }
}

// While a menu waits for the user, the editor under it goes on painting at its redraw
// rate (a meter, a scope): the host's timer serves it as ever.
TEST_F(X11Window, TheEditorKeepsPaintingWhileAMenuIsOpen)
{
  auto* control = new ColourControl();
  graphics_.AttachControl(control);
  graphics_.Draw(IRectangle(0, 0, 580, 750));
  TestMenu menu;
  bool painted = false;
  PopupHand hand([&](PopupWatcher&, const PopupPlace&) {
    HostDisplay look;
    control->colour = 0xC08040;
    // Each look is a round trip; the editor's tick comes within a few.
    for (int i = 0; i < 200 && !painted; ++i)
    {
      const std::vector<uint32_t> shown = look.Capture(editor_, 580, 750);
      painted = !shown.empty() && shown[size_t(420) * 580 + 320] == 0xC08040u;
      if (!painted)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Hand("key Escape");
  });
  EXPECT_EQ(RunMenu(&menu.top, IRectangle(40, 60, 140, 80)), nullptr);
  ASSERT_TRUE(hand.Shown());
  EXPECT_TRUE(painted) << "the control changed during the menu was painted during it";
}

// The host destroys its window while a menu is open: the menu ends with the editor's
// window and answers that nothing was chosen. The host closing the editor does the same,
// and while a menu is open another popup asked for answers at once with nothing.
TEST_F(X11Window, AMenuEndsWithTheEditorsWindow)
{
  TestMenu menu;
  {
    HostDisplay host;
    PopupHand hand([&](PopupWatcher&, const PopupPlace&) { host.Destroy(parent_); });
    EXPECT_EQ(RunMenu(&menu.top, IRectangle(40, 60, 140, 80)), nullptr);
    ASSERT_TRUE(hand.Shown());
    parent_ = 0;
    EXPECT_FALSE(graphics_.WindowIsOpen());
    EXPECT_TRUE(display_.PointerFree());
  }
  parent_ = display_.MakeParent(0, 0, 640, 800);
  ASSERT_NE(graphics_.OpenWindow(reinterpret_cast<void*>(uintptr_t(parent_))), nullptr);
  display_.Embed(uint32_t(reinterpret_cast<uintptr_t>(graphics_.GetWindow())), parent_);
  graphics_.ServeEvents();
  PopupHand hand([](PopupWatcher&, const PopupPlace&) {});
  std::vector<IMenu*> answers;
  graphics_.PopupMenu(&menu.top, IRectangle(40, 60, 140, 80), [&](IMenu* chosen) { answers.push_back(chosen); });
  ASSERT_TRUE(hand.Shown());
  // The call returned with the menu open: it answers later, from the host's loop.
  EXPECT_TRUE(graphics_.PopupOpen());
  // One popup at a time: another asked for meanwhile answers at once, with nothing.
  bool second = false;
  graphics_.ShowMessageBox("later", "Quarnix", DrawnMessageBox::kOkCancel, [&](int result) {
    second = true;
    EXPECT_EQ(result, 0);
  });
  EXPECT_TRUE(second);
  EXPECT_TRUE(answers.empty());
  graphics_.CloseWindow();
  EXPECT_EQ(answers, std::vector<IMenu*>{nullptr});
  EXPECT_FALSE(graphics_.PopupOpen());
  EXPECT_TRUE(display_.PointerFree());
}

// A message box shows centred over the editor and answers with the button the user picks,
// by key, by its letter or with the pointer; escape gives Cancel where there is one.
TEST_F(X11Window, MessageBoxesAnswerWithTheButtonPicked)
{
  const int kYesNoCancel = DrawnMessageBox::kYesNoCancel;
  const struct
  {
    const char* name;
    int type;
    const char* keys; // null: a click on the button at index button (-1: the box unmapped)
    int button;
    int answer;
  } cases[] = {
      {"enter on the default", DrawnMessageBox::kOkCancel, "Return", 0, DrawnMessageBox::kAnswerOk},
      {"escape", kYesNoCancel, "Escape", 0, DrawnMessageBox::kAnswerCancel},
      {"tab then space", kYesNoCancel, "Tab space", 0, DrawnMessageBox::kAnswerNo},
      {"the letter of No", kYesNoCancel, "n", 0, DrawnMessageBox::kAnswerNo},
      {"a click on Cancel", kYesNoCancel, nullptr, 2, DrawnMessageBox::kAnswerCancel},
      {"a click on Yes", DrawnMessageBox::kYesNo, nullptr, 0, DrawnMessageBox::kAnswerYes},
      // Taken off the screen by another client: as its close button would, and a box
      // without a cancelling answer gives none.
      {"unmapped", DrawnMessageBox::kOkCancel, nullptr, -1, DrawnMessageBox::kAnswerCancel},
      {"unmapped without cancel", DrawnMessageBox::kYesNo, nullptr, -1, DrawnMessageBox::kNoAnswer},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The same box, laid out as the layer lays it out, tells where its buttons are.
    GraphicsPopupText text(graphics_);
    const DrawnMessageBox layout("Save the curve?", "Quarnix", c.type, IRectangle(0, 0, 580, 750),
                                 IRectangle(0, 0, 1280, 800), text);
    PopupHand hand([&](PopupWatcher& watcher, const PopupPlace& place) {
      EXPECT_EQ(place.x, layout.Frame().left) << c.name;
      EXPECT_EQ(place.y, layout.Frame().top) << c.name;
      if (c.keys)
        Hand(std::string("key ") + c.keys);
      else if (c.button < 0)
        watcher.Unmap(place.window);
      else
      {
        const IRectangle& b = layout.GetButtons()[size_t(c.button)].rect;
        Hand(At(place.x + (b.left + b.right) / 2, place.y + (b.top + b.bottom) / 2) + " click 1");
      }
    });
    EXPECT_EQ(RunBox("Save the curve?", "Quarnix", c.type), c.answer) << c.name;
    ASSERT_TRUE(hand.Shown()) << c.name;
    EXPECT_TRUE(display_.PointerFree()) << c.name;
  }
}

// A control that keeps the text its entry hands on, taking the shared sessions' length.
class NamedControl : public IControl
{
public:
  NamedControl() : IControl(nullptr, IRectangle(100, 200, 260, 218)) { SetTextEntryLength(entrycase::kEntryLength); }
  bool Draw(IGraphics*) override { return true; }
  void AcceptEnteredText(const char* text) override { accepted.push_back(text); }
  std::vector<std::string> accepted;
};

// xdotool's command for a step of a shared entry session.
std::string EntryCommand(const entrycase::Step& step)
{
  switch (step.kind)
  {
  case entrycase::Step::kType:
    return std::string("type '") + step.text + "'";
  case entrycase::Step::kEnd:
    return "key End";
  case entrycase::Step::kEnter:
    return "key Return";
  case entrycase::Step::kEscape:
    return "key Escape";
  case entrycase::Step::kPressOutside:
    break;
  }
  return "mousemove 400 600 click 1";
}

// The entry opens over its control with its text selected: the sessions the Windows layer
// ends alike (TextEntryCases.h), then control and V, which pastes as much of the
// clipboard's first line as the control takes.
TEST_F(X11Window, TheTextEntryCommitsAndCancelsAsOnWindows)
{
  struct Case
  {
    std::string what;
    std::vector<std::string> hand; // xdotool's commands in turn, the pointer over the entry first
    const char* handed;            // null: nothing handed on
  };
  std::vector<Case> cases;
  for (const auto& session : entrycase::Sessions())
  {
    // xdotool's typing takes every word after it: each step is a command of its own.
    Case c{session.what, {}, session.handed};
    for (const auto& step : session.steps)
      c.hand.push_back(EntryCommand(step));
    cases.push_back(c);
  }
  cases.push_back({"pasted", {"key ctrl+v", "key Return"}, "from the cli"});
  ClipboardOwner clipboard("from the clipboard\nsecond line");
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    NamedControl control;
    graphics_.CreateTextEntry(&control, ITextStyle(), control.GetRect(), entrycase::kEntryText, nullptr);
    ASSERT_TRUE(graphics_.TextEntryOpen());
    ASSERT_TRUE(Hand(At(150, 205)));
    for (const std::string& step : c.hand)
      ASSERT_TRUE(Hand(step)) << step;
    // The entry closes as the events are served.
    ServeUntil([&]() { return !graphics_.TextEntryOpen(); });
    EXPECT_FALSE(graphics_.TextEntryOpen());
    if (c.handed)
      EXPECT_EQ(control.accepted, std::vector<std::string>{c.handed});
    else
      EXPECT_TRUE(control.accepted.empty());
  }
}

// Sets the display's keyboard layout as a user would (setxkbmap's arguments); the
// editor follows it from the server's keyboard events.
bool SetLayout(const std::string& arguments)
{
  return std::system(("setxkbmap -display \"$DISPLAY\" -option '' " + arguments).c_str()) == 0;
}

// The entry types what the user's layout gives, read from the keys' codes as a keyboard
// sends them (the evdev codes of a pc105 keyboard): AltGr's level, Caps Lock, the French
// top row with and without shift, and dead keys composing with what follows.
TEST_F(X11Window, TheTextEntryTypesWhatTheUsersLayoutGives)
{
  // Key codes: q, a, e, y (z on a German keyboard), the first two keys of the top row,
  // the key left of 1, the key right of p; left shift, AltGr, Caps Lock.
  const std::string q = "24", a = "38", e = "26", one = "10", two = "11", grave = "49", bracket = "34";
  const std::string shift = "50", altGr = "108", caps = "66";
  const struct
  {
    const char* what;
    const char* layout; // setxkbmap's arguments
    std::string keys;   // xdotool's commands
    const char* typed;
  } cases[] = {
      {"AltGr and q on a German keyboard", "de", "keydown " + altGr + " key " + q + " keyup " + altGr, "@"},
      {"Caps Lock and a", "de", "key " + caps + " key " + a + " key " + caps + " key " + a, "Aa"},
      {"the German dead circumflex then a", "de", "key " + grave + " key " + a, "\xC3\xA2"},
      {"the French dead circumflex then e", "fr", "key " + bracket + " key " + e, "\xC3\xAA"},
      {"the French dead circumflex then a space", "fr", "key " + bracket + " key space", "^"},
      {"the French top row", "fr", "key " + one + " key " + two, "&\xC3\xA9"},
      {"the French top row shifted", "fr", "keydown " + shift + " key " + one + " key " + two + " keyup " + shift,
       "12"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetLayout(c.layout));
    NamedControl control;
    graphics_.CreateTextEntry(&control, ITextStyle(), control.GetRect(), entrycase::kEntryText, nullptr);
    ASSERT_TRUE(graphics_.TextEntryOpen());
    const bool typed = Hand(At(150, 205)) && Hand(c.keys) && Hand("key Return");
    ServeUntil([&]() { return !graphics_.TextEntryOpen(); });
    ASSERT_TRUE(SetLayout("us"));
    ASSERT_TRUE(typed);
    EXPECT_FALSE(graphics_.TextEntryOpen());
    EXPECT_EQ(control.accepted, std::vector<std::string>{c.typed});
  }
}

// A control that takes every key, noting its code.
class KeyTaker : public IControl
{
public:
  KeyTaker() : IControl(nullptr, IRectangle(100, 300, 200, 400)) {}
  bool Draw(IGraphics*) override { return true; }
  bool OnKeyDown(int32_t, int32_t, int32_t key) override
  {
    keys.push_back(key);
    return true;
  }
  std::vector<int32_t> keys;
};

// A control under the pointer gets the key as the layout's cap names it, whatever the
// modifiers make it type: the letter where the layout puts it, the digit of the French
// top row (its shifted symbol), and q with AltGr held (which types @).
TEST_F(X11Window, ControlsGetTheKeyAsTheLayoutNamesIt)
{
  graphics_.AttachControl(new ColourControl()); // the background
  auto* taker = new KeyTaker();
  graphics_.AttachControl(taker);
  const struct
  {
    const char* layout;
    const char* keys;
    int32_t code;
  } cases[] = {
      {"fr", "key 24", IGraphicsX11::KeyCode('a')},
      {"fr", "key 10", IGraphicsX11::KeyCode('1')},
      {"de", "key 29", IGraphicsX11::KeyCode('z')},
      {"de", "keydown 108 key 24 keyup 108", IGraphicsX11::KeyCode('q')},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.layout) + ": " + c.keys);
    taker->keys.clear();
    ASSERT_TRUE(SetLayout(c.layout));
    const bool pressed = Hand(At(150, 350)) && Hand(c.keys);
    ServeUntil([&]() { return !taker->keys.empty(); });
    ASSERT_TRUE(SetLayout("us"));
    ASSERT_TRUE(pressed);
    EXPECT_EQ(taker->keys, std::vector<int32_t>{c.code});
  }
}

// A second layout locked in (as a desktop's layout switch does): the keys give its
// symbols. The key is the one an embedder hands on (xdotool would lock the first group
// around each key it presses).
TEST_F(X11Window, TheTextEntryTypesInTheLayoutGroupLockedIn)
{
  ASSERT_TRUE(SetLayout("-layout us,de"));
  NamedControl control;
  graphics_.CreateTextEntry(&control, ITextStyle(), control.GetRect(), entrycase::kEntryText, nullptr);
  ASSERT_TRUE(graphics_.TextEntryOpen());
  // The key that gives y in the first layout and z in the German one.
  constexpr xcb_keycode_t kY = 29, kReturn = 36;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  auto lockGroup = [&](uint8_t group) {
    std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
  };
  auto handOn = [&](xcb_keycode_t key) {
    for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
    {
      xcb_key_press_event_t event = {};
      event.response_type = type;
      event.detail = key;
      event.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      event.event = editor_;
      event.same_screen = 1;
      xcb_send_event(c, 0, editor_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    }
  };
  handOn(kY);
  lockGroup(1);
  handOn(kY);
  lockGroup(0);
  handOn(kY);
  handOn(kReturn);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
  ServeUntil([&]() { return !graphics_.TextEntryOpen(); });
  ASSERT_TRUE(SetLayout("us"));
  EXPECT_EQ(control.accepted, std::vector<std::string>{"yzy"});
}

// The clipboard's text comes from the host's loop once its owner has answered.
TEST_F(X11Window, TheClipboardGivesItsTextOrNothing)
{
  auto read = [&]() {
    bool answered = false;
    std::string text = "not answered";
    graphics_.GetTextFromClipboard([&](const char* got) {
      answered = true;
      text = got;
    });
    ServeUntil([&]() { return answered; });
    return text;
  };
  // Nobody owns the clipboard: the server answers at once that there is nothing.
  EXPECT_EQ(read(), "");
  {
    ClipboardOwner owner("Quarnix \xE2\x9C\x93");
    EXPECT_EQ(read(), "Quarnix \xE2\x9C\x93");
  }
  // Past what is read (64 KiB): the whole lines before the cut, or nothing when the first
  // line is longer than that.
  const std::string longLine(70000, 'x');
  {
    ClipboardOwner owner("first line\nsecond line\n" + longLine);
    EXPECT_EQ(read(), "first line\nsecond line");
  }
  {
    ClipboardOwner owner(longLine);
    EXPECT_EQ(read(), "");
  }
  {
    // An owner that never answers: the host's loop goes on meanwhile (the read returned at
    // once), and after the owner's time (a second) the read answers with no text.
    xcb_connection_t* silent = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(silent)).data;
    const xcb_window_t owner = xcb_generate_id(silent);
    xcb_create_window(silent, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(silent, owner, InternAtom(silent, "CLIPBOARD"), XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(silent, xcb_get_input_focus(silent), nullptr));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(read(), "");
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(900)) << "the owner had its time";
    xcb_disconnect(silent);
  }
}
// With no portal on the session bus and neither zenity nor kdialog on the path, a file
// dialog says so in the editor's own message box, and nothing is chosen.
TEST_F(X11Window, WithoutAChooserAFileDialogSaysSoInAMessageBox)
{
  // A path with xdotool alone on it (the hand needs it), and no session bus: neither an
  // address nor a runtime folder to find one in.
  char folder[] = "/tmp/qx-x11-path-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string tool = std::string(folder) + "/xdotool";
  std::unique_ptr<FILE, int (*)(FILE*)> which(popen("command -v xdotool", "r"), pclose);
  char found[4096] = {};
  ASSERT_TRUE(which && std::fgets(found, sizeof found, which.get()));
  ASSERT_EQ(symlink(std::string(found, std::strcspn(found, "\n")).c_str(), tool.c_str()), 0);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string busWas = bus ? bus : "";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string runtimeWas = runtime ? runtime : "";
  setenv("PATH", folder, 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("XDG_RUNTIME_DIR");
  PopupHand hand([](PopupWatcher&, const PopupPlace&) { Hand("key Return"); });
  std::vector<std::string> answers;
  graphics_.AskForFile("curve.csv", 1, "", "csv",
                       [&](const char* file, const char* where) { answers.push_back(std::string(file) + "|" + where); });
  ServeUntil([&]() { return !graphics_.PopupOpen(); });
  const bool shown = hand.Shown();
  setenv("PATH", path.c_str(), 1);
  if (bus)
    setenv("DBUS_SESSION_BUS_ADDRESS", busWas.c_str(), 1);
  if (runtime)
    setenv("XDG_RUNTIME_DIR", runtimeWas.c_str(), 1);
  unlink(tool.c_str());
  rmdir(folder);
  EXPECT_TRUE(shown) << "the message box showed";
  EXPECT_EQ(answers, std::vector<std::string>{"|"}) << "nothing chosen";
  EXPECT_TRUE(display_.PointerFree());
}
// A chooser that never answers (a zenity that sleeps): the call returns at once, the
// host's loop goes on serving the editor while the chooser runs, and closing the editor
// kills the chooser and answers that nothing was chosen.
TEST_F(X11Window, AChooserThatNeverAnswersLeavesTheHostsLoopRunning)
{
  FakeChooser chooser("echo $$ > \"$DIR/pid\"\nexec sleep 600");
  ASSERT_TRUE(chooser.Ok());
  bool answered = false;
  std::string chosen = "none yet";
  graphics_.AskForFile("curve.csv", 1, "", "csv", [&](const char* file, const char*) {
    answered = true;
    chosen = file;
  });
  EXPECT_FALSE(answered) << "the chooser answers from the host's loop";
  EXPECT_TRUE(graphics_.PopupOpen());
  EXPECT_GE(graphics_.WatchDescriptor(), 0);
  // The host's loop runs on while the chooser is open: the program starts, and the timer
  // ticks round after round with nothing answered.
  pid_t pid = 0;
  ServeUntil([&]() { return (pid = pid_t(chooser.Number("pid"))) > 0; });
  ASSERT_GT(pid, 0) << "the chooser started";
  int ticks = 0;
  ServeUntil([&]() { return ++ticks > 10; });
  EXPECT_FALSE(answered);
  EXPECT_EQ(kill(pid, 0), 0) << "the chooser still runs";
  graphics_.CloseWindow();
  EXPECT_TRUE(answered);
  EXPECT_EQ(chosen, "");
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1) << "closing the editor ended the chooser (and collected it)";
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(graphics_.WatchDescriptor(), -1);
}

// A control that notes its presses and releases and runs the test's action on a press.
class Opener : public IControl
{
public:
  explicit Opener(int32_t left) : IControl(nullptr, IRectangle(left, 20, left + 40, 60)) {}
  bool Draw(IGraphics*) override { return true; }
  void OnMouseDown(int32_t, int32_t, const IMouseModifiers*) override
  {
    log.push_back("down");
    if (open)
      open();
  }
  void OnMouseUp(int32_t, int32_t, const IMouseModifiers*) override { log.push_back("up"); }
  void AcceptEnteredText(const char* text) override { log.push_back(std::string("text:") + text); }
  std::function<void()> open;
  std::vector<std::string> log;
};

// As on Windows: a menu or message box that a press opens runs without the editor's hold
// on the pointer, and the press ends once it has closed (its release went to the popup);
// a text entry that a press opens stays open for typing while the release ends the press
// and lets the pointer go. Closing the editor with an entry open hands nothing on.
TEST_F(X11Window, APopupOpenedByAPressEndsThePressAndFreesThePointer)
{
  TestMenu menu;
  struct Case
  {
    const char* name;
    std::function<void(Opener&)> open;
    const char* answer; // the keys that close the popup; null: no popup window
  };
  // The popups that hold the editor on Windows too (ModalCases.h), then the entry.
  std::vector<Case> cases;
  for (const auto& shared : modalcase::SharedPopups())
  {
    switch (shared.popup)
    {
    case modalcase::Popup::kMenu:
      cases.push_back({shared.name, [&](Opener& o) { graphics_.PopupMenu(&menu.top, o.GetRect(), nullptr); }, "Escape"});
      break;
    case modalcase::Popup::kMessageBox:
      cases.push_back({shared.name, [&](Opener&) { graphics_.ShowMessageBox("press", "Quarnix", 0, nullptr); }, "Return"});
      break;
    case modalcase::Popup::kLinkQuestion:
      // Its "no": no link opens.
      cases.push_back(
          {shared.name, [&](Opener&) { graphics_.OpenURL("https://example.invalid/", "Quarnix", "Open?", nullptr); },
           "n"});
      break;
    }
  }
  cases.push_back({"text entry",
                   [&](Opener& o) { graphics_.CreateTextEntry(&o, ITextStyle(), o.GetRect(), "name", nullptr); },
                   nullptr});
  int32_t left = 20;
  for (const auto& c : cases)
  {
    // Each case's press lands elsewhere, so that no two make a double click.
    auto* opener = new Opener(left);
    left += 60;
    graphics_.AttachControl(opener);
    opener->open = [&]() { c.open(*opener); };
    std::unique_ptr<PopupHand> hand;
    if (c.answer)
      hand = std::make_unique<PopupHand>(
          [&](PopupWatcher&, const PopupPlace&) { Hand(std::string("key ") + c.answer); });
    ASSERT_TRUE(Hand(At(opener->GetRect().left + 20, 40) + " click 1")) << c.name;
    ServeUntil([&]() { return opener->log.size() >= 2 && !graphics_.PopupOpen(); });
    EXPECT_TRUE(!hand || hand->Shown()) << c.name << ": the popup showed";
    EXPECT_EQ(opener->log, (std::vector<std::string>{"down", "up"})) << c.name;
    EXPECT_TRUE(display_.PointerFree()) << c.name;
    EXPECT_EQ(graphics_.TextEntryOpen(), c.answer == nullptr) << c.name << ": only the entry stays open";
    // Closed with the editor, an entry hands nothing on.
    graphics_.CloseWindow();
    EXPECT_FALSE(graphics_.TextEntryOpen()) << c.name;
    EXPECT_EQ(opener->log.size(), 2u) << c.name;
    graphics_.DeleteAllControls();
    ASSERT_NE(graphics_.OpenWindow(reinterpret_cast<void*>(uintptr_t(parent_))), nullptr);
    editor_ = uint32_t(reinterpret_cast<uintptr_t>(graphics_.GetWindow()));
    display_.Embed(editor_, parent_);
    graphics_.ServeEvents();
  }
}
// A link with a question first asks it in the editor's own message box: "no" opens
// nothing.
TEST_F(X11Window, ALinkAsksFirstInTheEditorsMessageBox)
{
  PopupHand hand([](PopupWatcher&, const PopupPlace&) { Hand("key n"); });
  EXPECT_FALSE(graphics_.OpenURL("https://example.invalid/", "Quarnix", "Open the page?", nullptr));
  ServeUntil([&]() { return !graphics_.PopupOpen(); });
  EXPECT_TRUE(hand.Shown());
  EXPECT_TRUE(display_.PointerFree());
}

// ---- The editor at a drawing scale

// The screen's scale is the X resources' Xft.dpi against 96 dots an inch.
TEST(X11Helpers, TheScreensScaleFromTheResources)
{
  const struct
  {
    const char* resources;
    int32_t percent;
  } cases[] = {
      {"Xft.dpi:\t144\n", 150},
      {"Xft.dpi:\t192", 200},
      {"Xft.antialias:\t1\nXft.dpi:\t96\nXft.hinting:\t1\n", 100},
      {"Xft.dpi: 120.0\n", 125},
      {"  Xft.dpi :\t144 \r\n", 150},
      {"Xft.dpi:\t144\nXft.dpi:\t192\n", 200}, // the later entry replaces the earlier
      {"Xft.dpi:\t192\nXft.dpi:\tlarge\n", 0},
      {"", 0},
      {"Xft.hinting:\t1\n", 0},
      {"Xft.dpix:\t192\n", 0},
      {"*dpi:\t192\n", 0},
      {"Xft.dpi\t192\n", 0},
      {"Xft.dpi:\t\n", 0},
      {"Xft.dpi:\t1,5\n", 0},
      {"Xft.dpi:\t-96\n", 0},
      {"Xft.dpi:\t0\n", 0},
      {"Xft.dpi:\t1e3\n", 0},
      {"Xft.dpi:\t99999999999999999999\n", 0},
      {"Xft.dpi:\t19 2\n", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IGraphicsX11::XftDpiPercent(c.resources, std::strlen(c.resources)), c.percent) << c.resources;
  EXPECT_EQ(IGraphicsX11::XftDpiPercent(nullptr, 0), 0);
  // Only the bytes given count: the database need not end in a terminator.
  EXPECT_EQ(IGraphicsX11::XftDpiPercent("Xft.dpi:\t1440", 12), 150);

  const struct
  {
    const char* name;
    bool local;
  } displays[] = {{":0", true},          {":1.0", true},         {"unix:0", true},      {"localhost:10.0", true},
                  {"127.0.0.1:3", true}, {"far.example:0", false}, {"10.1.2.3:0.0", false}, {"", false},
                  {"nonsense", false}};
  for (const auto& d : displays)
    EXPECT_EQ(IGraphicsX11::DisplayIsLocal(d.name), d.local) << d.name;
  EXPECT_FALSE(IGraphicsX11::DisplayIsLocal(nullptr));
}

// The display's resources set for the test, and put back as they were after it.
class ResourcesFor
{
public:
  explicit ResourcesFor(HostDisplay& display) : display_(display) { had_ = display_.Resources(saved_); }
  ~ResourcesFor() { display_.SetResources(had_ ? saved_.c_str() : nullptr); }
  ResourcesFor(const ResourcesFor&) = delete;
  ResourcesFor& operator=(const ResourcesFor&) = delete;
  void Set(const char* resources) { display_.SetResources(resources); }

private:
  HostDisplay& display_;
  std::string saved_;
  bool had_ = false;
};

// The screen's scale comes from the display's resources through the window's connection,
// and before any window opens through one of its own.
TEST_F(X11Window, TheScreensScaleIsTheDisplaysXftDpi)
{
  ResourcesFor resources(display_);
  const struct
  {
    const char* resources; // null: none
    int32_t percent;
  } cases[] = {{"Xft.antialias:\t1\nXft.dpi:\t144\n", 150},
               {"Xft.dpi:\t192\n", 200},
               {"Xft.dpi:\t96\n", 100},
               {"Xft.dpi:\tmany\n", 0},
               {nullptr, 0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.resources ? c.resources : "none");
    resources.Set(c.resources);
    EXPECT_EQ(graphics_.ScreenScalePercent(), c.percent) << "with the window open";
    IGraphicsX11 closed(nullptr, 580, 750, 25);
    EXPECT_EQ(closed.ScreenScalePercent(), c.percent) << "before a window opens";
  }
}

// A control that keeps where its presses landed.
class PressLog : public IControl
{
public:
  explicit PressLog(const IRectangle& rect) : IControl(nullptr, rect) {}
  bool Draw(IGraphics*) override { return true; }
  void OnMouseDown(int32_t x, int32_t y, const IMouseModifiers*) override { presses.push_back({x, y}); }
  std::vector<std::pair<int32_t, int32_t>> presses;
};

// At 200 % the window has the device size, and a click at device (2x, 2y) reaches the
// control at layout (x, y).
TEST_F(X11Window, AtTwiceTheScaleTheWindowHasTheDeviceSizeAndClicksLandInTheLayout)
{
  auto* control = new PressLog(IRectangle(100, 150, 140, 190));
  graphics_.AttachControl(control);
  // Its neighbour across its bottom right corner.
  auto* neighbour = new PressLog(IRectangle(140, 190, 160, 210));
  graphics_.AttachControl(neighbour);
  graphics_.SetDrawScale(200);
  display_.Sync();
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(display_.Geometry(editor_, x, y, w, h));
  EXPECT_EQ(w, 1160);
  EXPECT_EQ(h, 1500);
  const struct
  {
    int x, y;                 // on the screen, where the editor lies at (0, 0); each far from the last,
    int32_t layoutX, layoutY; // so that no two make a double click; where the control hears it
  } clicks[] = {{240, 340, 120, 170}, {200, 300, 100, 150}, {279, 379, 139, 189}, {241, 341, 120, 170}};
  for (const auto& c : clicks)
  {
    control->presses.clear();
    ASSERT_TRUE(Hand(At(c.x, c.y) + " click 1"));
    ServeUntil([&]() { return !control->presses.empty(); });
    ASSERT_EQ(control->presses.size(), 1u) << c.x << "," << c.y;
    EXPECT_EQ(control->presses[0], std::make_pair(c.layoutX, c.layoutY)) << c.x << "," << c.y;
  }
  // The device pixel just past the control's last is its neighbour's first.
  control->presses.clear();
  ASSERT_TRUE(Hand(At(280, 380) + " click 1"));
  ServeUntil([&]() { return !neighbour->presses.empty(); });
  ASSERT_EQ(neighbour->presses.size(), 1u);
  EXPECT_EQ(neighbour->presses[0], std::make_pair(140, 190));
  EXPECT_TRUE(control->presses.empty());
}

// Menus and message boxes at 150 % and 200 %: the window has the device size of the popup's
// layout, opens at the device position of its anchor (the box centred over the editor's
// device size), and a click in the middle of an entry or a button at its device position
// picks it.
TEST_F(X11Window, AtAScaleMenusAndBoxesHaveTheDeviceSizeAndTakeDeviceClicks)
{
  for (int32_t percent : {150, 200})
  {
    SCOPED_TRACE(percent);
    graphics_.SetDrawScale(percent);
    const DrawScale& scale = graphics_.GetScale();
    GraphicsPopupText text(graphics_);
    const IRectangle anchor(40, 60, 140, 80);
    {
      IMenu menu;
      for (const char* label : {"one", "two", "three", "four"})
        menu.AddEntry(new IMenuEntry(label));
      // The same menu laid out as the layer lays it out, at the anchor's device position
      // (the editor lies at the screen's top left).
      DrawnMenu layout(&menu, scale.ToDevice(anchor), IRectangle(0, 0, 1280, 800), text);
      const DrawnMenu::Level& level = layout.GetLevel(0);
      const IRectangle& third = level.items[2].rect;
      PopupHand hand([&](PopupWatcher&, const PopupPlace& place) {
        EXPECT_EQ(place.x, scale.ToDevice(anchor.left));
        EXPECT_EQ(place.y, scale.ToDevice(anchor.bottom));
        EXPECT_EQ(place.w, scale.Length(level.width));
        EXPECT_EQ(place.h, scale.Length(level.height));
        Hand(At(place.x + scale.ToDevice((third.left + third.right) / 2),
                place.y + scale.ToDevice((third.top + third.bottom) / 2)) +
             " click 1");
      });
      IMenu* chosen = RunMenu(&menu, anchor);
      ASSERT_TRUE(hand.Shown());
      EXPECT_EQ(chosen, &menu);
      EXPECT_EQ(menu.chosenIndex, 2) << "the third entry";
    }
    {
      const DrawnMessageBox layout("Save the curve?", "Quarnix", DrawnMessageBox::kYesNoCancel,
                                   IRectangle(0, 0, scale.Length(580), scale.Length(750)),
                                   IRectangle(0, 0, 1280, 800), text);
      const IRectangle& no = layout.GetButtons()[1].rect;
      PopupHand hand([&](PopupWatcher&, const PopupPlace& place) {
        EXPECT_EQ(place.x, layout.Frame().left);
        EXPECT_EQ(place.y, layout.Frame().top);
        EXPECT_EQ(place.w, layout.Frame().W());
        EXPECT_EQ(place.h, layout.Frame().H());
        Hand(At(place.x + scale.ToDevice((no.left + no.right) / 2),
                place.y + scale.ToDevice((no.top + no.bottom) / 2)) +
             " click 1");
      });
      EXPECT_EQ(RunBox("Save the curve?", "Quarnix", DrawnMessageBox::kYesNoCancel), DrawnMessageBox::kAnswerNo);
      ASSERT_TRUE(hand.Shown());
    }
    EXPECT_TRUE(display_.PointerFree());
  }
}

// At 200 % the entry's window lies over its control's device pixels, at the device size; it
// shows its selection where its text is, and a click at the device position between two
// characters puts the caret there for what is typed next.
TEST_F(X11Window, AtTwiceTheScaleTheEntryCoversItsControlAndTakesDeviceClicks)
{
  graphics_.SetDrawScale(200);
  const DrawScale& scale = graphics_.GetScale();
  NamedControl control;
  const ITextStyle style;
  graphics_.CreateTextEntry(&control, style, control.GetRect(), "1234", nullptr);
  ASSERT_TRUE(graphics_.TextEntryOpen());
  display_.Sync();
  const std::vector<xcb_window_t> children = display_.Children(editor_);
  ASSERT_EQ(children.size(), 1u) << "the entry's window";
  const IRectangle box = DrawnTextEntry::BoxOver(control.GetRect());
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(display_.Geometry(children[0], x, y, w, h));
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 400);
  EXPECT_EQ(w, scale.Length(box.W()));
  EXPECT_EQ(h, scale.Length(box.H()));

  // The same entry laid out as the layer's tells where its text lies.
  GraphicsPopupText text(graphics_);
  DrawnTextEntry layout("1234", box, style, control.TextEntryLength(), text);
  // Opened with all of its text selected: the selection's ink reaches from the text's
  // first device column to its last, the paper beyond it.
  const int32_t start = scale.ToDevice(layout.XOf(0)), end = scale.ToDevice(layout.XOf(4));
  const uint32_t ink = style.entryForeground.ToPixel() & 0xFFFFFFu, paper = style.entryBackground.ToPixel() & 0xFFFFFFu;
  bool selected = false;
  for (int i = 0; i < 200 && !selected; ++i)
  {
    const std::vector<uint32_t> shown = display_.Capture(children[0], w, h);
    const size_t row = size_t(h / 2) * size_t(w);
    selected = shown.size() == size_t(w) * size_t(h) && shown[row + size_t(start)] == ink &&
               shown[row + size_t(end - 1)] == ink && shown[row + size_t(end + 1)] == paper &&
               shown[row + size_t(start - 1)] == paper;
    if (!selected)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(selected) << "the selection covers the text's device columns";

  const int between = scale.ToDevice(box.left + layout.XOf(2));
  ASSERT_TRUE(Hand(At(between, 400 + h / 2) + " click 1"));
  ASSERT_TRUE(Hand("type x"));
  ASSERT_TRUE(Hand("key Return"));
  ServeUntil([&]() { return !graphics_.TextEntryOpen(); });
  EXPECT_EQ(control.accepted, std::vector<std::string>{"12x34"});
}
} // namespace

namespace
{
// The module-wide bitmap and font caches live until the module unloads; the test process
// empties them at its end, as an unload does, so that the leak checker sees only leaks.
class EmptyCachesAtTheEnd : public ::testing::Environment
{
public:
  void TearDown() override
  {
    IGraphics::EmptyFontCache();
    IGraphics::EmptyBitmapCache();
  }
};
const ::testing::Environment* const kEmptyCachesAtTheEnd =
    ::testing::AddGlobalTestEnvironment(new EmptyCachesAtTheEnd);
} // namespace
