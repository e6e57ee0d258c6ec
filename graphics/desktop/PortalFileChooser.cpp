#include "graphics/desktop/PortalFileChooser.h"

#include "graphics/desktop/FileChoice.h"

#include <algorithm>
#include <chrono>

namespace
{
const char kBusName[] = "org.freedesktop.DBus";
const char kPortalName[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";
const char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
const char kRequestInterface[] = "org.freedesktop.portal.Request";
const char kNoOwner[] = "org.freedesktop.DBus.Error.NameHasNoOwner";
// How long the blocking form waits at a time before its waiting hook runs again.
constexpr int kWaitSliceMs = 50;

int64_t SteadyMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bus::Message MethodCall(const std::string& destination, const std::string& path, const char* interface,
                        const char* member, const std::string& signature, const std::string& body)
{
  bus::Message m;
  m.type = bus::kMethodCall;
  m.destination = destination;
  m.path = path;
  m.interface = interface;
  m.member = member;
  m.signature = signature;
  m.body = body;
  return m;
}

bus::Message BusCall(const char* member, const std::string& signature, const std::string& body)
{
  return MethodCall(kBusName, "/org/freedesktop/DBus", kBusName, member, signature, body);
}

std::string StringBody(const std::string& s)
{
  bus::Writer w;
  w.String(s);
  return w.Data();
}

// Only the portal's own Response at the request's path reaches us through the bus's
// routing; a signal sent to us directly is checked again when it comes.
bus::Message AddMatch(const std::string& sender, const std::string& path)
{
  bus::Message m = BusCall("AddMatch", "s",
                           StringBody("type='signal',sender='" + sender + "',interface='" + kRequestInterface +
                                      "',member='Response',path='" + path + "'"));
  m.flags = bus::kNoReplyExpected;
  return m;
}

// A unique name's one string, from a bus reply of signature "s"; empty when it is none.
std::string UniqueName(const bus::Message& reply)
{
  bus::Reader r(reply.body, reply.bigEndian);
  const std::string name = reply.type == bus::kMethodReturn && reply.signature == "s" ? r.String() : std::string();
  return r.Ok() && name.size() > 1 && name[0] == ':' ? name : std::string();
}
} // namespace

PortalFileChooser::PortalFileChooser(IBusTransport& transport, int callTimeoutMs, Clock clock)
    : transport_(transport), timeoutMs_(callTimeoutMs), clock_(clock ? std::move(clock) : Clock(SteadyMs))
{
}

std::string PortalFileChooser::RequestPath(const std::string& uniqueName, const std::string& token)
{
  std::string sender = !uniqueName.empty() && uniqueName[0] == ':' ? uniqueName.substr(1) : uniqueName;
  for (char& c : sender)
    if (c == '.')
      c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

std::string PortalFileChooser::CallBody(int32_t action, const std::string& folder, const std::string& name,
                                        const char* extensions, const std::string& parentWindow,
                                        const std::string& token)
{
  const bool save = action == 1;
  bus::Writer w;
  w.String(parentWindow);
  w.String(save ? "Save As" : "Open");
  const bus::Writer::ArrayMark options = w.BeginArray(8);
  auto entry = [&w](const char* key, const char* signature) {
    w.BeginStruct();
    w.String(key);
    w.Variant(signature);
  };
  entry("handle_token", "s");
  w.String(token);
  entry("modal", "b");
  w.Bool(true);
  const std::vector<std::string> usable = FilterExtensions(extensions);
  if (!usable.empty())
  {
    // One filter naming every pattern: [("*.a *.b", [(0, "*.a"), (0, "*.b")])].
    std::string title;
    for (const std::string& e : usable)
      title += (title.empty() ? "*." : " *.") + e;
    entry("filters", "a(sa(us))");
    const bus::Writer::ArrayMark filters = w.BeginArray(8);
    w.BeginStruct();
    w.String(title);
    const bus::Writer::ArrayMark patterns = w.BeginArray(8);
    for (const std::string& e : usable)
    {
      w.BeginStruct();
      w.U32(0); // a glob pattern
      w.String("*." + e);
    }
    w.EndArray(patterns);
    w.EndArray(filters);
  }
  if (!folder.empty())
  {
    // A byte string ending in its terminator, as the portal wants file names.
    entry("current_folder", "ay");
    w.Bytes(folder + std::string(1, '\0'));
  }
  // The name goes as a string, which the bus takes only as UTF-8.
  if (save && !name.empty() && bus::ValidString(name))
  {
    entry("current_name", "s");
    w.String(name);
  }
  w.EndArray(options);
  return w.Data();
}

bool PortalFileChooser::ReadResponse(const bus::Message& response, uint32_t& code, std::vector<std::string>& uris)
{
  uris.clear();
  if (response.signature != "ua{sv}")
    return false;
  bus::Reader r(response.body, response.bigEndian);
  code = r.U32();
  const size_t end = r.BeginArray(8);
  while (r.InArray(end))
  {
    r.BeginStruct();
    const std::string key = r.String();
    const std::string type = r.Signature();
    if (key == "uris" && type == "as")
    {
      const size_t listEnd = r.BeginArray(4);
      while (r.InArray(listEnd))
        uris.push_back(r.String());
    }
    else if (bus::CompleteTypeLength(type, 0) == type.size() && !type.empty())
      r.Skip(type);
    else
      return false;
  }
  return r.Ok();
}

bool PortalFileChooser::PathFromUri(const std::string& uri, std::string& path)
{
  path.clear();
  const std::string scheme = "file://";
  if (uri.compare(0, scheme.size(), scheme) != 0)
    return false;
  std::string rest = uri.substr(scheme.size());
  if (rest.compare(0, 9, "localhost") == 0)
    rest = rest.substr(9);
  return !rest.empty() && rest[0] == '/' && bus::PercentDecode(rest, false, path);
}

bool PortalFileChooser::Call(const bus::Message& message, const std::string& expectedSender)
{
  bus::Message m = message;
  m.serial = ++serial_;
  if (!(m.flags & bus::kNoReplyExpected))
  {
    pending_ = m.serial;
    pendingFrom_ = expectedSender;
    deadline_ = clock_() + timeoutMs_;
  }
  return transport_.Send(bus::Encode(m));
}

PortalFileChooser::Outcome PortalFileChooser::Ask(const std::vector<bus::Endpoint>& bus, int32_t action,
                                                  const std::string& folder, const std::string& name,
                                                  const char* extensions, const std::string& parentWindow,
                                                  const std::function<void()>& whileWaiting, std::string& path)
{
  path.clear();
  Outcome outcome = Start(bus, action, folder, name, extensions, parentWindow);
  while (outcome == Outcome::Waiting)
  {
    const int due = WaitMs();
    Wait(due < 0 ? kWaitSliceMs : std::min(due, kWaitSliceMs));
    if (whileWaiting)
      whileWaiting();
    outcome = Step(path);
  }
  return outcome;
}

PortalFileChooser::Outcome PortalFileChooser::Start(const std::vector<bus::Endpoint>& bus, int32_t action,
                                                    const std::string& folder, const std::string& name,
                                                    const char* extensions, const std::string& parentWindow)
{
  Cancel();
  buffer_.clear();
  serial_ = 0;
  pending_ = 0;
  activated_ = false;
  callSent_ = false;
  unique_.clear();
  portal_.clear();
  trouble_.clear();
  const bool open = std::any_of(bus.begin(), bus.end(), [this](const bus::Endpoint& e) {
    return e.kind != bus::Endpoint::Kind::Refused && transport_.Open(e);
  });
  if (!open)
    return Finish(Outcome::Unavailable, "no session bus could be reached");
  token_ = "quarnix" + std::to_string(++requests_);
  call_ = MethodCall(kPortalName, kPortalPath, kChooserInterface, action == 1 ? "SaveFile" : "OpenFile", "ssa{sv}",
                     CallBody(action, folder, name, extensions, parentWindow, token_));
  phase_ = Phase::Hello;
  if (!Call(BusCall("Hello", "", ""), kBusName))
    return Finish(Outcome::Unavailable, "the session bus took no message");
  return Outcome::Waiting;
}

int PortalFileChooser::Descriptor() const { return phase_ == Phase::Idle ? -1 : transport_.Descriptor(); }

int PortalFileChooser::WaitMs() const
{
  if (phase_ == Phase::Idle || pending_ == 0)
    return -1;
  return static_cast<int>(std::clamp<int64_t>(deadline_ - clock_(), 0, timeoutMs_));
}

PortalFileChooser::Outcome PortalFileChooser::Step(std::string& path)
{
  path.clear();
  if (phase_ == Phase::Idle)
    return ended_;
  const bool open = transport_.Receive(buffer_);
  // Whatever came before a hang-up is read first: a portal may answer and then go.
  while (true)
  {
    const int64_t length = bus::MessageLength(buffer_);
    if (length < 0)
      return Finish(Lost(), "the bus sent a message that is malformed or too long");
    if (length == 0 || buffer_.size() < static_cast<size_t>(length))
      break;
    bus::Message m;
    const bool read = bus::Decode(buffer_.substr(0, static_cast<size_t>(length)), m);
    buffer_.erase(0, static_cast<size_t>(length));
    if (!read)
      return Finish(Lost(), "the bus sent a malformed message");
    const Outcome outcome = Handle(m, path);
    if (outcome != Outcome::Waiting)
      return outcome;
  }
  if (!open)
    return Finish(Lost(), "the bus connection closed before the chooser answered");
  if (pending_ != 0 && clock_() >= deadline_)
    return Finish(Outcome::Unavailable, "no answer from the bus in time");
  return Outcome::Waiting;
}

PortalFileChooser::Outcome PortalFileChooser::Handle(const bus::Message& m, std::string& path)
{
  // An answer counts only from whom the call went to, or an error from the bus that could
  // not deliver the call (or gave up waiting); the bus itself forwards no other.
  if ((m.type == bus::kMethodReturn || m.type == bus::kError) && pending_ != 0 && m.replySerial == pending_ &&
      (m.sender == pendingFrom_ || (m.type == bus::kError && m.sender == kBusName)))
  {
    pending_ = 0;
    return Reply(m);
  }
  // The Response counts only from the portal and at the request's path: any process on the
  // bus can send us a signal of that name.
  if (m.type != bus::kSignal || (phase_ != Phase::Calling && phase_ != Phase::Choosing) || m.sender != portal_ ||
      m.path != handle_ || m.interface != kRequestInterface || m.member != "Response")
    return Outcome::Waiting;
  callSent_ = false; // the portal has closed its request itself
  uint32_t code = 0;
  std::vector<std::string> uris;
  if (!ReadResponse(m, code, uris))
    return Finish(Outcome::Failed, "the portal's response is malformed");
  if (code != 0)
    return Finish(Outcome::Cancelled, "");
  std::string chosen;
  if (uris.size() != 1 || !PathFromUri(uris[0], chosen) || !UsableChosenPath(chosen))
    return Finish(Outcome::Failed, "the portal gave no single usable local file");
  path = chosen;
  return Finish(Outcome::Chosen, "");
}

PortalFileChooser::Outcome PortalFileChooser::Reply(const bus::Message& m)
{
  const bool error = m.type == bus::kError;
  switch (phase_)
  {
  case Phase::Hello:
    unique_ = UniqueName(m);
    if (unique_.empty())
      return Finish(Outcome::Unavailable, "the bus gave no unique name");
    handle_ = RequestPath(unique_, token_);
    phase_ = Phase::Owner;
    break;
  case Phase::Owner:
    portal_ = UniqueName(m);
    if (!portal_.empty())
      return SendRequest();
    // A portal that is not running yet is started by the bus once.
    if (!error || m.errorName != kNoOwner || activated_)
      return Finish(Outcome::Unavailable, "no desktop portal on the bus");
    activated_ = true;
    phase_ = Phase::Activating;
    {
      bus::Writer w;
      w.String(kPortalName);
      w.U32(0);
      return Call(BusCall("StartServiceByName", "su", w.Data()), kBusName)
                 ? Outcome::Waiting
                 : Finish(Outcome::Unavailable, "the bus took no message");
    }
  case Phase::Activating:
    if (error)
      return Finish(Outcome::Unavailable, "the bus could not start a desktop portal");
    phase_ = Phase::Owner;
    break;
  case Phase::Calling:
  {
    if (error)
      return Finish(Outcome::Unavailable, "the portal has no file chooser: " + m.errorName);
    bus::Reader r(m.body, m.bigEndian);
    const std::string given = m.signature == "o" ? r.ObjectPath() : std::string();
    if (given.empty() || !r.Ok())
      return Finish(Outcome::Failed, "the portal's answer names no request");
    phase_ = Phase::Choosing;
    // Older portals answer at a path of their own choosing.
    if (given != handle_)
    {
      handle_ = given;
      if (!Call(AddMatch(portal_, handle_), ""))
        return Finish(Outcome::Failed, "the bus took no message");
    }
    return Outcome::Waiting;
  }
  case Phase::Idle:
  case Phase::Choosing: return Outcome::Waiting;
  }
  // Hello answered, or the portal started: ask who owns the portal's name.
  return Call(BusCall("GetNameOwner", "s", StringBody(kPortalName)), kBusName)
             ? Outcome::Waiting
             : Finish(Outcome::Unavailable, "the bus took no message");
}

PortalFileChooser::Outcome PortalFileChooser::SendRequest()
{
  // The match goes first, so that no Response can come before the bus routes it to us.
  phase_ = Phase::Calling;
  callSent_ = true;
  if (!Call(AddMatch(portal_, handle_), "") || !Call(call_, portal_))
    return Finish(Outcome::Unavailable, "the bus took no message");
  return Outcome::Waiting;
}

PortalFileChooser::Outcome PortalFileChooser::Lost() const
{
  // Once the portal took the request, its chooser may have been shown: no other one follows.
  return phase_ == Phase::Choosing ? Outcome::Failed : Outcome::Unavailable;
}

void PortalFileChooser::Cancel()
{
  if (phase_ != Phase::Idle)
    Finish(Outcome::Cancelled, "");
}

PortalFileChooser::Outcome PortalFileChooser::Finish(Outcome outcome, std::string trouble)
{
  if (callSent_)
  {
    // The portal's chooser may be open: it is asked to close (no answer awaited).
    bus::Message close = MethodCall(kPortalName, handle_, kRequestInterface, "Close", "", "");
    close.flags = bus::kNoReplyExpected;
    Call(close, "");
    callSent_ = false;
  }
  transport_.Close();
  phase_ = Phase::Idle;
  pending_ = 0;
  ended_ = outcome;
  trouble_ = std::move(trouble);
  return outcome;
}
