#include "core/UserFolders.h"

#include "core/TextIO.h"

#include <cstdlib>
#include <sstream>

namespace
{
bool Absolute(const char* path)
{
  return path && path[0] == '/';
}

// The base directory: the variable when it holds an absolute path, else home + fallback.
std::string BaseDirectory(const EnvironmentLookup& env, const char* variable, const std::string& home,
                          const char* fallback)
{
  const char* value = env(variable);
  if (Absolute(value))
    return value;
  return home.empty() ? std::string() : home + fallback;
}

// The first absolute folder of a colon-separated list, or the fallback.
std::string FirstOfList(const char* list, const char* fallback)
{
  if (list)
  {
    std::stringstream folders(list);
    for (std::string folder; std::getline(folders, folder, ':');)
      if (Absolute(folder.c_str()))
        return folder;
  }
  return fallback;
}

// A value of user-dirs.dirs: "$HOME/relative" or "/absolute", in double quotes, with
// shell escapes. Empty when the value has neither form.
std::string UserDirsValue(const std::string& quoted, const std::string& home)
{
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
    return std::string();
  std::string raw;
  for (size_t i = 1; i + 1 < quoted.size(); ++i)
  {
    if (quoted[i] == '\\' && i + 2 < quoted.size())
      ++i;
    raw.push_back(quoted[i]);
  }
  if (raw.rfind("$HOME", 0) == 0 && (raw.size() == 5 || raw[5] == '/'))
    return home.empty() ? std::string() : home + raw.substr(5);
  return !raw.empty() && raw.front() == '/' ? raw : std::string();
}

// The folder user-dirs.dirs names for the variable; empty when it names none.
std::string FromUserDirs(const std::string& configHome, const char* variable, const std::string& home)
{
  std::string text;
  if (configHome.empty() || !TextIO::ReadTextFile((configHome + "/user-dirs.dirs").c_str(), text, 1u << 16))
    return std::string();
  const std::string key = std::string(variable) + "=";
  std::string found;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);)
  {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
      continue;
    std::string value = line.substr(start + key.size());
    value.erase(value.find_last_not_of(" \t\r") + 1);
    // As the file is read by the shell: a later line wins.
    const std::string folder = UserDirsValue(value, home);
    if (!folder.empty())
      found = folder;
  }
  return found;
}

std::string UserDirectory(const EnvironmentLookup& env, const char* variable, const std::string& home)
{
  const std::string configHome = BaseDirectory(env, "XDG_CONFIG_HOME", home, "/.config");
  std::string folder = FromUserDirs(configHome, variable, home);
  if (folder.empty() && Absolute(env(variable)))
    folder = env(variable);
  return folder.empty() ? home : folder;
}
} // namespace

std::string UserFolderPath(UserFolder folder, const EnvironmentLookup& env)
{
  const char* homeValue = env("HOME");
  const std::string home = Absolute(homeValue) ? homeValue : "";
  switch (folder)
  {
  case UserFolder::kDesktop:
    return UserDirectory(env, "XDG_DESKTOP_DIR", home);
  case UserFolder::kDocuments:
    return UserDirectory(env, "XDG_DOCUMENTS_DIR", home);
  case UserFolder::kData:
    return BaseDirectory(env, "XDG_DATA_HOME", home, "/.local/share");
  case UserFolder::kConfig:
    return BaseDirectory(env, "XDG_CONFIG_HOME", home, "/.config");
  case UserFolder::kSharedData:
    return FirstOfList(env("XDG_DATA_DIRS"), "/usr/local/share");
  }
  return std::string();
}

std::string UserFolderPath(UserFolder folder)
{
  return UserFolderPath(folder, [](const char* name) -> const char* { return std::getenv(name); });
}
