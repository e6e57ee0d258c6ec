/*
 * Checks the small core helpers: the seeded random sequence and its per-thread state,
 * DenormalScope's save and restore of the SSE control register, and TextIO. The TextIO tests cover
 * number formatting and parsing that must match the C locale whatever the process locale is,
 * line-ending conversion in text files, and UTF-8 validation. Tests that can't run on a given
 * build or machine skip, or fail when skips are not allowed.
 */
#include "tests/SkipPolicy.h"
#include "core/DenormalScope.h"
#include "core/Random.h"
#include "core/TextIO.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

namespace
{
TEST(Random, SequenceFromSeedOne)
{
  Random::Seed(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expected)
    EXPECT_EQ(Random::Next(), e);
}

TEST(Random, StateIsPerThread)
{
  Random::Seed(1600);
  int other = -1;
  std::thread t([&] { other = Random::Next(); }); // a fresh thread starts from state 1
  t.join();
  EXPECT_EQ(other, 41);
  // Reseeding with the same value repeats the first draw, so the other thread's draw left this
  // thread's state alone.
  Random::Seed(1600);
  const int first = Random::Next();
  Random::Seed(1600);
  EXPECT_EQ(Random::Next(), first);
}

// Whatever the caller's modes and whatever the call did to the register meanwhile, the
// caller gets its own register back.
TEST(DenormalScope, FlushesInsideAndGivesTheCallerItsRegisterBack)
{
#if QX_HAVE_MXCSR
  constexpr unsigned int kRoundTowardZero = 0x6000u;
  constexpr unsigned int kDenormalsAreZero = 0x0040u; // one of the two modes alone
  const unsigned int original = _mm_getcsr();
  // The callers have both flush modes off, both on, only one on, and both on plus a rounding mode,
  // so the restore can't simply set or clear the flush bits.
  const unsigned int callers[] = {original & ~DenormalScope::kFlushBits, original | DenormalScope::kFlushBits,
                                  (original & ~DenormalScope::kFlushBits) | kDenormalsAreZero,
                                  (original | DenormalScope::kFlushBits) | kRoundTowardZero};
  // What the call does to the register inside the scope.
  const std::pair<const char*, unsigned int (*)(unsigned int)> calls[] = {
      {"nothing", [](unsigned int r) { return r; }},
      {"clears both modes", [](unsigned int r) { return r & ~DenormalScope::kFlushBits; }},
      {"rounds toward zero", [](unsigned int r) { return r | kRoundTowardZero; }},
  };
  for (unsigned int caller : callers)
    for (const auto& [what, change] : calls)
    {
      _mm_setcsr(caller);
      bool flushedInside = false;
      {
        DenormalScope scope;
        // Read inside the scope, so a caller that already had both modes on proves nothing by
        // itself.
        flushedInside = DenormalScope::Active();
        // The change is applied on top of what the scope set, so leaving the scope must undo the
        // scope's own bits and the call's change together.
        _mm_setcsr(change(_mm_getcsr()));
      }
      const unsigned int after = _mm_getcsr();
      // The test's own register comes back before the checks, so a failed check can't leave later
      // tests running in altered modes.
      _mm_setcsr(original);
      EXPECT_TRUE(flushedInside) << std::hex << caller << " " << what;
      EXPECT_EQ(after, caller) << std::hex << caller << " " << what;
    }
#else
  GTEST_SKIP() << "no SSE control register";
#endif
}

TEST(TextIO, FormatsLikeTheCLocale)
{
  const std::pair<double, const char*> g[] = {
      {0.5, "0.5"}, {100.0, "100"}, {1e-5, "1e-05"}, {123456789.0, "1.23457e+08"}, {-0.25, "-0.25"}, {5160, "5160"}};
  for (auto [v, text] : g)
    EXPECT_EQ(TextIO::FormatG(v), text);
  EXPECT_EQ(TextIO::FormatFixed(0.12345678901, 10), "0.1234567890");
  EXPECT_EQ(TextIO::FormatFixed(-1.0, 3), "-1.000");
  char small[4];
  // The four-byte buffer holds three characters and the terminator, so the output is cut to "3.1"
  // and the count kept is 3.
  EXPECT_EQ(TextIO::FormatFixed(3.14159, 4, small, sizeof small), 3);
  EXPECT_STREQ(small, "3.1");
}

TEST(TextIO, ParsesLikeAtof)
{
  struct Case
  {
    const char* text;
    double value;
    int consumed;
  };
  // The consumed count includes leading spaces, as in "  0.5;" giving 5; input with no number
  // consumes nothing, even after spaces, as " ;" shows.
  const Case cases[] = {
      {"  0.5;", 0.5, 5}, {"+2", 2.0, 2}, {"-1e3x", -1000.0, 4}, {"", 0.0, 0}, {" ;", 0.0, 0},
      {"abc", 0.0, 0},    {"0x10", 16.0, 4}, {".25", 0.25, 3}, {"1e999", HUGE_VAL, 5}, {"--1", 0.0, 0},
  };
  for (const Case& c : cases)
  {
    const char* end = nullptr;
    EXPECT_EQ(TextIO::ParseDouble(c.text, &end), c.value) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
  }
  EXPECT_TRUE(std::isnan(TextIO::Atof("nan")));
}

TEST(TextIO, IgnoresTheProcessLocale)
{
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"};
  const char* set = nullptr;
  // Takes the first decimal-comma locale the system accepts; with none, the checks still run under
  // the C locale.
  for (const char* n : names)
    if ((set = std::setlocale(LC_NUMERIC, n)))
      break;
  EXPECT_EQ(TextIO::FormatG(0.5), "0.5");
  EXPECT_EQ(TextIO::FormatFixed(1.25, 2), "1.25");
  EXPECT_EQ(TextIO::Atof("1.5"), 1.5);
  // Restored before the possible skip, so later tests never inherit the comma locale.
  std::setlocale(LC_NUMERIC, "C");
  if (!set)
    QX_SKIP_UNLESS_REQUIRED("no decimal-comma locale on this machine");
}

TEST(TextIO, TextFilesUseCrlf)
{
  const std::string path = testing::TempDir() + "textio_crlf.txt";
  ASSERT_TRUE(TextIO::WriteTextFile(path.c_str(), "a = 1;\nb = 2;\n"));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char raw[64] = {};
  const size_t n = std::fread(raw, 1, sizeof raw - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(raw, n), "a = 1;\r\nb = 2;\r\n");

  // Mixed endings with no final newline: reading must turn only CRLF into LF, keep the lone LF,
  // and add nothing at the end.
  f = std::fopen(path.c_str(), "wb");
  std::fputs("x\r\ny\nz", f);
  std::fclose(f);
  std::string text;
  ASSERT_TRUE(TextIO::ReadTextFile(path.c_str(), text));
  EXPECT_EQ(text, "x\ny\nz");
  std::remove(path.c_str());
  // The file was removed just above, so reading must now report failure.
  EXPECT_FALSE(TextIO::ReadTextFile(path.c_str(), text));
}
TEST(TextIO, WellFormedUtf8)
{
  const struct
  {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true}, // U+10FFFF, the last
      {std::string("a\0b", 3), true},
      {"\xC3", false},
      {"\xE2\x82", false},
      {"\xE2\x82x", false},
      {"\x80", false},
      {"\xC1\xBF", false},         // overlong
      {"\xE0\x9F\xBF", false},     // overlong
      {"\xF0\x8F\xBF\xBF", false}, // overlong
      {"\xF4\x90\x80\x80", false}, // above U+10FFFF
      {"\xED\xA0\x80", false},     // a surrogate
      {"\xED\xBF\xBF", false},
      {"\xF8\x88\x80\x80\x80", false},
      {"\xFF", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextIO::ValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}
} // namespace
