// The editor's scale as the plug-in base decides it: its sources in their order of
// precedence, the user's default from the settings file, the graphics object following the
// scale (and an open editor's host asked for the new size), and the instance's records in
// the tail of a saved state.
#include "SettingsFolder.h"
#include "graphics/GraphicsTestSupport.h"
#include "plugin/StateTail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using gfxtest::TestGraphics;
using gfxtest::TestPlug;
using Size = std::pair<int, int>;

constexpr uint32_t kScaleTag = StateTail::Tag('e', 'd', 's', 'z');

// A plug-in base with a 580 x 750 editor, its window closed.
struct ScaledPlug
{
  ScaledPlug() { plug.AttachGraphics(graphics); }
  int32_t Shown() const { return graphics->GetScale().percent; }

  TestPlug plug;
  TestGraphics* graphics = new TestGraphics(&plug, 580, 750); // the plug-in's once attached
};

TEST(EditorScale, SourcesTakeTheirTurnByPrecedence)
{
  qxtest::SettingsFolder folder;
  const struct
  {
    int32_t chosen;
    double hostFactor;
    int32_t userDefault;
    int32_t screen;
    int32_t expected;
  } cases[] = {
      {0, 0.0, 0, 0, 100},     {0, 0.0, 0, 96, 100},      {0, 0.0, 0, 144, 150},    {0, 0.0, 0, 192, 200},
      {0, 0.0, 200, 150, 200}, {0, 0.0, 100, 200, 100},   {0, 1.5, 200, 100, 150},  {0, 2.0, 0, 100, 200},
      {0, 1.0, 200, 200, 100}, {150, 2.0, 200, 200, 150}, {100, 2.0, 200, 200, 100}, {200, 0.0, 0, 0, 200},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    std::filesystem::remove(folder.File());
    if (c.userDefault)
      folder.Write("EditorScale=" + std::to_string(c.userDefault) + "\n");
    ScaledPlug s;
    s.graphics->screenPercent = c.screen;
    s.plug.UseSettingsFile(folder.File());
    if (c.hostFactor != 0.0)
    {
      EXPECT_TRUE(s.plug.SetHostContentScale(c.hostFactor));
    }
    if (c.chosen)
      s.plug.ChooseEditorScale(c.chosen);
    s.plug.FollowEditorScale();
    EXPECT_EQ(s.plug.EditorScalePercent(), c.expected);
    EXPECT_EQ(s.Shown(), c.expected);
    EXPECT_EQ(s.graphics->DeviceWidth(), 580 * c.expected / 100);
  }
}

// The file's last EditorScale line gives the default when it names a drawn scale; anything
// else gives none, and the screen (200 % here) decides.
TEST(EditorScale, TheUsersDefaultComesFromTheSettingsFile)
{
  qxtest::SettingsFolder folder;
  const struct
  {
    const char* text;
    int32_t expected;
  } cases[] = {
      {nullptr, 200},
      {"", 200},
      {"EditorScale=150\n", 150},
      {"EditorScale=100", 100},
      {"  EditorScale = 150 \r\n", 150},
      {"Other=1\nEditorScale=100\nMore=2\n", 100},
      {"EditorScale=150\nEditorScale=100\n", 100},
      {"EditorScale=120\n", 200},
      {"EditorScale=1500\n", 200},
      {"EditorScale=150x\n", 200},
      {"EditorScale=\n", 200},
      {"EditorScale=-150\n", 200},
      {"editorscale=150\n", 200},
      {"EditorScaleX=150\n", 200},
      {"\xff\xfe\x01garbage\x00EditorScale", 200},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    std::filesystem::remove(folder.File());
    if (c.text)
      folder.Write(c.text);
    ScaledPlug s;
    s.graphics->screenPercent = 200;
    s.plug.UseSettingsFile(folder.File());
    s.plug.FollowEditorScale();
    EXPECT_EQ(s.plug.EditorScalePercent(), c.expected);
    EXPECT_EQ(s.plug.ChosenEditorScale(), 0);
  }
}

TEST(EditorScale, AChoiceBecomesTheDefaultOfNewInstances)
{
  qxtest::SettingsFolder folder;
  folder.Write("Other=keep\n");
  {
    ScaledPlug a;
    a.plug.UseSettingsFile(folder.File());
    a.plug.ChooseEditorScale(150);
    EXPECT_EQ(folder.Read(), "Other=keep\nEditorScale=150\n");
    a.plug.ChooseEditorScale(210); // the nearest drawn one
    EXPECT_EQ(a.plug.ChosenEditorScale(), 200);
    EXPECT_EQ(folder.Read(), "Other=keep\nEditorScale=200\n");
  }
  ScaledPlug b;
  b.plug.UseSettingsFile(folder.File());
  EXPECT_EQ(b.plug.EditorScalePercent(), 200);
  EXPECT_EQ(b.plug.ChosenEditorScale(), 0);

  // A missing folder is made; one that cannot be made leaves the choice standing.
  std::filesystem::remove_all(std::filesystem::path(folder.File()).parent_path());
  ScaledPlug c;
  c.plug.UseSettingsFile(folder.File());
  c.plug.ChooseEditorScale(100);
  EXPECT_EQ(folder.Read(), "EditorScale=100\n");
  const std::string blocked = folder.File() + "/settings.ini"; // under a file
  ScaledPlug d;
  d.plug.UseSettingsFile(blocked);
  d.plug.ChooseEditorScale(150);
  EXPECT_EQ(d.plug.EditorScalePercent(), 150);
  EXPECT_EQ(folder.Read(), "EditorScale=100\n");
}

// A closed editor only takes the scale; an open one's host is asked for the device size,
// once per change.
TEST(EditorScale, AnOpenEditorAsksTheHostForItsNewSize)
{
  ScaledPlug s;
  EXPECT_TRUE(s.plug.SetHostContentScale(2.0));
  EXPECT_EQ(s.Shown(), 200);
  EXPECT_EQ(s.plug.resized, Size(0, 0));

  s.graphics->OpenWindow(nullptr);
  EXPECT_TRUE(s.plug.SetHostContentScale(1.5));
  EXPECT_EQ(s.plug.resized, Size(870, 1125));
  s.plug.resized = {0, 0};
  EXPECT_TRUE(s.plug.SetHostContentScale(1.4)); // the same drawn scale
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(s.plug.SetHostContentScale(bad));
  EXPECT_EQ(s.Shown(), 150);
  EXPECT_EQ(s.plug.resized, Size(0, 0));

  // Without the host's scale the screen's decides, asked again each time.
  s.graphics->screenPercent = 200;
  EXPECT_TRUE(s.plug.SetHostContentScale(0.0));
  EXPECT_EQ(s.plug.resized, Size(1160, 1500));
  s.graphics->screenPercent = 0;
  s.plug.FollowEditorScale();
  EXPECT_EQ(s.plug.resized, Size(580, 750));
}

// What a saved state's tail says of the editor's size reaches the instance on any thread,
// and its open editor at the next tick of the window thread.
TEST(EditorScale, AStatesChoiceReachesTheEditorAtItsTick)
{
  ScaledPlug s;
  s.graphics->OpenWindow(nullptr);
  StateChunk tail;
  ASSERT_TRUE(StateTail::PutInt32(tail, kScaleTag, 150));
  std::thread host([&] { s.plug.TakeStateTail(s.plug.ReadStateTail(tail, 0)); });
  host.join();
  EXPECT_EQ(s.plug.ChosenEditorScale(), 150);
  EXPECT_EQ(s.Shown(), 100);
  s.graphics->Tick();
  EXPECT_EQ(s.Shown(), 150);
  EXPECT_EQ(s.plug.resized, Size(870, 1125));

  // A tail without the record keeps the choice; one whose record says none gives it up.
  s.plug.TakeStateTail(s.plug.ReadStateTail(StateChunk(), 0));
  EXPECT_EQ(s.plug.ChosenEditorScale(), 150);
  StateChunk none;
  StateTail::PutInt32(none, kScaleTag, 0);
  s.plug.TakeStateTail(s.plug.ReadStateTail(none, 0));
  s.graphics->Tick();
  EXPECT_EQ(s.plug.ChosenEditorScale(), 0);
  EXPECT_EQ(s.Shown(), 100);
}

std::vector<uint8_t> Bytes(const StateChunk& chunk)
{
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

TEST(EditorScale, TheTailRecordIsTaggedAndSized)
{
  ScaledPlug s;
  s.plug.ChooseEditorScale(150);
  StateChunk chunk;
  chunk.PutInt(7); // what precedes the tail
  ASSERT_TRUE(s.plug.PutStateTail(chunk));
  EXPECT_EQ(Bytes(chunk), (std::vector<uint8_t>{7,   0,   0,   0,   'c', 'p', 'r', 'g', 4, 0, 0, 0, 0, 0, 0, 0,
                                                 'e', 'd', 's', 'z', 4,   0,   0,   0,   150, 0, 0, 0}));
  EXPECT_EQ(s.plug.ReadStateTail(chunk, 4).editorScale, 150);
}

// Records of other kinds are stepped over; a record that does not fit ends the tail, and
// what was read before it counts; a size record that holds no drawn scale is not taken.
TEST(EditorScale, TailsAreReadAsFarAsTheyAreWhole)
{
  const struct
  {
    const char* what;
    void (*build)(StateChunk&);
    int32_t expected;
  } cases[] = {
      {"empty", [](StateChunk&) {}, -1},
      {"the record", [](StateChunk& c) { StateTail::PutInt32(c, kScaleTag, 200); }, 200},
      {"none chosen", [](StateChunk& c) { StateTail::PutInt32(c, kScaleTag, 0); }, 0},
      {"another record first",
       [](StateChunk& c) {
         StateTail::PutRecord(c, StateTail::Tag('c', 'p', 'r', 'g'), "\x05\0\0\0", 4);
         StateTail::PutRecord(c, StateTail::Tag('z', 'z', 'z', 'z'), "", 0);
         StateTail::PutInt32(c, kScaleTag, 150);
       },
       150},
      {"the last one counts",
       [](StateChunk& c) {
         StateTail::PutInt32(c, kScaleTag, 150);
         StateTail::PutInt32(c, kScaleTag, 100);
       },
       100},
      {"a damaged record after it",
       [](StateChunk& c) {
         StateTail::PutInt32(c, kScaleTag, 150);
         c.PutBytes("abcd\x10\0\0\0xy", 10);
       },
       150},
      {"a damaged record before it",
       [](StateChunk& c) {
         c.PutBytes("abcd\x0c\0\0\0", 8);
         StateTail::PutInt32(c, kScaleTag, 150);
       },
       -1},
      {"a negative length", [](StateChunk& c) { c.PutBytes("edsz\xff\xff\xff\xff\x96\0\0\0", 12); }, -1},
      {"cut in the header", [](StateChunk& c) { c.PutBytes("edsz\x04\0", 6); }, -1},
      {"cut in the payload", [](StateChunk& c) { c.PutBytes("edsz\x04\0\0\0\x96\0", 10); }, -1},
      {"not a drawn scale", [](StateChunk& c) { StateTail::PutInt32(c, kScaleTag, 120); }, -1},
      {"not four bytes, then a good one",
       [](StateChunk& c) {
         c.PutBytes("edsz\x02\0\0\0\x96\0", 10);
         StateTail::PutInt32(c, kScaleTag, 200);
       },
       200},
  };
  ScaledPlug s;
  for (const auto& c : cases)
  {
    StateChunk chunk;
    c.build(chunk);
    EXPECT_EQ(s.plug.ReadStateTail(chunk, 0).editorScale, c.expected) << c.what;
  }
}
} // namespace
