// A user settings folder of a test's own (UserSettings.h): the environment names it for as
// long as the object lives, so that what a test chooses never reaches the user's own
// settings or another test, and it is removed afterwards.
#pragma once

#include "core/TextIO.h"
#include "core/UserSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace qxtest
{
class SettingsFolder
{
public:
  SettingsFolder()
  {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              (std::string("qx_settings_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(folder_);
    if (const char* before = std::getenv(kVariable))
      before_ = before;
    Set(folder_.string().c_str());
  }
  ~SettingsFolder()
  {
    Set(before_ ? before_->c_str() : nullptr);
    std::filesystem::remove_all(folder_);
  }
  SettingsFolder(const SettingsFolder&) = delete;
  SettingsFolder& operator=(const SettingsFolder&) = delete;

  // The plug-in's settings file in the folder.
  std::string File() const { return UserSettingsPath(kProduct); }
  // The file holding text (its folder made).
  void Write(const std::string& text) const
  {
    std::filesystem::create_directories(std::filesystem::path(File()).parent_path());
    TextIO::WriteFileBytes(File().c_str(), text);
  }
  // The file's text, empty when there is none.
  std::string Read() const
  {
    std::string text;
    TextIO::ReadTextFile(File().c_str(), text);
    return text;
  }

  static constexpr const char* kProduct = "Quarnix";

private:
#if defined(_WIN32)
  static constexpr const char* kVariable = "APPDATA";
  static void Set(const char* value) { _putenv_s(kVariable, value ? value : ""); }
#else
  static constexpr const char* kVariable = "XDG_CONFIG_HOME";
  static void Set(const char* value)
  {
    if (value)
      setenv(kVariable, value, 1);
    else
      unsetenv(kVariable);
  }
#endif
  std::filesystem::path folder_;
  std::optional<std::string> before_;
};
} // namespace qxtest
