// The user's folders by the XDG rules, from a made-up environment and user-dirs.dirs.
#include "core/UserFolders.h"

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

// A configuration folder of the test's own, holding the given user-dirs.dirs text.
class UserDirs
{
public:
  explicit UserDirs(const std::string& text)
  {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / (std::string("qx_user_dirs_") + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (!text.empty())
      TextIO::WriteFileBytes((dir_ / "user-dirs.dirs").string().c_str(), text);
  }
  ~UserDirs() { std::filesystem::remove_all(dir_); }
  std::string Path() const { return dir_.string(); }

private:
  std::filesystem::path dir_;
};

TEST(UserFolders, BaseDirectoriesFollowTheVariablesOrTheirDefaults)
{
  struct Case
  {
    Environment env;
    UserFolder folder;
    const char* expected;
  };
  const Case cases[] = {
      {{{"HOME", "/home/ann"}}, UserFolder::kData, "/home/ann/.local/share"},
      {{{"HOME", "/home/ann"}}, UserFolder::kConfig, "/home/ann/.config"},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data/ann"}}, UserFolder::kData, "/data/ann"},
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}, UserFolder::kConfig, "/cfg"},
      // A relative value is not a base directory: the default stands.
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "data"}}, UserFolder::kData, "/home/ann/.local/share"},
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", ""}}, UserFolder::kConfig, "/home/ann/.config"},
      {{}, UserFolder::kSharedData, "/usr/local/share"},
      {{{"XDG_DATA_DIRS", "relative:/opt/share:/usr/share"}}, UserFolder::kSharedData, "/opt/share"},
      {{{"XDG_DATA_DIRS", ""}}, UserFolder::kSharedData, "/usr/local/share"},
      // Without a home folder nothing under it is known.
      {{}, UserFolder::kData, ""},
      {{{"HOME", "home/ann"}}, UserFolder::kConfig, ""},
      {{{"XDG_DATA_HOME", "/data/ann"}}, UserFolder::kData, "/data/ann"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UserFolderPath(c.folder, Lookup(c.env)), c.expected) << int(c.folder) << " " << c.env.size();
}

TEST(UserFolders, DesktopAndDocumentsComeFromUserDirsThenTheEnvironmentThenHome)
{
  UserDirs config("# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                  "XDG_DOCUMENTS_DIR=\"/srv/docs/Dokumente \\\"neu\\\"\"\r\n"
                  "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  Environment env{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", config.Path()}};
  EXPECT_EQ(UserFolderPath(UserFolder::kDesktop, Lookup(env)), "/home/ann/Schreibtisch");
  EXPECT_EQ(UserFolderPath(UserFolder::kDocuments, Lookup(env)), "/srv/docs/Dokumente \"neu\"");

  // The file wins over the environment, as when xdg-user-dir reads it.
  env["XDG_DESKTOP_DIR"] = "/elsewhere";
  EXPECT_EQ(UserFolderPath(UserFolder::kDesktop, Lookup(env)), "/home/ann/Schreibtisch");

  // Without the file: the variable, then the home folder itself.
  UserDirs empty("");
  env["XDG_CONFIG_HOME"] = empty.Path();
  EXPECT_EQ(UserFolderPath(UserFolder::kDesktop, Lookup(env)), "/elsewhere");
  EXPECT_EQ(UserFolderPath(UserFolder::kDocuments, Lookup(env)), "/home/ann");
  env["XDG_DOCUMENTS_DIR"] = "Documents"; // relative: not a folder
  EXPECT_EQ(UserFolderPath(UserFolder::kDocuments, Lookup(env)), "/home/ann");
}

TEST(UserFolders, UserDirsLinesOfNeitherFormAreIgnored)
{
  UserDirs config("XDG_DOCUMENTS_DIR=\"Documents\"\n"   // neither $HOME/ nor absolute
                  "XDG_DOCUMENTS_DIR=$HOME/Unquoted\n"  // not quoted
                  "XDG_DESKTOP_DIR=\"$HOMEWORK/Desk\"\n" // not $HOME
                  "XDG_DESKTOP_DIRX=\"/wrong/key\"\n"
                  "  XDG_DESKTOP_DIR=\"$HOME\"\n");
  const Environment env{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", config.Path()}};
  EXPECT_EQ(UserFolderPath(UserFolder::kDocuments, Lookup(env)), "/home/ann");
  EXPECT_EQ(UserFolderPath(UserFolder::kDesktop, Lookup(env)), "/home/ann");
}

} // namespace
