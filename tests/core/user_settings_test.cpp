// The user's settings file: where it lies for a made-up environment, and a value written
// among other lines and read back.
#include "core/UserSettings.h"

#include "core/TextIO.h"

#include "EnvironmentLookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace
{
using qxtest::Environment;
using qxtest::Lookup;

// The path is the settings folder, then the product folder, then settings.ini: APPDATA on Windows,
// otherwise an absolute XDG_CONFIG_HOME or else HOME/.config; a relative XDG_CONFIG_HOME is passed
// over, and no home or an empty product gives an empty path.
TEST(UserSettings, TheFileLiesInTheUsersSettingsFolder)
{
  const struct
  {
    Environment env;
    const char* product;
    std::string expected;
  } cases[] = {
#if defined(_WIN32)
      {{{"APPDATA", "C:\\Users\\ann\\AppData\\Roaming"}}, "Quarnix",
       "C:\\Users\\ann\\AppData\\Roaming\\Quarnix\\settings.ini"},
      {{{"APPDATA", "\\\\server\\ann"}}, "Quarnix", "\\\\server\\ann\\Quarnix\\settings.ini"},
      {{{"APPDATA", "C:\\Data"}}, "", ""},
#else
      {{{"HOME", "/home/ann"}}, "Quarnix", "/home/ann/.config/Quarnix/settings.ini"},
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}, "Quarnix", "/cfg/Quarnix/settings.ini"},
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "cfg"}}, "Quarnix", "/home/ann/.config/Quarnix/settings.ini"},
      {{}, "Quarnix", ""},
      {{{"HOME", "/home/ann"}}, "", ""},
#endif
  };
  for (const auto& c : cases)
    EXPECT_EQ(UserSettingsPath(c.product, Lookup(c.env)), c.expected) << c.expected;
}

TEST(UserSettings, AValueIsWrittenAmongTheOtherLines)
{
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / (std::string("qx_") + info->name());
  std::filesystem::remove_all(folder);
  // The folder was just removed, so the first write has to create the missing folders above the
  // file before it can be read back.
  const std::string path = (folder / "deeper" / "settings.ini").string();

  std::string value;
  EXPECT_FALSE(ReadUserSetting(path, "Size", value));
  ASSERT_TRUE(WriteUserSetting(path, "Size", "150"));
  ASSERT_TRUE(ReadUserSetting(path, "Size", value));
  EXPECT_EQ(value, "150");

  // CRLF endings, a repeated key and spaces around '=' exercise the reader: the last Size line
  // wins and B's value comes back trimmed.
  ASSERT_TRUE(TextIO::WriteFileBytes(path.c_str(), "A=1\r\nSize=100\nB = two words \nSize=120\n"));
  ASSERT_TRUE(ReadUserSetting(path, "Size", value));
  EXPECT_EQ(value, "120"); // the last line counts
  ASSERT_TRUE(ReadUserSetting(path, "B", value));
  EXPECT_EQ(value, "two words");
  // Writing rewrites the first Size line in place, drops the later duplicate and turns CRLF into
  // LF, keeping the other lines as they were.
  ASSERT_TRUE(WriteUserSetting(path, "Size", "200"));
  std::string text;
  ASSERT_TRUE(TextIO::ReadTextFile(path.c_str(), text));
  EXPECT_EQ(text, "A=1\nSize=200\nB = two words \n");
  // Keys match whole, so a prefix finds nothing, and an empty path reads nothing.
  EXPECT_FALSE(ReadUserSetting(path, "Siz", value));
  EXPECT_FALSE(ReadUserSetting("", "Size", value));
  std::filesystem::remove_all(folder);
}
} // namespace
