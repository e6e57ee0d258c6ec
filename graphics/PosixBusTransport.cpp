// The session bus's Unix socket for the portal's file chooser: connected, signed in with
// the EXTERNAL mechanism (the kernel vouches for our user id), then raw message bytes.
#include "graphics/PortalFileChooser.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// Poll timeout for each Receive, so whileWaiting runs at least this often while the bus is silent.
constexpr int kWaitSliceMs = 50;
// The sign-in's answer is one short line.
constexpr size_t kMaxAuthLine = 512;

// Decodes %XX escapes with sscanf; a '%' without two characters after it, or whose next characters
// do not read as hex, fails.
bool Unescape(const std::string& value, std::string& out)
{
  out.clear();
  for (size_t i = 0; i < value.size(); ++i)
  {
    if (value[i] != '%')
    {
      out.push_back(value[i]);
      continue;
    }
    if (i + 2 >= value.size())
      return false;
    unsigned int byte = 0;
    if (std::sscanf(value.substr(i + 1, 2).c_str(), "%2x", &byte) != 1)
      return false;
    out.push_back(static_cast<char>(byte));
    i += 2;
  }
  return true;
}
} // namespace

// Walks the ';'-separated entries in order, and the ','-separated key=value pairs of each unix:
// entry; the first path or abstract value that decodes to a nonempty name wins. Example:
// 'tcp:host=x;unix:path=/run/bus' skips the tcp entry and gives '/run/bus', not abstract.
bool PosixBusTransport::SocketOf(const std::string& address, std::string& name, bool& abstract)
{
  size_t start = 0;
  // The <= lets a final entry after the last ';' be read; start then passes the end and stops the
  // loop.
  while (start <= address.size())
  {
    const size_t end = std::min(address.find(';', start), address.size());
    const std::string entry = address.substr(start, end - start);
    start = end + 1;
    if (entry.compare(0, 5, "unix:") != 0)
      continue;
    size_t key = 5;
    while (key < entry.size())
    {
      const size_t comma = std::min(entry.find(',', key), entry.size());
      const std::string pair = entry.substr(key, comma - key);
      key = comma + 1;
      const size_t equals = pair.find('=');
      // Pairs without '=' are skipped rather than refused.
      if (equals == std::string::npos)
        continue;
      const std::string k = pair.substr(0, equals);
      if ((k == "path" || k == "abstract") && Unescape(pair.substr(equals + 1), name) && !name.empty())
      {
        abstract = k == "abstract";
        return true;
      }
    }
  }
  name.clear();
  return false;
}

bool PosixBusTransport::Open(const std::string& address, const std::function<void()>& whileWaiting)
{
  Close();
  std::string name;
  bool abstract = false;
  sockaddr_un where = {};
  // The name plus its terminator (or the abstract name's leading zero) must fit in sun_path.
  if (!SocketOf(address, name, abstract) || name.size() + 1 >= sizeof where.sun_path)
    return false;
  where.sun_family = AF_UNIX;
  // An abstract name goes after a leading zero byte; a path name is followed by a terminator that
  // is already zero in where.
  std::memcpy(where.sun_path + (abstract ? 1 : 0), name.data(), name.size());
  // The length counts the abstract name's leading zero but no terminator, and counts the path's
  // terminator; for example, path '/run/bus' gives the offset plus 9.
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + name.size() + (abstract ? 0 : 1));
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0)
    return false;
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&where), length) != 0)
  {
    Close();
    return false;
  }
  // The user id in decimal, each character as two hex digits.
  char uid[32];
  std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
  std::string hex;
  for (const char* p = uid; *p; ++p)
  {
    char pair[3];
    // Example: uid 1000 is sent as '31303030'.
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(*p)));
    hex += pair;
  }
  // The handshake begins with one zero byte, then the AUTH line; the server answers with a line
  // starting 'OK '.
  if (!Send(std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n"))
  {
    Close();
    return false;
  }
  std::string line;
  // Reads until the first line ends; the size check bounds how much is read while no line end has
  // come.
  while (line.find("\r\n") == std::string::npos)
  {
    if (line.size() > kMaxAuthLine || !Receive(line, whileWaiting))
    {
      Close();
      return false;
    }
  }
  // Exactly one line is accepted: any byte after the first CRLF fails, and BEGIN then switches the
  // socket to messages.
  if (line.compare(0, 3, "OK ") != 0 || line.size() != line.find("\r\n") + 2 || !Send("BEGIN\r\n"))
  {
    Close();
    return false;
  }
  return true;
}

bool PosixBusTransport::Send(const std::string& bytes)
{
  size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size())
  {
    // MSG_NOSIGNAL turns a write to a closed socket into an error instead of a SIGPIPE.
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    sent += static_cast<size_t>(n);
  }
  // False when the descriptor was not open.
  return fd_ >= 0;
}

bool PosixBusTransport::Receive(std::string& into, const std::function<void()>& whileWaiting)
{
  if (fd_ < 0)
    return false;
  pollfd wait = {fd_, POLLIN, 0};
  // Waits at most one slice; a timeout or interrupt runs the hook and counts as success with
  // nothing appended.
  const int ready = poll(&wait, 1, kWaitSliceMs);
  if (ready < 0 && errno != EINTR)
    return false;
  if (ready <= 0)
  {
    if (whileWaiting)
      whileWaiting();
    return true;
  }
  char chunk[4096];
  const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
  if (n < 0 && errno == EINTR)
    return true;
  // recv returning 0 means the peer closed, which ends the conversation.
  if (n <= 0)
    return false;
  into.append(chunk, static_cast<size_t>(n));
  return true;
}

void PosixBusTransport::Close()
{
  if (fd_ >= 0)
    close(fd_);
  // Leaves fd_ at -1, so later calls and the destructor do nothing more.
  fd_ = -1;
}
