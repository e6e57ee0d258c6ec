/*
 * Formats and parses doubles with std::to_chars and std::from_chars, which ignore the C locale,
 * and moves whole files with CRLF line ends. Each formatter renders into a local buffer that
 * Finish copies, cut short and terminated, into the caller's. ParseDouble strips blanks and one
 * sign itself and maps from_chars errors onto strtod's results. Writing passes text through
 * WithCrlf to WriteFileBytes, and reading goes through ReadTextStream, which undoes the pairs.
 */
#include "core/TextIO.h"

#include "core/FileOpen.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <vector>

namespace TextIO
{
namespace
{
// Copies min(length, outSize - 1) bytes; length 10 into outSize 4 writes 3 and returns 3. With
// outSize 0 nothing is written and the full length is returned.
int Finish(char* out, size_t outSize, const char* text, size_t length)
{
  if (outSize == 0)
    return static_cast<int>(length);
  const size_t n = length < outSize - 1 ? length : outSize - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
  return static_cast<int>(n);
}

// to_chars writes "inf"/"nan" like printf; printf writes "-nan" for a negative NaN, and so do we.
size_t ToChars(char* buf, size_t cap, double value, std::chars_format format, int precision)
{
  auto result = std::to_chars(buf, buf + cap, value, format, precision);
  // When the buffer is too small, the caller gets empty text.
  if (result.ec != std::errc())
    return 0;
  return static_cast<size_t>(result.ptr - buf);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
} // namespace

int FormatG(double value, char* out, size_t outSize)
{
  char buf[64];
  const size_t n = ToChars(buf, sizeof buf, value, std::chars_format::general, 6);
  return Finish(out, outSize, buf, n);
}

std::string FormatG(double value)
{
  char buf[64];
  const int n = FormatG(value, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n));
}

int FormatFixed(double value, int decimals, char* out, size_t outSize)
{
  // The clamp keeps the longest text within buf: a sign, 309 digits, the point and 30 decimals
  // make 341 characters.
  if (decimals < 0)
    decimals = 0;
  if (decimals > 30)
    decimals = 30;
  // Large fixed numbers can need 309 digits before the point.
  char buf[400];
  const size_t n = ToChars(buf, sizeof buf, value, std::chars_format::fixed, decimals);
  return Finish(out, outSize, buf, n);
}

std::string FormatFixed(double value, int decimals)
{
  char buf[400];
  const int n = FormatFixed(value, decimals, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n));
}

double ParseDouble(const char* text, const char** end)
{
  // Set first, so every early return leaves *end at text.
  if (end)
    *end = text;
  if (!text)
    return 0.0;
  const char* p = text;
  while (IsSpace(*p))
    ++p;
  bool negative = false;
  // The sign is applied at the end because from_chars takes no '+'; this is also how "-inf" and
  // "-0" come out negative.
  if (*p == '+' || *p == '-')
  {
    negative = *p == '-';
    ++p;
  }
  const char* last = p + std::strlen(p);
  double value = 0.0;
  std::from_chars_result result{};
  // from_chars reads hexadecimal digits without the "0x" prefix, so the prefix is skipped.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
  {
    result = std::from_chars(p + 2, last, value, std::chars_format::hex);
    if (result.ec == std::errc::invalid_argument)
    {
      // "0x" with no hexadecimal digits reads as the number 0.
      value = 0.0;
      result.ptr = p + 1;
      result.ec = std::errc();
    }
  }
  else
  {
    // Without this check, "--5" would be read as -5 and then negated to 5.
    if (*p == '+' || *p == '-')
      return 0.0; // a second sign is not a number
    result = std::from_chars(p, last, value, std::chars_format::general);
  }
  if (result.ec == std::errc::invalid_argument)
    return 0.0;
  if (result.ec == std::errc::result_out_of_range)
  {
    // strtod gives HUGE_VAL on overflow and 0 (or the denormal) on underflow.
    double probe = 0.0;
    std::from_chars(p, result.ptr, probe, std::chars_format::general);
    bool tiny = false;
    // The exponent's sign separates underflow from overflow: "1e-400" gives 0 and "1e400" gives
    // HUGE_VAL.
    for (const char* q = p; q < result.ptr; ++q)
    {
      if (*q == 'e' || *q == 'E')
      {
        tiny = q[1] == '-';
        break;
      }
    }
    value = tiny ? 0.0 : HUGE_VAL;
  }
  if (end)
    *end = result.ptr;
  return negative ? -value : value;
}

bool ValidUtf8(const std::string& text)
{
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end)
  {
    const unsigned char c = *p;
    size_t n = 0;
    uint32_t code = 0, least = 0;
    if (c < 0x80)
    {
      ++p;
      continue;
    }
    // n counts the continuation bytes, and least is the smallest code point that needs them. An
    // overlong C0 80 decodes to 0 and fails below.
    if ((c & 0xE0) == 0xC0)
      n = 1, code = c & 0x1F, least = 0x80;
    else if ((c & 0xF0) == 0xE0)
      n = 2, code = c & 0x0F, least = 0x800;
    else if ((c & 0xF8) == 0xF0)
      n = 3, code = c & 0x07, least = 0x10000;
    else
      return false;
    // The lead byte and its n followers must all lie before end.
    if (static_cast<size_t>(end - p) <= n)
      return false;
    for (size_t i = 1; i <= n; ++i)
    {
      if ((p[i] & 0xC0) != 0x80)
        return false;
      code = code << 6 | (p[i] & 0x3F);
    }
    // ED A0 80 decodes to the surrogate 0xD800, and F4 90 80 80 decodes to 0x110000.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    p += n + 1;
  }
  return true;
}

std::string WithCrlf(const std::string& text)
{
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 16);
  for (char c : text)
  {
    // Text that already holds "\r\n" comes out with "\r\r\n".
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

bool WriteFileBytes(const char* utf8Path, const std::string& bytes)
{
  FILE* f = OpenUtf8File(utf8Path, "wb");
  if (!f)
    return false;
  // Empty bytes skip fwrite and still succeed with an empty file. fclose is checked because
  // buffered bytes are written there.
  const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
  const bool closed = std::fclose(f) == 0;
  return written == bytes.size() && closed;
}

bool WriteTextFile(const char* utf8Path, const std::string& text)
{
  return WriteFileBytes(utf8Path, WithCrlf(text));
}

bool ReadTextFile(const char* utf8Path, std::string& text, size_t maxBytes)
{
  FILE* f = OpenUtf8File(utf8Path, "rb");
  if (!f)
    return false;
  const bool ok = ReadTextStream(f, text, maxBytes);
  std::fclose(f);
  return ok;
}

bool ReadTextStream(FILE* file, std::string& text, size_t maxBytes)
{
  if (!file)
    return false;
  std::string raw;
  char buf[65536];
  for (;;)
  {
    const size_t n = std::fread(buf, 1, sizeof buf, file);
    if (n == 0)
      break;
    // The limit is checked before appending, so at most maxBytes are held and text stays
    // untouched.
    if (raw.size() + n > maxBytes)
      return false;
    raw.append(buf, n);
  }
  if (std::ferror(file))
    return false;
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i)
  {
    // Only a carriage return directly before a line feed is dropped: "a\r\r\nb" becomes "a\r\nb".
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
      continue;
    out += raw[i];
  }
  text.swap(out);
  return true;
}
} // namespace TextIO

void CopyText(char* destination, size_t size, const char* source)
{
  // A null source copies as empty; size 4 with "hello" gives "hel".
  if (!destination || size == 0)
    return;
  if (!source)
    source = "";
  size_t n = 0;
  while (n + 1 < size && source[n])
    ++n;
  std::memcpy(destination, source, n);
  destination[n] = 0;
}
