#include "core/FileOpen.h"

#if defined(_WIN32)
#include <windows.h>

#include <string>

namespace
{
// Empty when the text is not valid UTF-8.
std::wstring Widen(const char* s)
{
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s, -1, nullptr, 0);
  std::wstring w;
  if (n > 1)
  {
    w.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s, -1, w.data(), n);
    w.resize(static_cast<size_t>(n - 1));
  }
  return w;
}
} // namespace
#endif

FILE* OpenUtf8File(const char* utf8Path, const char* mode)
{
  if (!utf8Path || !mode || !*utf8Path)
    return nullptr;
#if defined(_WIN32)
  const std::wstring path = Widen(utf8Path);
  const std::wstring wideMode = Widen(mode);
  if (!path.empty() && !wideMode.empty())
    return _wfopen(path.c_str(), wideMode.c_str());
  // Not UTF-8: a name in the ANSI code page still opens as it did before.
#endif
  return std::fopen(utf8Path, mode);
}
