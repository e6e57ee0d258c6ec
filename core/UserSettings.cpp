#include "core/UserSettings.h"

#include "core/TextIO.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <shlobj.h>
#endif

namespace
{
// A settings file is a few lines: anything larger is not one of ours.
constexpr size_t kMaxSettingsBytes = 64u << 10;

#if defined(_WIN32)
constexpr char kSeparator = '\\';

// A drive or network path.
bool WindowsAbsolute(const char* path)
{
  return path && ((((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' &&
                   (path[2] == '\\' || path[2] == '/')) ||
                  (path[0] == '\\' && path[1] == '\\'));
}

// The roaming application data: the environment's APPDATA, which every session sets and
// which may point elsewhere (tests point it at a folder of their own), else the shell's.
std::string SettingsFolder(const EnvironmentLookup& env)
{
  const char* value = env("APPDATA");
  if (WindowsAbsolute(value))
    return value;
  wchar_t wide[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, wide)))
    return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1)
    return std::string();
  std::string folder(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, folder.data(), n, nullptr, nullptr);
  folder.resize(size_t(n - 1));
  return folder;
}
#else
constexpr char kSeparator = '/';

std::string SettingsFolder(const EnvironmentLookup& env)
{
  return UserFolderPath(UserFolder::kConfig, env);
}
#endif

std::filesystem::path Utf8Path(const std::string& path)
{
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The line's value when it sets key, else false.
bool ValueOfLine(const std::string& line, const std::string& key, std::string& value)
{
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
    return false;
  size_t at = line.find_first_not_of(" \t", start + key.size());
  if (at == std::string::npos || line[at] != '=')
    return false;
  at = line.find_first_not_of(" \t", at + 1);
  const size_t end = line.find_last_not_of(" \t\r");
  value = at == std::string::npos || end < at ? std::string() : line.substr(at, end - at + 1);
  return true;
}
} // namespace

std::string UserSettingsPath(const char* product, const EnvironmentLookup& env)
{
  const std::string folder = SettingsFolder(env);
  if (folder.empty() || !product || !*product)
    return std::string();
  return folder + kSeparator + product + kSeparator + "settings.ini";
}

std::string UserSettingsPath(const char* product)
{
  return UserSettingsPath(product, [](const char* name) -> const char* { return std::getenv(name); });
}

bool ReadUserSetting(const std::string& path, const char* key, std::string& value)
{
  std::string text;
  if (path.empty() || !key || !*key || !TextIO::ReadTextFile(path.c_str(), text, kMaxSettingsBytes))
    return false;
  bool found = false;
  std::stringstream lines(text);
  for (std::string line, v; std::getline(lines, line);)
    if (ValueOfLine(line, key, v))
    {
      value = v;
      found = true;
    }
  return found;
}

bool WriteUserSetting(const std::string& path, const char* key, const std::string& value)
{
  if (path.empty() || !key || !*key)
    return false;
  // The other lines stay as they were; a file that cannot be read is written anew.
  std::string text;
  TextIO::ReadTextFile(path.c_str(), text, kMaxSettingsBytes);
  std::string out;
  bool written = false;
  std::stringstream lines(text);
  for (std::string line, v; std::getline(lines, line);)
  {
    if (ValueOfLine(line, key, v))
    {
      if (written)
        continue;
      line = std::string(key) + "=" + value;
      written = true;
    }
    out += line + "\n";
  }
  if (!written)
    out += std::string(key) + "=" + value + "\n";
  std::error_code error;
  std::filesystem::create_directories(Utf8Path(path).parent_path(), error);
  return TextIO::WriteFileBytes(path.c_str(), out);
}
