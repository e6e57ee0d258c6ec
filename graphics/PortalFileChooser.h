// The desktop portal's file chooser (org.freedesktop.portal.FileChooser) over the session
// bus, spoken directly on the bus's socket: the desktop's own chooser, also for hosts in a
// sandbox. The connection is injectable, so that the conversation can be checked against
// a scripted bus; the POSIX one connects to the bus's Unix socket.
#pragma once

#include "graphics/BusWire.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IBusTransport
{
public:
  virtual ~IBusTransport() = default;
  // Connects to the bus at the address (the session bus's address string) and signs in;
  // false when that cannot be done.
  virtual bool Open(const std::string& address, const std::function<void()>& whileWaiting) = 0;
  virtual bool Send(const std::string& bytes) = 0;
  // Waits a little for bytes and appends those that came (calling whileWaiting while
  // none did); false once the connection is closed or broken.
  virtual bool Receive(std::string& into, const std::function<void()>& whileWaiting) = 0;
  virtual void Close() = 0;
};

class PortalFileChooser
{
public:
  enum class Outcome : int32_t
  {
    Unavailable, // no bus, or no portal on it: another chooser may serve
    Chosen,
    Cancelled,
    Failed,      // the portal took the request but gave no usable answer
  };

  explicit PortalFileChooser(IBusTransport& transport) : transport_(transport) {}

  // Asks for a file to open (action other than 1) or to save (1), starting in folder
  // (may be empty) with name proposed for saving; extensions blank-separated. parentWindow
  // is the portal's "x11:<hex id>" of the editor's window, or empty.
  Outcome Ask(const std::string& busAddress, int32_t action, const std::string& folder, const std::string& name,
              const char* extensions, const std::string& parentWindow, const std::function<void()>& whileWaiting,
              std::string& path);

  // ---- The pure parts
  // Where the portal answers a request: /org/freedesktop/portal/desktop/request/SENDER/TOKEN,
  // SENDER the unique name without its ':' and with '_' for every '.'.
  static std::string RequestPath(const std::string& uniqueName, const std::string& token);
  // The call's body (signature "ssa{sv}").
  static std::string CallBody(int32_t action, const std::string& folder, const std::string& name,
                              const char* extensions, const std::string& parentWindow, const std::string& token);
  // A Response signal's code and chosen URIs; false when the body is malformed.
  static bool ReadResponse(const bus::Message& response, uint32_t& code, std::vector<std::string>& uris);
  // The local path of a file:// URI, percent escapes decoded; false for any other URI.
  static bool PathFromUri(const std::string& uri, std::string& path);

private:
  // The next whole message from the bus; false when the connection ended or sent garbage.
  bool Next(bus::Message& message, const std::function<void()>& whileWaiting);
  bool Call(const bus::Message& message);

  IBusTransport& transport_;
  std::string buffer_;
  uint32_t serial_ = 0;
  uint32_t requests_ = 0;
};

#if !defined(_WIN32)
// The session bus's Unix socket, signed in with the EXTERNAL mechanism.
class PosixBusTransport : public IBusTransport
{
public:
  PosixBusTransport() = default;
  ~PosixBusTransport() override { Close(); }
  PosixBusTransport(const PosixBusTransport&) = delete;
  PosixBusTransport& operator=(const PosixBusTransport&) = delete;

  bool Open(const std::string& address, const std::function<void()>& whileWaiting) override;
  bool Send(const std::string& bytes) override;
  bool Receive(std::string& into, const std::function<void()>& whileWaiting) override;
  void Close() override;

  // The socket named by the first unix: entry of an address ("unix:path=..." or
  // "unix:abstract=...", percent escapes decoded); false when there is none.
  static bool SocketOf(const std::string& address, std::string& name, bool& abstract);

private:
  int fd_ = -1;
};
#endif
