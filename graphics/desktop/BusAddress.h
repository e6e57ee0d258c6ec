// Where the session bus listens: the address list a session publishes in
// DBUS_SESSION_BUS_ADDRESS, read as a client reads it, and the runtime folder's socket
// when the session publishes none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bus
{
// One entry of an address list as a client can use it: a Unix socket by path or by
// abstract name, or a refusal that says why the entry cannot be connected to.
struct Endpoint
{
  enum class Kind : int32_t { Path, Abstract, Refused };
  Kind kind = Kind::Refused;
  std::string name; // the socket's path or abstract name; for a refusal, the reason
};

// One endpoint for every entry of the ';'-separated list, in order (empty entries are
// left out). An entry is "transport:key=value,..." with each value's bytes outside
// [-0-9A-Za-z_/.\*] %-escaped; a unix: entry names its socket by exactly one of path=,
// abstract=, runtime=yes ($XDG_RUNTIME_DIR/bus; runtimeDir is that folder), dir= or
// tmpdir= (both only tell a server where to make its socket: refused), and other keys
// (guid=) are ignored. Any other transport, or an entry that breaks these rules, is refused.
std::vector<Endpoint> Endpoints(const std::string& addresses, const std::string& runtimeDir);

// The session bus's endpoints: those of the DBUS_SESSION_BUS_ADDRESS value, or, when it is
// unset (empty), the runtime folder's socket.
std::vector<Endpoint> SessionBusEndpoints(const std::string& variable, const std::string& runtimeDir);

// Decodes %XX escapes (either case of hex digits). When strict, only the bytes an address
// may hold plain may appear unescaped. False, out empty, for a broken escape or a byte
// that should have been escaped.
bool PercentDecode(const std::string& text, bool strict, std::string& out);
} // namespace bus
