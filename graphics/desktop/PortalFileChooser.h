// The desktop portal's file chooser (org.freedesktop.portal.FileChooser) over the session
// bus, spoken directly on the bus's socket: the desktop's own chooser, also for hosts in a
// sandbox. The connection is injectable, so that the conversation can be checked against
// a scripted bus; the POSIX one connects to the bus's Unix socket.
//
// A request runs without blocking: Start sends the first call, the caller watches
// Descriptor() for readability (and the clock, WaitMs()) and calls Step until it says the
// request ended. Every call to the bus or the portal gets its answer within the time-out or
// the request ends; only the user's own choosing has no time limit, and it ends when the
// bus connection closes. Ask is the blocking form on top.
#pragma once

#include "graphics/desktop/BusAddress.h"
#include "graphics/desktop/BusWire.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IBusTransport
{
public:
  virtual ~IBusTransport() = default;
  // Connects to the socket and starts signing in, without waiting for the bus's answer:
  // messages sent meanwhile go once the bus has taken the sign-in. False when there is
  // nothing to connect to there.
  virtual bool Open(const bus::Endpoint& where) = 0;
  // The descriptor to watch for readability while a request runs; -1 when there is none.
  virtual int Descriptor() const = 0;
  // Writes the bytes, or keeps what the connection does not take now for later; false
  // once the connection is broken.
  virtual bool Send(const std::string& bytes) = 0;
  // Appends the message bytes that have come, without waiting; false once the connection
  // is closed or broken (or the bus refused the sign-in).
  virtual bool Receive(std::string& into) = 0;
  // Waits until bytes can be read or ms milliseconds have passed.
  virtual void Wait(int ms) = 0;
  virtual void Close() = 0;
};

class PortalFileChooser
{
public:
  enum class Outcome : int32_t
  {
    Unavailable, // no bus, no portal on it, or no answer in time: another chooser may serve
    Chosen,
    Cancelled,
    Failed,      // the portal took the request but gave no usable answer, or the bus went away
    Waiting,     // the request is still running
  };
  // The time-out of every call, as the common bus libraries have it.
  static constexpr int kCallTimeoutMs = 25000;
  // A monotonic clock in milliseconds.
  using Clock = std::function<int64_t()>;

  // callTimeoutMs limits the wait for each call's answer; clock (default: the steady clock)
  // measures it.
  explicit PortalFileChooser(IBusTransport& transport, int callTimeoutMs = kCallTimeoutMs, Clock clock = nullptr);
  ~PortalFileChooser() { Cancel(); }
  PortalFileChooser(const PortalFileChooser&) = delete;
  PortalFileChooser& operator=(const PortalFileChooser&) = delete;

  // Asks for a file to open (action other than 1) or to save (1), starting in folder
  // (may be empty) with name proposed for saving; extensions blank-separated. parentWindow
  // is the portal's "x11:<hex id>" of the editor's window, or empty. The bus is the first
  // of the endpoints that connects. Waits for the answer, calling whileWaiting every
  // little while.
  Outcome Ask(const std::vector<bus::Endpoint>& bus, int32_t action, const std::string& folder,
              const std::string& name, const char* extensions, const std::string& parentWindow,
              const std::function<void()>& whileWaiting, std::string& path);

  // ---- The same without blocking
  // Starts a request as Ask asks, ending one still running first: Waiting, or Unavailable
  // when no endpoint connects.
  Outcome Start(const std::vector<bus::Endpoint>& bus, int32_t action, const std::string& folder,
                const std::string& name, const char* extensions, const std::string& parentWindow);
  // While Waiting: the descriptor to watch for readability (-1 when there is none), and the
  // milliseconds after which Step must run even if nothing came (-1: no time limit).
  int Descriptor() const;
  int WaitMs() const;
  // Waits until Step has something to read or ms have passed.
  void Wait(int ms) { transport_.Wait(ms); }
  // Reads what came and goes on; on Chosen, path holds the file. Once the request ended it
  // says how, again.
  Outcome Step(std::string& path);
  // Ends a running request: the portal is asked to close its chooser, the connection is
  // dropped, and Step says Cancelled.
  void Cancel();
  // Why the last request ended as it did when it was not chosen or cancelled by the user.
  const std::string& Trouble() const { return trouble_; }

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
  enum class Phase : int32_t
  {
    Idle,
    Hello,      // waiting for our unique name
    Owner,      // waiting for the portal's unique name
    Activating, // waiting for the bus to start the portal
    Calling,    // waiting for the portal to take the request
    Choosing,   // waiting for the user's answer
  };
  // Sends a call; when expecting an answer, it is the one pending, from expectedSender.
  bool Call(const bus::Message& message, const std::string& expectedSender);
  Outcome Handle(const bus::Message& message, std::string& path);
  Outcome Reply(const bus::Message& reply);
  Outcome SendRequest();
  // What a broken connection or message means where the request stands.
  Outcome Lost() const;
  // Ends the request: the portal's chooser closed if it is open, the connection dropped.
  Outcome Finish(Outcome outcome, std::string trouble);

  IBusTransport& transport_;
  int timeoutMs_;
  Clock clock_;
  Phase phase_ = Phase::Idle;
  Outcome ended_ = Outcome::Unavailable;
  std::string buffer_;
  uint32_t serial_ = 0;
  uint32_t requests_ = 0;
  uint32_t pending_ = 0; // the serial whose answer is awaited, 0 for none
  std::string pendingFrom_;
  int64_t deadline_ = 0;
  bool activated_ = false;
  bool callSent_ = false;
  std::string token_, unique_, portal_, handle_, trouble_;
  bus::Message call_; // the chooser call, sent once the portal's name is known
};

#if !defined(_WIN32)
// The session bus's Unix socket, signed in with the EXTERNAL mechanism; never blocks.
class PosixBusTransport : public IBusTransport
{
public:
  PosixBusTransport() = default;
  ~PosixBusTransport() override { Close(); }
  PosixBusTransport(const PosixBusTransport&) = delete;
  PosixBusTransport& operator=(const PosixBusTransport&) = delete;

  bool Open(const bus::Endpoint& where) override;
  int Descriptor() const override { return fd_; }
  bool Send(const std::string& bytes) override;
  bool Receive(std::string& into) override;
  void Wait(int ms) override;
  void Close() override;

private:
  bool Flush();
  bool TakeSignIn(const char* bytes, size_t n);

  int fd_ = -1;
  bool signedIn_ = false;
  std::string answer_; // the bus's answer to the sign-in, as far as it came
  std::string out_;    // bytes the socket has not taken yet
  std::string held_;   // messages sent before the sign-in was taken
};
#endif
