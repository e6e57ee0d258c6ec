/*
 * Parses a bus address string into endpoints. Endpoints splits it at ';', and FromEntry turns each
 * nonempty entry into a Path or Abstract socket name, or into a Refused endpoint carrying the
 * reason. Values are percent-decoded strictly, so only characters allowed unescaped in an address
 * may appear as they are. SessionBusEndpoints falls back to the runtime directory's bus socket
 * when the variable is empty.
 */
#include "graphics/desktop/BusAddress.h"

#include <algorithm>

namespace bus
{
namespace
{
int HexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Characters that may stand unescaped in an address value; under strict decoding anything else
// must be written as %XX.
bool PlainInAddress(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
         c == '/' || c == '.' || c == '\\' || c == '*';
}

Endpoint Refused(std::string why) { return Endpoint{Endpoint::Kind::Refused, std::move(why)}; }

// Each key may appear once, and at most one socket-naming key is allowed. The transport is checked
// only after all pairs parse, so a malformed pair is reported first, even for a non-unix entry.
Endpoint FromEntry(const std::string& entry, const std::string& runtimeDir)
{
  const size_t colon = entry.find(':');
  if (colon == std::string::npos || colon == 0)
    return Refused("no transport name");
  const std::string transport = entry.substr(0, colon);
  // The keys that name the socket; exactly one must be there.
  const char* const socketKeys[] = {"path", "abstract", "runtime", "dir", "tmpdir"};
  std::vector<std::string> seen;
  std::string key, value;
  size_t at = colon + 1;
  while (at < entry.size())
  {
    const size_t comma = std::min(entry.find(',', at), entry.size());
    const std::string pair = entry.substr(at, comma - at);
    at = comma + 1;
    const size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0)
      return Refused("a key without a value");
    const std::string k = pair.substr(0, equals);
    std::string v;
    if (std::find(seen.begin(), seen.end(), k) != seen.end())
      return Refused("the key " + k + " given twice");
    seen.push_back(k);
    if (!PercentDecode(pair.substr(equals + 1), true, v))
      return Refused("the value of " + k + " is not escaped as an address must be");
    // Keys that name no socket are decoded and checked, then ignored.
    if (std::find(std::begin(socketKeys), std::end(socketKeys), k) == std::end(socketKeys))
      continue;
    if (!key.empty())
      return Refused("both " + key + " and " + k + " given");
    key = k;
    value = v;
  }
  if (transport != "unix")
    return Refused("the transport " + transport + " is not a Unix socket");
  if (key.empty())
    return Refused("no socket named");
  if (key == "dir" || key == "tmpdir")
    return Refused(key + "= only tells a server where to make its socket");
  if (key == "runtime")
  {
    if (value != "yes")
      return Refused("runtime= takes only yes");
    // Trailing slashes are trimmed but a lone '/' is kept; for example, '/run/user/1000/' gives
    // '/run/user/1000/bus', and '/' gives '//bus'.
    std::string dir = runtimeDir;
    while (dir.size() > 1 && dir.back() == '/')
      dir.pop_back();
    if (dir.empty() || dir[0] != '/')
      return Refused("XDG_RUNTIME_DIR is not set to a folder");
    value = dir + "/bus";
  }
  if (value.empty())
    return Refused(key + "= is empty");
  // An abstract name may hold zero bytes; a path cannot.
  if (key != "abstract" && value.find('\0') != std::string::npos)
    return Refused("a zero byte in the socket's path");
  return Endpoint{key == "abstract" ? Endpoint::Kind::Abstract : Endpoint::Kind::Path, value};
}
} // namespace

bool PercentDecode(const std::string& text, bool strict, std::string& out)
{
  out.clear();
  for (size_t i = 0; i < text.size(); ++i)
  {
    if (text[i] != '%')
    {
      if (strict && !PlainInAddress(text[i]))
      {
        out.clear();
        return false;
      }
      out.push_back(text[i]);
      continue;
    }
    // Two hex digits must follow '%', else out is cleared and false returned; for example, '%2F'
    // gives '/'.
    const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low < 0)
    {
      out.clear();
      return false;
    }
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

std::vector<Endpoint> Endpoints(const std::string& addresses, const std::string& runtimeDir)
{
  std::vector<Endpoint> out;
  size_t start = 0;
  while (start < addresses.size())
  {
    const size_t end = std::min(addresses.find(';', start), addresses.size());
    // Empty entries, as from ';;' or a trailing ';', are skipped, so 'unix:path=/x;' gives one
    // endpoint.
    if (end > start)
      out.push_back(FromEntry(addresses.substr(start, end - start), runtimeDir));
    start = end + 1;
  }
  return out;
}

std::vector<Endpoint> SessionBusEndpoints(const std::string& variable, const std::string& runtimeDir)
{
  // An empty variable means 'unix:runtime=yes', which resolves to runtimeDir's bus socket.
  return Endpoints(variable.empty() ? "unix:runtime=yes" : variable, runtimeDir);
}
} // namespace bus
