// The user's settings for a product: a few "Key=Value" lines in
// <settings folder>/<product>/settings.ini, where the settings folder is the user's
// configuration folder on Linux ($XDG_CONFIG_HOME, else ~/.config) and the roaming
// application data on Windows (%APPDATA%). Settings only save the user a step: a file that
// is missing, unreadable or garbled holds no value, and nothing that reads one fails for it.
#pragma once

#include "core/UserFolders.h"

#include <string>

// The settings file of the product for the user whose environment env gives; empty when
// the user's folder is unknown.
std::string UserSettingsPath(const char* product, const EnvironmentLookup& env);
// The same for the running process's own environment.
std::string UserSettingsPath(const char* product);

// The value of key in the file at path: what follows "key=" on the last line that starts
// so, without surrounding blanks. False when the file cannot be read or has no such line.
bool ReadUserSetting(const std::string& path, const char* key, std::string& value);
// Sets key to value in the file at path, keeping its other lines; the file and its folders
// are made when missing. False when it could not be written.
bool WriteUserSetting(const std::string& path, const char* key, const std::string& value);
