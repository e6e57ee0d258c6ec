#include "graphics/desktop/FileChoice.h"

#include "core/TextIO.h"

#include <algorithm>
#include <cctype>

bool UsableChosenPath(const std::string& path)
{
  // Two lines are two answers, and a path that cannot be read back as UTF-8 cannot be
  // opened by the file helpers.
  return !path.empty() && path[0] == '/' && path.back() != '/' && path.size() <= kMaxChosenPathBytes &&
         path.find_first_of(std::string("\n\r\0", 3)) == std::string::npos && TextIO::ValidUtf8(path);
}

std::vector<std::string> FilterExtensions(const char* extensions)
{
  std::vector<std::string> out;
  const std::string all(extensions ? extensions : "");
  size_t i = 0;
  while (i < all.size())
  {
    const size_t end = std::min(all.find(' ', i), all.size());
    const std::string token = all.substr(i, end - i);
    bool usable = !token.empty();
    for (char c : token)
      usable = usable && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '+' || c == '-');
    if (usable)
      out.push_back(token);
    i = end + 1;
  }
  return out;
}
