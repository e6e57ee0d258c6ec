// What every desktop file chooser is given and what it may give back, shared by the
// portal's chooser and the chooser programs: the extensions a filter can name, and the
// test of a chosen path.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The longest chosen path taken (a path longer than this cannot be opened anyway).
constexpr size_t kMaxChosenPathBytes = 4096;

// Whether a chooser's answer can be used as a file path: one absolute path of well-formed
// UTF-8 (the file helpers take UTF-8), no line breaks or zero bytes, not a folder, not
// longer than a path can be.
bool UsableChosenPath(const std::string& path);

// The blank-separated extensions that can stand in a filter: letters, digits, '_', '+' and
// '-' only.
std::vector<std::string> FilterExtensions(const char* extensions);
