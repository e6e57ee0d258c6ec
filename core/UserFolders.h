// The user's folders where a Linux desktop keeps them: the XDG base directories for data
// and configuration, and the XDG user directories (desktop, documents) as xdg-user-dir
// finds them. Outside Windows the window layer answers its folder questions with these:
// the folder a file dialog starts in, and the application-data folders.
#pragma once

#include <functional>
#include <string>

enum class UserFolder
{
  kDesktop,    // XDG_DESKTOP_DIR (the Windows desktop)
  kDocuments,  // XDG_DOCUMENTS_DIR (the Windows documents folder)
  kData,       // XDG_DATA_HOME, ~/.local/share (the Windows local application data)
  kConfig,     // XDG_CONFIG_HOME, ~/.config
  kSharedData, // the first folder of XDG_DATA_DIRS, /usr/local/share (the Windows common application data)
};

// An environment variable's value by name; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The folder for the user whose environment env gives. The desktop and documents folders
// come from $XDG_CONFIG_HOME/user-dirs.dirs, then from the environment variable of the
// same name, then are the home folder itself, as xdg-user-dir answers. A value that is
// not an absolute path counts as unset. Empty when even the home folder is unknown.
std::string UserFolderPath(UserFolder folder, const EnvironmentLookup& env);

// The same for the running process's own environment.
std::string UserFolderPath(UserFolder folder);
