// What the desktop's choosers and the session bus send back comes from other programs:
// any bytes must read safely, and only a usable absolute path may ever come out as the
// chosen file.
#include "graphics/BusWire.h"
#include "graphics/DesktopDialogs.h"
#include "graphics/PortalFileChooser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
void Require(bool ok)
{
  if (!ok)
    __builtin_trap();
}

// A bus that answers Hello and the chooser's call as a portal does, then says what the
// input says, in pieces, and hangs up.
class ReplayBus : public IBusTransport
{
public:
  explicit ReplayBus(const std::string& said) : said_(said) {}
  bool Open(const std::string&, const std::function<void()>&) override { return true; }
  bool Send(const std::string& bytes) override
  {
    bus::Message m;
    if (!bus::Decode(bytes, m))
      return true; // several messages in one send: the portal only needs the last call
    if (m.member == "Hello" || m.member == "OpenFile")
    {
      bus::Writer w;
      w.String(m.member == "Hello" ? ":1.1" : "/org/freedesktop/portal/desktop/request/1_1/quarnix1");
      bus::Message reply;
      reply.type = bus::kMethodReturn;
      reply.serial = 100 + m.serial;
      reply.replySerial = m.serial;
      reply.signature = m.member == "Hello" ? "s" : "o";
      reply.body = w.Data();
      pending_ += bus::Encode(reply);
      if (m.member == "OpenFile")
        pending_ += said_;
    }
    return true;
  }
  bool Receive(std::string& into, const std::function<void()>&) override
  {
    if (pending_.empty())
      return false;
    const size_t n = pending_.size() < 97 ? pending_.size() : 97;
    into += pending_.substr(0, n);
    pending_.erase(0, n);
    return true;
  }
  void Close() override {}

private:
  std::string said_;
  std::string pending_;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // As a picker program's output.
  CommandResult result;
  result.started = true;
  result.exitCode = 0;
  result.output = bytes;
  std::string path = "stale";
  if (DesktopDialogs::ReadAnswer(result, path) == DesktopDialogs::Answer::Chosen)
    Require(UsableChosenPath(path));
  else
    Require(path.empty());

  // As one message from the bus, and its body as a chooser's response.
  bus::Message message;
  if (bus::MessageLength(bytes) == static_cast<int64_t>(size) && bus::Decode(bytes, message))
  {
    uint32_t code = 0;
    std::vector<std::string> uris;
    PortalFileChooser::ReadResponse(message, code, uris);
  }

  // As a value of the signature its first bytes name.
  const size_t split = size > 0 ? data[0] % 16 : 0;
  if (split < size)
  {
    const std::string value = bytes.substr(1 + split);
    bus::Reader reader(value, size > 1 && (data[1] & 1));
    reader.Skip(bytes.substr(1, split));
  }

  // As a file address.
  std::string local;
  if (PortalFileChooser::PathFromUri(bytes, local))
    Require(!local.empty() && local[0] == '/');

  // As everything the bus says once the portal took the request (the stream is split
  // wherever the reads fall).
  ReplayBus bus(bytes);
  PortalFileChooser chooser(bus);
  std::string chosen;
  const PortalFileChooser::Outcome outcome =
      chooser.Ask("unix:path=/fuzz", 0, "/home/u/", "", "csv", "", nullptr, chosen);
  Require(outcome == PortalFileChooser::Outcome::Chosen ? UsableChosenPath(chosen) : chosen.empty());
  return 0;
}
