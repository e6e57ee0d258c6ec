/*
 * Asks the desktop portal for a file over the session bus in one conversation. Ask opens the
 * transport and says Hello to learn its unique name. It then subscribes to the Response signal at
 * the predicted request path, calls OpenFile or SaveFile, and reads messages until that signal
 * arrives. Call stamps each outgoing message with the next serial, and Next cuts whole messages
 * out of buffer_, refilling it through the transport, so replies are matched to calls by serial.
 * The static helpers build the request path, call body and match rule, and parse the response and
 * its URI without touching the connection.
 */
#include "graphics/PortalFileChooser.h"

#include "graphics/DesktopDialogs.h"

namespace
{
const char kPortalName[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";
const char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
const char kRequestInterface[] = "org.freedesktop.portal.Request";

// Value of one hexadecimal digit of either case, or -1 for any other character, which the URI
// decoder treats as a malformed escape.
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

// A method call to the bus daemon itself (Hello, AddMatch); serial and flags are left to the
// caller and to Call.
bus::Message BusCall(const char* member, const std::string& signature, const std::string& body)
{
  bus::Message m;
  m.type = bus::kMethodCall;
  m.destination = "org.freedesktop.DBus";
  m.path = "/org/freedesktop/DBus";
  m.interface = "org.freedesktop.DBus";
  m.member = member;
  m.signature = signature;
  m.body = body;
  return m;
}

// AddMatch's body is the rule as one marshalled string, limited to Response signals of the Request
// interface at exactly this path, so answers to other requests are not delivered.
std::string MatchRule(const std::string& path)
{
  bus::Writer w;
  w.String("type='signal',interface='" + std::string(kRequestInterface) + "',member='Response',path='" + path + "'");
  return w.Data();
}
} // namespace

// Example: unique name ':1.42' with token 't7' gives .../request/1_42/t7; a name without a leading
// ':' keeps its first character.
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
  // Any action other than 1 opens; the method name chosen in Ask follows the same test.
  const bool save = action == 1;
  bus::Writer w;
  w.String(parentWindow);
  w.String(save ? "Save As" : "Open");
  // The a{sv} options: each entry is an 8-aligned struct of key and variant. The lambda opens the
  // struct and writes the key and the variant's signature, and the caller writes the value right
  // after it.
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
  const std::vector<std::string> usable = DesktopDialogs::FilterExtensions(extensions);
  // Without usable extensions the options carry no filters entry at all.
  if (!usable.empty())
  {
    // One filter naming every pattern: [("*.a *.b", [(0, "*.a"), (0, "*.b")])].
    std::string title;
    // With extensions 'wav' and 'aif' the title becomes '*.wav *.aif'.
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
  // An empty folder, or an empty name (or any name when opening), leaves its entry out instead of
  // sending it empty.
  if (!folder.empty())
  {
    // A byte string ending in its terminator, as the portal wants file names.
    entry("current_folder", "ay");
    w.Bytes(folder + std::string(1, '\0'));
  }
  if (save && !name.empty())
  {
    entry("current_name", "s");
    w.String(name);
  }
  // Ends the options array begun above; every entry written in between belongs to it.
  w.EndArray(options);
  return w.Data();
}

bool PortalFileChooser::ReadResponse(const bus::Message& response, uint32_t& code, std::vector<std::string>& uris)
{
  // uris is emptied first, so a false return leaves no stale names; code is set only once the
  // signature matches.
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
    // Only the uris entry is read; every other value is skipped by its type, so unknown results do
    // not stop the parse.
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
  // The reader's own state decides the result, so a failed read anywhere above surfaces here.
  return r.Ok();
}

bool PortalFileChooser::PathFromUri(const std::string& uri, std::string& path)
{
  path.clear();
  const std::string scheme = "file://";
  // Only file URIs map to a path; an empty host or 'localhost' is allowed, while any other host
  // leaves no leading '/' and is refused.
  if (uri.compare(0, scheme.size(), scheme) != 0)
    return false;
  std::string rest = uri.substr(scheme.size());
  if (rest.compare(0, 9, "localhost") == 0)
    rest = rest.substr(9);
  if (rest.empty() || rest[0] != '/')
    return false;
  for (size_t i = 0; i < rest.size(); ++i)
  {
    if (rest[i] != '%')
    {
      path.push_back(rest[i]);
      continue;
    }
    // An escape needs two hex digits after '%'. For example, 'a%20b' gives 'a b', while a trailing
    // '%2' or '%zz' clears path and fails.
    const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
    if (low < 0)
    {
      path.clear();
      return false;
    }
    path.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

bool PortalFileChooser::Call(const bus::Message& message)
{
  bus::Message m = message;
  // Serials start at 1 after Ask resets serial_, and serial_ keeps the last one sent, which Ask
  // reads back to match replies.
  m.serial = ++serial_;
  return transport_.Send(bus::Encode(m));
}

bool PortalFileChooser::Next(bus::Message& message, const std::function<void()>& whileWaiting)
{
  while (true)
  {
    // A negative length means a rejected header; 0 is treated as not yet known, so more bytes are
    // read.
    const int64_t length = bus::MessageLength(buffer_);
    if (length < 0)
      return false;
    if (length > 0 && buffer_.size() >= static_cast<size_t>(length))
    {
      const std::string bytes = buffer_.substr(0, static_cast<size_t>(length));
      // Bytes beyond this message stay in buffer_ for the next call, since one read may bring
      // several messages.
      buffer_.erase(0, static_cast<size_t>(length));
      return bus::Decode(bytes, message);
    }
    // Receive also succeeds when nothing came in its wait slice, so this loop keeps polling until
    // a whole message is in.
    if (!transport_.Receive(buffer_, whileWaiting))
      return false;
  }
}

PortalFileChooser::Outcome PortalFileChooser::Ask(const std::string& busAddress, int32_t action,
                                                  const std::string& folder, const std::string& name,
                                                  const char* extensions, const std::string& parentWindow,
                                                  const std::function<void()>& whileWaiting, std::string& path)
{
  // State from an earlier Ask is cleared, so each conversation starts at serial 1 with an empty
  // buffer.
  path.clear();
  buffer_.clear();
  serial_ = 0;
  if (busAddress.empty() || !transport_.Open(busAddress, whileWaiting))
    return Outcome::Unavailable;
  // Closes the transport on every return below.
  struct Closer
  {
    IBusTransport& t;
    ~Closer() { t.Close(); }
  } closer{transport_};

  bus::Message m;
  // Hello must come first; its reply is the unique name needed to predict where the portal will
  // answer.
  if (!Call(BusCall("Hello", "", "")))
    return Outcome::Unavailable;
  const uint32_t hello = serial_;
  std::string unique;
  // Messages other than the Hello reply are read and dropped.
  while (unique.empty())
  {
    if (!Next(m, whileWaiting))
      return Outcome::Unavailable;
    if (m.replySerial == hello)
    {
      bus::Reader r(m.body, m.bigEndian);
      unique = m.type == bus::kMethodReturn && m.signature == "s" ? r.String() : std::string();
      if (unique.empty() || !r.Ok())
        return Outcome::Unavailable;
    }
  }

  // requests_ is never reset, so each Ask on this object uses a fresh token.
  const std::string token = "quarnix" + std::to_string(++requests_);
  std::string handle = RequestPath(unique, token);
  // The match is added before the call, so a Response sent right after the portal's reply cannot
  // be missed; no reply is wanted, so its serial is never awaited.
  bus::Message match = BusCall("AddMatch", "s", MatchRule(handle));
  match.flags = bus::kNoReplyExpected;
  bus::Message call;
  call.type = bus::kMethodCall;
  call.destination = kPortalName;
  call.path = kPortalPath;
  call.interface = kChooserInterface;
  call.member = action == 1 ? "SaveFile" : "OpenFile";
  call.signature = "ssa{sv}";
  call.body = CallBody(action, folder, name, extensions, parentWindow, token);
  if (!Call(match) || !Call(call))
    return Outcome::Unavailable;
  // serial_ now holds the chooser call's serial, since it was sent last.
  const uint32_t request = serial_;
  bool accepted = false;
  while (true)
  {
    if (!Next(m, whileWaiting))
      return accepted ? Outcome::Failed : Outcome::Unavailable;
    if (m.replySerial == request && m.type == bus::kError)
      return Outcome::Unavailable; // no portal, or one without a file chooser
    if (m.replySerial == request && m.type == bus::kMethodReturn)
    {
      bus::Reader r(m.body, m.bigEndian);
      // The reply names the request object that the Response will come from.
      const std::string given = m.signature == "o" ? r.String() : std::string();
      if (given.empty() || !r.Ok())
        return Outcome::Failed;
      accepted = true;
      // Older portals answer at a path of their own choosing.
      if (given != handle)
      {
        handle = given;
        bus::Message again = BusCall("AddMatch", "s", MatchRule(handle));
        again.flags = bus::kNoReplyExpected;
        if (!Call(again))
          return Outcome::Failed;
      }
      continue;
    }
    // Anything but the Response at the current handle is ignored.
    if (m.type != bus::kSignal || m.member != "Response" || m.interface != kRequestInterface || m.path != handle)
      continue;
    uint32_t code = 0;
    std::vector<std::string> uris;
    if (!ReadResponse(m, code, uris))
      return Outcome::Failed;
    // Any nonzero code is treated as Cancelled.
    if (code != 0)
      return Outcome::Cancelled;
    std::string chosen;
    // Exactly one URI must come back, map to a local path and pass UsableChosenPath; anything else
    // is Failed.
    if (uris.size() != 1 || !PathFromUri(uris[0], chosen) || !UsableChosenPath(chosen))
      return Outcome::Failed;
    path = chosen;
    return Outcome::Chosen;
  }
}
