// What the desktop's choosers and the session bus send back comes from other programs,
// and the bus address from the environment: any bytes must read safely, only values the
// bus allows may come out of a message, and only a usable absolute path may ever come out
// as the chosen file.
#include "graphics/desktop/BusAddress.h"
#include "graphics/desktop/BusWire.h"
#include "graphics/desktop/DesktopDialogs.h"
#include "graphics/desktop/PortalFileChooser.h"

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

// A bus that answers Hello, the portal's owner and the chooser's call as a bus and a
// portal do, then says what the input says, in pieces, and hangs up.
class ReplayBus : public IBusTransport
{
public:
  explicit ReplayBus(const std::string& said) : said_(said) {}
  bool Open(const bus::Endpoint&) override { return true; }
  int Descriptor() const override { return -1; }
  bool Send(const std::string& bytes) override
  {
    bus::Message m;
    Require(bus::Decode(bytes, m)); // the chooser sends one well-formed message at a time
    const bool portal = m.member == "OpenFile";
    if (m.member == "Hello" || m.member == "GetNameOwner" || portal)
    {
      bus::Writer w;
      w.String(m.member == "Hello" ? ":1.5" : portal ? "/org/freedesktop/portal/desktop/request/1_5/quarnix1" : ":1.1");
      bus::Message reply;
      reply.type = bus::kMethodReturn;
      reply.serial = 100 + m.serial;
      reply.replySerial = m.serial;
      reply.sender = portal ? ":1.1" : "org.freedesktop.DBus";
      reply.signature = portal ? "o" : "s";
      reply.body = w.Data();
      pending_ += bus::Encode(reply);
      if (portal)
        pending_ += said_;
    }
    return true;
  }
  bool Receive(std::string& into) override
  {
    if (pending_.empty())
      return false;
    const size_t n = pending_.size() < 97 ? pending_.size() : 97;
    into += pending_.substr(0, n);
    pending_.erase(0, n);
    return true;
  }
  void Wait(int) override {}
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

  // As a bus address list: whatever it names can be connected to.
  for (const bus::Endpoint& e : bus::SessionBusEndpoints(bytes, "/run/user/1000"))
    if (e.kind == bus::Endpoint::Kind::Path)
      Require(!e.name.empty() && e.name.find('\0') == std::string::npos);
    else if (e.kind == bus::Endpoint::Kind::Abstract)
      Require(!e.name.empty());

  // As one message from the bus: every value is one the bus allows; and its body as a
  // chooser's response.
  bus::Message message;
  if (bus::MessageLength(bytes) == static_cast<int64_t>(size) && bus::Decode(bytes, message))
  {
    for (const std::string* text : {&message.interface, &message.member, &message.errorName, &message.destination,
                                    &message.sender})
      Require(bus::ValidString(*text));
    Require(message.path.empty() || bus::ValidObjectPath(message.path));
    Require(bus::ValidSignature(message.signature));
    uint32_t code = 0;
    std::vector<std::string> uris;
    if (PortalFileChooser::ReadResponse(message, code, uris))
      for (const std::string& uri : uris)
        Require(bus::ValidString(uri));
  }
  if (bus::ValidObjectPath(bytes))
    Require(bytes[0] == '/' && bytes.find("//") == std::string::npos);
  if (bus::ValidSignature(bytes))
    Require(size <= 255 && bus::CompleteTypeLength(bytes, 0) <= size);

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
      chooser.Ask(bus::Endpoints("unix:path=/fuzz", ""), 0, "/home/u/", "", "csv", "", nullptr, chosen);
  Require(outcome != PortalFileChooser::Outcome::Waiting);
  Require(outcome == PortalFileChooser::Outcome::Chosen ? UsableChosenPath(chosen) : chosen.empty());
  return 0;
}
