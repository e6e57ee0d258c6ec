// The session bus's Unix socket for the portal's file chooser: connected, signed in with
// the EXTERNAL mechanism (the kernel vouches for our user id), then raw message bytes. The
// socket never blocks: the sign-in's answer is read as it comes, and messages sent before
// it came wait in a queue.
#include "graphics/desktop/PortalFileChooser.h"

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
// The sign-in's answer is one short line.
constexpr size_t kMaxAuthLine = 512;
// What one Receive reads at most, so that a flood cannot hold the caller.
constexpr size_t kMaxReadPerCall = 1u << 16;
} // namespace

bool PosixBusTransport::Open(const bus::Endpoint& where)
{
  Close();
  const bool abstract = where.kind == bus::Endpoint::Kind::Abstract;
  sockaddr_un address = {};
  if (where.kind == bus::Endpoint::Kind::Refused || where.name.empty() ||
      where.name.size() + 1 > sizeof address.sun_path)
    return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + (abstract ? 1 : 0), where.name.data(), where.name.size());
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) +
                                                  where.name.size() + (abstract ? 0 : 1));
  // Not blocking from the start: a bus whose queue of connections is full refuses at once
  // instead of holding the caller.
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0)
    return false;
  int connected = -1;
  do
    connected = connect(fd_, reinterpret_cast<const sockaddr*>(&address), length);
  while (connected != 0 && errno == EINTR);
  if (connected != 0)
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
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(*p)));
    hex += pair;
  }
  out_ = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
  if (!Flush())
  {
    Close();
    return false;
  }
  return true;
}

bool PosixBusTransport::Flush()
{
  while (fd_ >= 0 && !out_.empty())
  {
    const ssize_t n = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return true; // the rest goes on a later call
    if (n <= 0)
      return false;
    out_.erase(0, static_cast<size_t>(n));
  }
  return fd_ >= 0;
}

bool PosixBusTransport::Send(const std::string& bytes)
{
  if (fd_ < 0)
    return false;
  if (!signedIn_)
  {
    held_ += bytes;
    return true;
  }
  out_ += bytes;
  return Flush();
}

bool PosixBusTransport::TakeSignIn(const char* bytes, size_t n)
{
  answer_.append(bytes, n);
  const size_t end = answer_.find("\r\n");
  if (end == std::string::npos)
    return answer_.size() <= kMaxAuthLine;
  // One line, "OK <the bus's id>", and nothing after it before we begin.
  if (answer_.compare(0, 3, "OK ") != 0 || answer_.size() != end + 2)
    return false;
  signedIn_ = true;
  out_ += "BEGIN\r\n" + held_;
  held_.clear();
  return Flush();
}

bool PosixBusTransport::Receive(std::string& into)
{
  if (fd_ < 0 || !Flush())
    return false;
  char chunk[4096];
  for (size_t taken = 0; taken < kMaxReadPerCall;)
  {
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return true;
    if (n <= 0)
      return false;
    taken += static_cast<size_t>(n);
    if (signedIn_)
      into.append(chunk, static_cast<size_t>(n));
    else if (!TakeSignIn(chunk, static_cast<size_t>(n)))
      return false;
  }
  return true;
}

void PosixBusTransport::Wait(int ms)
{
  if (fd_ < 0)
    return;
  // Also woken when the socket takes bytes it could not take before.
  pollfd wait = {fd_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
  poll(&wait, 1, ms);
}

void PosixBusTransport::Close()
{
  if (fd_ >= 0)
    close(fd_);
  fd_ = -1;
  signedIn_ = false;
  answer_.clear();
  out_.clear();
  held_.clear();
}
