/*
 * Tests the session-bus wire format and the portal file chooser built on it. bus::Encode and
 * bus::Decode turn bus::Message values into bytes and back, Writer and Reader build and walk
 * message bodies, and SessionBusEndpoints turns an address variable into the endpoints to try.
 * PortalFileChooser runs each request over an IBusTransport; here FakeBus stands in for it,
 * decoding every sent message and queueing the replies its script returns, while the chooser reads
 * the fake's clock through a lambda. DesktopDialogs is then checked to use the chooser first and
 * to fall back to a command runner.
 */
#include "graphics/desktop/BusWire.h"
#include "graphics/desktop/DesktopDialogs.h"
#include "graphics/desktop/PortalFileChooser.h"
#include "tests/graphics/BusTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace bustest;
using Outcome = PortalFileChooser::Outcome;

// Builds a byte string from small integers, so headers can be written out byte by byte.
std::string Bytes(std::initializer_list<int> values)
{
  std::string out;
  for (int v : values)
    out.push_back(static_cast<char>(v));
  return out;
}

TEST(BusWire, TheBusHelloIsTheCanonicalMessage)
{
  bus::Message hello;
  hello.type = bus::kMethodCall;
  hello.serial = 1;
  hello.path = "/org/freedesktop/DBus";
  hello.interface = "org.freedesktop.DBus";
  hello.member = "Hello";
  hello.destination = "org.freedesktop.DBus";
  const std::string z(1, '\0');
  // Fixed header: little-endian mark 'l', method call 1, no flags, version 1, body length 0,
  // serial 1, fields length 109. Each field is a struct aligned to 8: code, signature, string
  // length, text and NUL, then padding. Path takes 4+4+21+1 = 30 bytes plus 2 of padding,
  // interface 29 plus 3, member 14 plus 2, destination 29; 32+32+16+29 = 109, and 16+109 = 125 is
  // padded to 128.
  const std::string want = Bytes({'l', 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 109, 0, 0, 0}) +
                           Bytes({1, 1, 'o', 0, 21, 0, 0, 0}) + "/org/freedesktop/DBus" + z + Bytes({0, 0}) +
                           Bytes({2, 1, 's', 0, 20, 0, 0, 0}) + "org.freedesktop.DBus" + z + Bytes({0, 0, 0}) +
                           Bytes({3, 1, 's', 0, 5, 0, 0, 0}) + "Hello" + z + Bytes({0, 0}) +
                           Bytes({6, 1, 's', 0, 20, 0, 0, 0}) + "org.freedesktop.DBus" + z + Bytes({0, 0, 0});
  const std::string got = bus::Encode(hello);
  EXPECT_EQ(got.size(), 128u);
  EXPECT_EQ(got, want);
  // 15 bytes are fewer than the 16-byte fixed header, so the length is not yet known and 0 comes
  // back; the full message gives its total of 128.
  EXPECT_EQ(bus::MessageLength(got.substr(0, 15)), 0);
  EXPECT_EQ(bus::MessageLength(got), 128);
}

TEST(BusWire, MessagesComeBackAsTheyWent)
{
  bus::Writer body;
  // Body "usu": 7, then "text" aligned to 4, then 3.
  body.U32(7);
  body.String("text");
  body.U32(3);
  bus::Message m;
  m.type = bus::kSignal;
  m.serial = 9;
  m.replySerial = 4;
  m.path = "/a/b";
  m.interface = "x.y";
  m.member = "Response";
  m.errorName = "x.Error";
  m.sender = ":1.55";
  m.signature = "usu";
  m.body = body.Data();
  const std::string bytes = bus::Encode(m);
  // The fields end short of an 8-byte boundary, so padding comes before the body.
  ASSERT_NE((16 + static_cast<unsigned char>(bytes[12])) % 8, 0);
  bus::Message back;
  ASSERT_TRUE(bus::Decode(bytes, back));
  EXPECT_EQ(back.type, bus::kSignal);
  EXPECT_EQ(back.serial, 9u);
  EXPECT_EQ(back.replySerial, 4u);
  EXPECT_EQ(back.path, "/a/b");
  EXPECT_EQ(back.interface, "x.y");
  EXPECT_EQ(back.member, "Response");
  EXPECT_EQ(back.errorName, "x.Error");
  EXPECT_EQ(back.sender, ":1.55");
  EXPECT_EQ(back.signature, "usu");
  // false reads little-endian, matching the 'l' the encoder writes.
  bus::Reader r(back.body, false);
  EXPECT_EQ(r.U32(), 7u);
  EXPECT_EQ(r.String(), "text");
  EXPECT_EQ(r.U32(), 3u);
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.AtEnd());

  // Damaged copies are refused, not read past their end.
  const struct
  {
    const char* name;
    std::function<void(std::string&)> damage;
  } damages[] = {
      {"byte order", [](std::string& b) { b[0] = 'x'; }},
      {"version", [](std::string& b) { b[3] = 2; }},
      {"cut short", [](std::string& b) { b.pop_back(); }},
      {"fields longer than the message", [](std::string& b) { b[12] = static_cast<char>(0xF0); }},
      {"a huge body", [](std::string& b) { b[7] = 0x7F; }},
      {"a string past its end", [](std::string& b) { b[20] = static_cast<char>(0xFF); }},
      {"padding not zero", [](std::string& b) { b[16 + static_cast<unsigned char>(b[12])] = 1; }},
  };
  // Offsets follow the fixed header: byte 0 is the byte order, 3 the version, 7 the top byte of
  // the little-endian body length, 12 the low byte of the fields length, 20 the first byte of the
  // first field's string length, and 16 plus the fields length the first padding byte. Each damage
  // works on a fresh copy.
  for (const auto& d : damages)
  {
    std::string copy = bytes;
    d.damage(copy);
    bus::Message out;
    EXPECT_FALSE(bus::Decode(copy, out)) << d.name;
  }
  // Sixteen zero bytes make a whole fixed header, yet not a valid one, so the result is -1 rather
  // than 0.
  EXPECT_EQ(bus::MessageLength(std::string(16, '\0')), -1);
}

TEST(BusWire, SkippingValuesByTheirSignature)
{
  // a{sv} holding a string, a struct in a variant and an array of structs.
  bus::Writer w;
  // BeginArray's result is handed to EndArray once the elements are written; 8 is the alignment of
  // the dict entries.
  const auto dict = w.BeginArray(8);
  w.BeginStruct();
  w.String("a");
  w.Variant("s");
  w.String("value");
  w.BeginStruct();
  w.String("b");
  w.Variant("(sa(us))");
  w.BeginStruct();
  w.String("name");
  const auto inner = w.BeginArray(8);
  w.BeginStruct();
  w.U32(0);
  w.String("*.csv");
  // The inner a(us) closes before the outer dict, since it nests inside it.
  w.EndArray(inner);
  w.EndArray(dict);
  // A value after the dict shows that Skip stops exactly at the dict's end.
  w.U32(0xABCD);
  {
    bus::Reader r(w.Data(), false);
    r.Skip("a{sv}");
    EXPECT_EQ(r.U32(), 0xABCDu);
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
  }
  const struct
  {
    const char* signature;
    size_t length;
  } types[] = {{"s", 1}, {"a{sv}u", 5}, {"(sa(us))", 8}, {"a", 0}, {"(s", 0}, {"s)", 1}, {")", 0}, {"z", 0}, {"", 0},
                 // No empty structs; a dict entry is a basic key and one value.
                 {"()", 0}, {"a()", 0}, {"(a())", 0}, {"{}", 0}, {"a{s}", 0}, {"a{vs}", 0},
                 {"a{sss}", 0}, {"(s}", 0}, {"a{s(i)}", 7}};
  // CompleteTypeLength gives the length of the one complete type starting at the offset, or 0 if
  // there is none: "a{sv}u" counts only a{sv}, "s)" only s, and "a{s(i)}" is 7, because a struct
  // may be a dict value but not its key.
  for (const auto& t : types)
    EXPECT_EQ(bus::CompleteTypeLength(t.signature, 0), t.length) << t.signature;
  // Malformed signatures and runaway nesting fail without reading on.
  // An array of values of no bytes must fail rather than read forever.
  for (const std::string& bad : {std::string("a"), std::string("(s"), std::string(100, 'a') + "s", std::string("z"),
                                 std::string("a()"), std::string("(a())"), std::string("a{}")})
  {
    // Each bad signature is skipped over the same valid data, and the reader must end up not Ok;
    // 100 'a' nest deeper than arrays may.
    bus::Reader r(w.Data(), false);
    r.Skip(bad);
    EXPECT_FALSE(r.Ok()) << bad;
  }
  // true reads big-endian: bytes 0,0,0,5 give 5.
  const std::string bigEndian = Bytes({0, 0, 0, 5});
  bus::Reader big(bigEndian, true);
  EXPECT_EQ(big.U32(), 5u);
}

// A message whose body holds one value of the signature, its bytes as given.
std::string WithBody(const std::string& signature, const std::string& body)
{
  // A method return needs a reply serial, so the message is valid apart from its body.
  bus::Message m;
  m.type = bus::kMethodReturn;
  m.serial = 3;
  m.replySerial = 2;
  m.signature = signature;
  m.body = body;
  return bus::Encode(m);
}

TEST(BusWire, EveryValueReadIsCheckedAsTheBusDefinesIt)
{
  const std::string z(1, '\0');
  const struct
  {
    const char* name;
    std::string signature, body;
    bool ok;
  } cases[] = {
      {"a string", "s", StringValue("d\xC3\xA9j\xC3\xA0"), true},
      {"a string in Latin-1", "s", StringValue("caf\xE9"), false},
      {"an overlong string", "s", StringValue("\xC0\xAF"), false},
      {"a surrogate", "s", StringValue("\xED\xA0\x80"), false},
      {"a zero byte inside", "s", StringValue(std::string("a\0b", 3)), false},
      {"an object path", "o", StringValue("/org/a_1/B"), true},
      {"the root path", "o", StringValue("/"), true},
      {"a path ending in a slash", "o", StringValue("/org/"), false},
      {"an empty element", "o", StringValue("/org//a"), false},
      {"a relative path", "o", StringValue("org/a"), false},
      {"a dash in a path", "o", StringValue("/org/a-b"), false},
      {"an empty path", "o", StringValue(""), false},
      {"a signature", "g", Bytes({5}) + "a{sv}" + z, true},
      {"a broken signature", "g", Bytes({2}) + "a{" + z, false},
      {"a bare dict entry", "g", Bytes({4}) + "{sv}" + z, false},
      {"true", "b", Bytes({1, 0, 0, 0}), true},
      {"a boolean of 2", "b", Bytes({2, 0, 0, 0}), false},
      {"a string in a variant", "v", Bytes({1}) + "s" + z + Bytes({0}) + StringValue("caf\xE9"), false},
      {"a path in an array", "ao", Bytes({8, 0, 0, 0}) + StringValue("/a/") , false},
      {"bytes left over", "u", Bytes({1, 0, 0, 0, 9}), false},
      {"a body without a signature", "", Bytes({0, 0, 0, 0}), false},
      {"no body", "", "", true},
  };
  // Decode must check every value against its type: UTF-8 that is well-formed, not overlong,
  // without surrogates or zero bytes; object paths with a leading slash and non-empty elements of
  // letters, digits and underscores, with "/" alone allowed; booleans only 0 or 1; the same rules
  // inside variants and arrays; no bytes left after the signature's values; and no body without a
  // signature. A 'g' value is one length byte, the text and a NUL.
  for (const auto& c : cases)
  {
    bus::Message m;
    EXPECT_EQ(bus::Decode(WithBody(c.signature, c.body), m), c.ok) << c.name;
  }

  const struct
  {
    std::string signature;
    bool ok;
  } signatures[] = {
      {"", true},
      {"ssa{sv}", true},
      {"a(sa(us))", true},
      {std::string(32, 'a') + "y", true},
      {std::string(33, 'a') + "y", false},
      {std::string(32, '(') + "y" + std::string(32, ')'), true},
      {std::string(33, '(') + "y" + std::string(33, ')'), false},
      {std::string(32, 'a') + "{sv}", true},
      {std::string(31, '(') + "a{s(y)}" + std::string(31, ')'), false}, // 33 structs and entries
      {"a{sv}{sv}", false},
      {std::string(256, 'y'), false},
      {std::string(255, 'y'), true},
  };
  // Limits: 32 nested arrays, 32 nested structs and dict entries together (31 parentheses plus the
  // entry plus its inner struct make 33), a length of at most 255, and dict entries only directly
  // inside an array.
  for (const auto& c : signatures)
    EXPECT_EQ(bus::ValidSignature(c.signature), c.ok) << c.signature;
}

TEST(BusWire, HeaderFieldsMustHaveTheirTypesAndBeThere)
{
  bus::Message signal;
  signal.type = bus::kSignal;
  signal.serial = 5;
  signal.path = "/a";
  signal.interface = "x.y";
  signal.member = "Response";
  signal.sender = ":1.2";
  const struct
  {
    const char* name;
    std::function<void(bus::Message&)> change;
    bool ok;
  } cases[] = {
      {"as it is", [](bus::Message&) {}, true},
      {"no path", [](bus::Message& m) { m.path.clear(); }, false},
      {"no interface", [](bus::Message& m) { m.interface.clear(); }, false},
      {"no member", [](bus::Message& m) { m.member.clear(); }, false},
      {"a malformed path", [](bus::Message& m) { m.path = "/a/"; }, false},
      {"a sender not UTF-8", [](bus::Message& m) { m.sender = ":1.\xFF"; }, false},
      {"serial 0", [](bus::Message& m) { m.serial = 0; }, false},
      {"a return without its call's serial", [](bus::Message& m) { m.type = bus::kMethodReturn; }, false},
      {"an error without a name", [](bus::Message& m) { m.type = bus::kError, m.replySerial = 1; }, false},
      {"an error", [](bus::Message& m) { m.type = bus::kError, m.replySerial = 1, m.errorName = "x.E"; }, true},
      {"a call", [](bus::Message& m) { m.type = bus::kMethodCall, m.interface.clear(); }, true},
  };
  for (const auto& c : cases)
  {
    // Each change starts from the valid signal: a signal needs path, interface and member; a
    // return needs its call's serial; an error needs a reply serial and an error name; a call
    // needs no interface. Serial 0 is never valid, and header strings must be UTF-8.
    bus::Message m = signal;
    c.change(m);
    bus::Message back;
    EXPECT_EQ(bus::Decode(bus::Encode(m), back), c.ok) << c.name;
  }
  // A path field that claims to be a string: the field's type is wrong.
  std::string bytes = bus::Encode(signal);
  // Field code 1 (the path), a one-character signature, then 'o': the path field's header, whose
  // signature letter is then changed to 's'.
  const size_t at = bytes.find(std::string("\x01\x01o", 3));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 2] = 's';
  bus::Message back;
  EXPECT_FALSE(bus::Decode(bytes, back));
}

// ---- Bus addresses

TEST(BusAddress, AddressListsAsAClientReadsThem)
{
  using Kind = bus::Endpoint::Kind;
  const char* runtime = "/run/user/1000";
  const struct
  {
    const char* variable;
    const char* runtimeDir;
    std::vector<std::pair<Kind, std::string>> endpoints; // for a refusal, a piece of its reason
  } cases[] = {
      {"unix:path=/run/user/1000/bus", runtime, {{Kind::Path, "/run/user/1000/bus"}}},
      {"unix:abstract=/tmp/dbus-abc,guid=0123", runtime, {{Kind::Abstract, "/tmp/dbus-abc"}}},
      {"unix:guid=1,path=/a%20b%2c%3B", runtime, {{Kind::Path, "/a b,;"}}},
      {"unix:path=/a%e2%82%ac", runtime, {{Kind::Path, "/a\xE2\x82\xAC"}}},
      // Tried in order: what cannot be used is refused, saying why.
      {"tcp:host=localhost,port=1;unix:path=/second", runtime,
       {{Kind::Refused, "tcp is not a Unix socket"}, {Kind::Path, "/second"}}},
      {"unix:path=/bad%2;unix:path=/good;", runtime,
       {{Kind::Refused, "not escaped"}, {Kind::Path, "/good"}}},
      {"unix:path=/a b", runtime, {{Kind::Refused, "not escaped"}}},
      {"unix:runtime=yes", runtime, {{Kind::Path, "/run/user/1000/bus"}}},
      {"unix:runtime=yes", "/run/user/7/", {{Kind::Path, "/run/user/7/bus"}}},
      {"unix:runtime=yes", "", {{Kind::Refused, "XDG_RUNTIME_DIR"}}},
      {"unix:runtime=no", runtime, {{Kind::Refused, "only yes"}}},
      {"unix:dir=/tmp", runtime, {{Kind::Refused, "server"}}},
      {"unix:tmpdir=/tmp", runtime, {{Kind::Refused, "server"}}},
      {"unix:path=/a,abstract=b", runtime, {{Kind::Refused, "both"}}},
      {"unix:path=/a,path=/b", runtime, {{Kind::Refused, "twice"}}},
      {"unix:guid=1", runtime, {{Kind::Refused, "no socket"}}},
      {"unix:path=", runtime, {{Kind::Refused, "empty"}}},
      {"unix:path", runtime, {{Kind::Refused, "without a value"}}},
      {"unix:path=/a%00b", runtime, {{Kind::Refused, "zero byte"}}},
      {"unix:abstract=a%00b", runtime, {{Kind::Abstract, std::string("a\0b", 3)}}},
      {"path=/a", runtime, {{Kind::Refused, "no transport"}}},
      // Unset: the runtime folder's socket, if there is a runtime folder.
      {"", runtime, {{Kind::Path, "/run/user/1000/bus"}}},
      {"", "", {{Kind::Refused, "XDG_RUNTIME_DIR"}}},
      {";;", runtime, {}},
  };
  for (const auto& c : cases)
  {
    // Each ';'-separated entry gives one endpoint in order, so a refused entry does not stop the
    // next. Escapes are decoded in either case; runtime=yes joins the runtime folder and "bus"
    // with a single slash ("/run/user/7/" gives "/run/user/7/bus"); a zero byte is refused in a
    // path but kept in an abstract name; ";;" holds no entries and gives none.
    const std::vector<bus::Endpoint> got = bus::SessionBusEndpoints(c.variable, c.runtimeDir);
    ASSERT_EQ(got.size(), c.endpoints.size()) << c.variable;
    for (size_t i = 0; i < got.size(); ++i)
    {
      EXPECT_EQ(got[i].kind, c.endpoints[i].first) << c.variable << " #" << i;
      // A refusal's name is its reason, checked only for the expected piece.
      if (got[i].kind == Kind::Refused)
        EXPECT_NE(got[i].name.find(c.endpoints[i].second), std::string::npos) << c.variable << ": " << got[i].name;
      else
        EXPECT_EQ(got[i].name, c.endpoints[i].second) << c.variable;
    }
  }
}

TEST(PortalPieces, RequestPathsUrisAndResponses)
{
  // The request path is the caller's unique name without ':' and with '.' turned to '_', then the
  // handle token: ":1.42" becomes "1_42".
  EXPECT_EQ(PortalFileChooser::RequestPath(":1.42", "quarnix1"),
            "/org/freedesktop/portal/desktop/request/1_42/quarnix1");
  const struct
  {
    const char* uri;
    bool ok;
    const char* path;
  } uris[] = {
      {"file:///home/u/My%20Curve.csv", true, "/home/u/My Curve.csv"},
      {"file://localhost/tmp/x", true, "/tmp/x"},
      {"file:///d%C3%A9j%c3%a0", true, "/d\xC3\xA9j\xC3\xA0"},
      {"file:///a%2", false, ""},
      {"file:///a%zz", false, ""},
      {"file://host/x", false, ""},
      {"http://example.org/x", false, ""},
      {"file:", false, ""},
  };
  // Only file URIs with an empty host or localhost are read; escapes are decoded in either case,
  // and on failure the path stays empty.
  for (const auto& u : uris)
  {
    std::string path;
    EXPECT_EQ(PortalFileChooser::PathFromUri(u.uri, path), u.ok) << u.uri;
    EXPECT_EQ(path, u.path) << u.uri;
  }
}

// A session bus in memory: every message sent is decoded and logged, and the script
// answers it with messages the chooser then receives, one per read. Nothing queued: the bus
// hangs up, unless it is silent (then it just says nothing). Waiting moves its clock on.
class FakeBus : public IBusTransport
{
public:
  // Records every endpoint tried; opens decides whether the connection succeeds.
  bool Open(const bus::Endpoint& where) override
  {
    opened.push_back(where.name);
    return opens;
  }
  // No real descriptor, so there is nothing for the chooser to poll.
  int Descriptor() const override { return -1; }
  // The chooser may send several messages in one write, and MessageLength splits them; a partial
  // message fails the send. Each message is logged before the script's replies are queued, so
  // answers arrive only after what they answer.
  bool Send(const std::string& bytes) override
  {
    std::string rest = bytes;
    while (!rest.empty())
    {
      const int64_t n = bus::MessageLength(rest);
      if (n <= 0 || size_t(n) > rest.size())
        return false;
      bus::Message m;
      EXPECT_TRUE(bus::Decode(rest.substr(0, size_t(n)), m));
      rest.erase(0, size_t(n));
      sent.push_back(m);
      if (script)
        for (std::string& reply : script(m))
          incoming.push_back(std::move(reply));
    }
    return true;
  }
  // Hands out one queued message per call, appended to what the caller has already buffered. With
  // nothing queued, false means a hang-up, while silent gives true with no data.
  bool Receive(std::string& into) override
  {
    if (incoming.empty())
      return silent;
    into += incoming.front();
    incoming.pop_front();
    return true;
  }
  // Nothing really waits; the fake clock just moves on, and the chooser reads it through its clock
  // function.
  void Wait(int ms) override { now += ms; }
  void Close() override { ++closes; }

  bool opens = true;
  bool silent = false;
  int64_t now = 0;
  std::vector<std::string> opened;
  std::vector<bus::Message> sent;
  std::deque<std::string> incoming;
  // A null script means nothing is ever answered.
  std::function<std::vector<std::string>(const bus::Message&)> script;
  int closes = 0;
};

const char kAddress[] = "unix:path=/run/user/1000/bus";
// With an empty runtime folder only the address's own path is used.
const std::vector<bus::Endpoint> kBus = bus::SessionBusEndpoints(kAddress, "");
// The handle the chooser predicts from ":1.42", the unique name the scripts give in reply to
// Hello, with the first token.
const std::string kHandle = "/org/freedesktop/portal/desktop/request/1_42/quarnix1";

// The options of a chooser call, by key: their variant signatures and, for strings and
// byte strings, their values.
std::map<std::string, std::string> Options(const bus::Message& call, std::string& parent, std::string& title)
{
  // The body is ssa{sv}: the parent window, the title, then the options. Values other than strings
  // and byte strings are recorded by their signature and skipped, so the reader still reaches the
  // end.
  std::map<std::string, std::string> out;
  bus::Reader r(call.body, false);
  parent = r.String();
  title = r.String();
  const size_t end = r.BeginArray(8);
  while (r.InArray(end))
  {
    r.BeginStruct();
    const std::string key = r.String();
    const std::string type = r.Signature();
    if (type == "s")
      out[key] = "s:" + r.String();
    else if (type == "ay")
    {
      std::string bytes;
      const size_t bytesEnd = r.BeginArray(1);
      while (r.InArray(bytesEnd))
        bytes.push_back(static_cast<char>(r.Byte()));
      out[key] = "ay:" + bytes;
    }
    else
    {
      out[key] = type;
      r.Skip(type);
    }
  }
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.AtEnd());
  return out;
}

// The messages sent, by member.
std::vector<std::string> Members(const std::vector<bus::Message>& sent)
{
  std::vector<std::string> out;
  for (const bus::Message& m : sent)
    out.push_back(m.member);
  return out;
}

// The usual bus: Hello and GetNameOwner answered by the bus, the chooser call answered by
// the portal with the handle, then the response given.
std::function<std::vector<std::string>(const bus::Message&)> PortalScript(
    std::function<std::vector<std::string>()> response, std::string handle = kHandle)
{
  // Replies carry the serial of the call they answer. The chooser call's reply comes from
  // kPortalUnique with the handle, and response() is called afresh for each such call, so its
  // messages follow that reply.
  return [response, handle](const bus::Message& m) -> std::vector<std::string> {
    if (m.member == "Hello")
      return {Reply(m.serial, "s", StringValue(":1.42"))};
    if (m.member == "GetNameOwner")
      return {Reply(m.serial, "s", StringValue(kPortalUnique))};
    if (m.member == "OpenFile" || m.member == "SaveFile")
    {
      std::vector<std::string> out{Reply(m.serial, "o", StringValue(handle), bus::kMethodReturn, kPortalUnique)};
      for (std::string& r : response())
        out.push_back(r);
      return out;
    }
    return {};
  };
}

class Portal : public ::testing::Test
{
protected:
  void Answer(std::function<std::vector<std::string>()> response, std::string handle = kHandle)
  {
    fake.script = PortalScript(std::move(response), std::move(handle));
  }
  // Action 1 saves and proposes a name; action 0 opens. Folder, extension and parent window are
  // the same for every call.
  Outcome Ask(int32_t action, std::string& path)
  {
    return chooser.Ask(kBus, action, "/home/u/", action == 1 ? "curve.csv" : "", "csv", "x11:3a00005", nullptr, path);
  }

  FakeBus fake;
  // The clock lambda lets the chooser read the fake bus's time, which only Wait moves.
  PortalFileChooser chooser{fake, 1000, [this] { return fake.now; }};
};

TEST_F(Portal, OpeningAFile)
{
  // Response code 0 with one URI: the choice succeeded.
  Answer([] { return std::vector<std::string>{Response(kHandle, 0, {"file:///home/u/My%20Curve.csv"})}; });
  std::string path;
  EXPECT_EQ(Ask(0, path), Outcome::Chosen);
  EXPECT_EQ(path, "/home/u/My Curve.csv");
  // Only the first endpoint is opened, and the connection is closed once the request ends.
  ASSERT_EQ(fake.opened, (std::vector<std::string>{"/run/user/1000/bus"}));
  EXPECT_EQ(fake.closes, 1);
  // Hello, who owns the portal's name, the match for the portal's response, the call.
  ASSERT_EQ(Members(fake.sent), (std::vector<std::string>{"Hello", "GetNameOwner", "AddMatch", "OpenFile"}));
  bus::Reader owner(fake.sent[1].body, false);
  EXPECT_EQ(owner.String(), "org.freedesktop.portal.Desktop");
  // The match is added without waiting for a reply.
  EXPECT_EQ(fake.sent[2].flags, bus::kNoReplyExpected);
  bus::Reader rule(fake.sent[2].body, false);
  // The rule admits only Response signals on the Request interface, at the handle's path and from
  // one sender.
  EXPECT_EQ(rule.String(), "type='signal',sender=':1.9',interface='org.freedesktop.portal.Request',member='Response',"
                           "path='" + kHandle + "'");
  const bus::Message& call = fake.sent[3];
  EXPECT_EQ(call.destination, "org.freedesktop.portal.Desktop");
  EXPECT_EQ(call.path, "/org/freedesktop/portal/desktop");
  EXPECT_EQ(call.interface, "org.freedesktop.portal.FileChooser");
  EXPECT_EQ(call.signature, "ssa{sv}");
  // Serials strictly increase across the messages of one connection.
  for (size_t i = 1; i < fake.sent.size(); ++i)
    EXPECT_LT(fake.sent[i - 1].serial, fake.sent[i].serial);
  std::string parent, title;
  const auto options = Options(call, parent, title);
  EXPECT_EQ(parent, "x11:3a00005");
  EXPECT_EQ(title, "Open");
  EXPECT_EQ(options.at("handle_token"), "s:quarnix1");
  EXPECT_EQ(options.at("modal"), "b");
  EXPECT_EQ(options.at("filters"), "a(sa(us))");
  // The folder goes as a byte string with its terminating NUL.
  EXPECT_EQ(options.at("current_folder"), std::string("ay:/home/u/") + '\0');
  // Opening proposes no file name.
  EXPECT_EQ(options.count("current_name"), 0u);
}

TEST_F(Portal, SavingAndOlderPortalsAnsweringElsewhere)
{
  const std::string theirs = "/org/freedesktop/portal/desktop/request/other";
  // The script's reply to the call names theirs instead of kHandle.
  Answer(
      [theirs] {
        // A response at the predicted path is not this request's once the portal named another.
        return std::vector<std::string>{Response(kHandle, 0, {"file:///wrong"}),
                                        Response(theirs, 0, {"file:///home/u/saved.csv"})};
      },
      theirs);
  std::string path;
  EXPECT_EQ(Ask(1, path), Outcome::Chosen);
  EXPECT_EQ(path, "/home/u/saved.csv");
  // A second AddMatch follows the reply, for the path the portal named.
  ASSERT_EQ(Members(fake.sent),
            (std::vector<std::string>{"Hello", "GetNameOwner", "AddMatch", "SaveFile", "AddMatch"}));
  std::string parent, title;
  const auto options = Options(fake.sent[3], parent, title);
  EXPECT_EQ(title, "Save As");
  EXPECT_EQ(options.at("current_name"), "s:curve.csv");
  EXPECT_EQ(options.at("handle_token"), "s:quarnix1");
  bus::Reader rule(fake.sent[4].body, false);
  const std::string text = rule.String();
  EXPECT_NE(text.find("path='" + theirs + "'"), std::string::npos);
  EXPECT_NE(text.find("sender=':1.9'"), std::string::npos);

  // A name that is no UTF-8 cannot go as a string: no name is proposed.
  fake.sent.clear();
  // Called directly with the non-UTF-8 name; the request still succeeds.
  EXPECT_EQ(chooser.Ask(kBus, 1, "/home/u/", "caf\xE9.csv", "csv", "", nullptr, path), Outcome::Chosen);
  EXPECT_EQ(Options(fake.sent[3], parent, title).count("current_name"), 0u);
}

TEST_F(Portal, OnlyThePortalsOwnAnswersCount)
{
  // Others on the bus send a Response first: from another connection, from the bus, at
  // another path, and one that names no sender; and an answer to the call from a stranger.
  Answer([] {
    return std::vector<std::string>{
        Response(kHandle, 0, {"file:///injected/by/another"}, ":1.66"),
        Response(kHandle, 0, {"file:///injected/as/the/bus"}, kBusName),
        Response(kHandle, 0, {"file:///injected/without/sender"}, ""),
        Response(kHandle + "x", 0, {"file:///another/request"}),
        Response(kHandle, 0, {"file:///home/u/real.csv"}),
    };
  });
  std::string path;
  // Only the last response, from the portal at the handle's path, is taken; each earlier one is
  // passed over.
  EXPECT_EQ(Ask(0, path), Outcome::Chosen);
  EXPECT_EQ(path, "/home/u/real.csv");

  // An answer to the call that is not from the portal is not the portal's.
  fake.script = [](const bus::Message& m) -> std::vector<std::string> {
    if (m.member == "Hello")
      return {Reply(m.serial, "s", StringValue(":1.42"))};
    if (m.member == "GetNameOwner")
      return {Reply(m.serial, "s", StringValue(kPortalUnique)),
              Reply(m.serial, "s", StringValue(":1.66"), bus::kMethodReturn, ":1.66")};
    if (m.member == "OpenFile")
      return {Reply(m.serial, "o", StringValue("/elsewhere"), bus::kMethodReturn, ":1.66"),
              Reply(m.serial, "o", StringValue(kHandle), bus::kMethodReturn, kPortalUnique),
              Response("/elsewhere", 0, {"file:///by/the/stranger"}, ":1.66"),
              Response(kHandle, 1, {})};
    return {};
  };
  EXPECT_EQ(Ask(0, path), Outcome::Cancelled);
  EXPECT_EQ(path, "");
  // No match was added for the stranger's path.
  for (const bus::Message& m : fake.sent)
    EXPECT_EQ(m.body.find("/elsewhere"), std::string::npos) << m.member;
}

TEST_F(Portal, WhatEachEndingGives)
{
  // A signal header ('l', type 4, version 1) with an enormous body length and nothing after it,
  // which cannot be decoded.
  const std::string garbage = Bytes({'l', 4, 0, 1, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0});
  const struct
  {
    const char* name;
    std::function<std::vector<std::string>()> response;
    Outcome outcome;
  } cases[] = {
      {"cancelled", [] { return std::vector<std::string>{Response(kHandle, 1, {})}; }, Outcome::Cancelled},
      {"ended otherwise", [] { return std::vector<std::string>{Response(kHandle, 2, {})}; }, Outcome::Cancelled},
      {"hung up after taking the request", [] { return std::vector<std::string>{}; }, Outcome::Failed},
      {"two files", [] { return std::vector<std::string>{Response(kHandle, 0, {"file:///a", "file:///b"})}; },
       Outcome::Failed},
      {"no file", [] { return std::vector<std::string>{Response(kHandle, 0, {})}; }, Outcome::Failed},
      {"not a local file", [] { return std::vector<std::string>{Response(kHandle, 0, {"sftp://h/x"})}; },
       Outcome::Failed},
      {"a line break", [] { return std::vector<std::string>{Response(kHandle, 0, {"file:///a%0Ab"})}; },
       Outcome::Failed},
      {"not UTF-8", [] { return std::vector<std::string>{Response(kHandle, 0, {"file:///caf%E9"})}; },
       Outcome::Failed},
      {"a URI not UTF-8", [] { return std::vector<std::string>{Response(kHandle, 0, {"file:///caf\xE9"})}; },
       Outcome::Failed},
      {"garbage", [garbage] { return std::vector<std::string>{garbage}; }, Outcome::Failed},
  };
  for (const auto& c : cases)
  {
    // A fresh bus and chooser for each case, so counts and stored trouble start from nothing.
    FakeBus bus;
    PortalFileChooser fresh(bus);
    bus.script = PortalScript(c.response);
    // Seeded with "stale" to show that every ending clears the path.
    std::string path = "stale";
    EXPECT_EQ(fresh.Ask(kBus, 0, "", "", "csv", "", nullptr, path), c.outcome) << c.name;
    EXPECT_EQ(path, "") << c.name;
    EXPECT_EQ(bus.closes, 1) << c.name;
    // Each failure leaves a description in Trouble; a cancel leaves it empty.
    EXPECT_EQ(fresh.Trouble().empty(), c.outcome == Outcome::Cancelled) << c.name << ": " << fresh.Trouble();
  }
}

TEST_F(Portal, WithoutABusOrAPortalAnotherChooserServes)
{
  std::string path;
  // No endpoints at all.
  EXPECT_EQ(chooser.Ask({}, 0, "", "", "csv", "", nullptr, path), Outcome::Unavailable);
  // Both entries are refused, so nothing is opened.
  EXPECT_EQ(chooser.Ask(bus::SessionBusEndpoints("unix:dir=/tmp;tcp:host=a", "/run/user/1"), 0, "", "", "csv", "",
                        nullptr, path),
            Outcome::Unavailable);
  EXPECT_TRUE(fake.opened.empty());
  // Every endpoint is tried in order.
  fake.opens = false;
  EXPECT_EQ(chooser.Ask(bus::SessionBusEndpoints("unix:path=/a;unix:dir=/b;unix:abstract=c", ""), 0, "", "", "csv",
                        "", nullptr, path),
            Outcome::Unavailable);
  // The refused dir entry is passed over, and each usable one is tried after the one before it
  // fails to open.
  EXPECT_EQ(fake.opened, (std::vector<std::string>{"/a", "c"}));
  fake.opens = true;
  // The portal has no file chooser, or the bus could not deliver the call: an error.
  fake.silent = true;
  // OpenFile is answered with an error, first from the portal, then from the bus; silent keeps the
  // connection open, so only the error can end the request.
  for (const char* from : {kPortalUnique, kBusName})
  {
    fake.script = [from](const bus::Message& m) -> std::vector<std::string> {
      if (m.member == "Hello")
        return {Reply(m.serial, "s", StringValue(":1.42"))};
      if (m.member == "GetNameOwner")
        return {Reply(m.serial, "s", StringValue(kPortalUnique))};
      if (m.member == "OpenFile")
        return {Reply(m.serial, "", "", bus::kError, from)};
      return {};
    };
    fake.now = 0;
    EXPECT_EQ(Ask(0, path), Outcome::Unavailable) << from;
    EXPECT_LT(fake.now, 1000) << from; // before the time-out
  }
  fake.silent = false;
  // No answer to Hello at all.
  fake.script = nullptr;
  // With silent off and nothing queued, Receive reports a hang-up before Hello is answered.
  EXPECT_EQ(Ask(0, path), Outcome::Unavailable);
}

TEST_F(Portal, APortalNotRunningIsStartedOnce)
{
  int owners = 0;
  bool started = false;
  fake.script = [&](const bus::Message& m) -> std::vector<std::string> {
    // Until StartServiceByName has been called, GetNameOwner fails from the bus with
    // NameHasNoOwner.
    if (m.member == "GetNameOwner" && !started)
      return {Reply(m.serial, "", "", bus::kError, kBusName, "org.freedesktop.DBus.Error.NameHasNoOwner")};
    if (m.member == "GetNameOwner")
      ++owners;
    if (m.member == "StartServiceByName")
    {
      started = true;
      bus::Writer w;
      w.U32(1);
      return {Reply(m.serial, "u", w.Data())};
    }
    // Everything else falls to the usual portal script.
    return PortalScript([] { return std::vector<std::string>{Response(kHandle, 0, {"file:///x"})}; })(m);
  };
  std::string path;
  EXPECT_EQ(Ask(0, path), Outcome::Chosen);
  EXPECT_EQ(Members(fake.sent),
            (std::vector<std::string>{"Hello", "GetNameOwner", "StartServiceByName", "GetNameOwner", "AddMatch",
                                      "OpenFile"}));
  bus::Reader r(fake.sent[2].body, false);
  EXPECT_EQ(r.String(), "org.freedesktop.portal.Desktop");
  // The owner is asked again exactly once after starting.
  EXPECT_EQ(owners, 1);

  // Started, yet still nobody owns the name; or it cannot be started: no portal.
  for (const bool startable : {true, false})
  {
    fake.script = [startable](const bus::Message& m) -> std::vector<std::string> {
      if (m.member == "Hello")
        return {Reply(m.serial, "s", StringValue(":1.42"))};
      if (m.member == "GetNameOwner")
        return {Reply(m.serial, "", "", bus::kError, kBusName, "org.freedesktop.DBus.Error.NameHasNoOwner")};
      if (m.member == "StartServiceByName")
        return {startable ? Reply(m.serial, "u", Bytes({1, 0, 0, 0})) : Reply(m.serial, "", "", bus::kError)};
      return {};
    };
    fake.sent.clear();
    EXPECT_EQ(Ask(0, path), Outcome::Unavailable) << startable;
    // Startable: Hello, GetNameOwner, StartServiceByName and a second GetNameOwner, then giving
    // up; not startable: the second GetNameOwner is never sent.
    EXPECT_EQ(Members(fake.sent).size(), startable ? 4u : 3u) << startable;
  }
}

TEST_F(Portal, EveryCallEndsWithinItsTimeOut)
{
  // A bus that takes every message and answers the calls up to a point, then never again:
  // the request ends once the time-out has passed since the unanswered call, and not before.
  fake.silent = true;
  for (const char* unanswered : {"Hello", "GetNameOwner", "OpenFile"})
  {
    // The portal's part gives no response, so OpenFile is answered with the handle only.
    auto portal = PortalScript([] { return std::vector<std::string>{}; });
    // The lambda captures unanswered by reference, so it sees the loop's current member.
    fake.script = [&](const bus::Message& m) -> std::vector<std::string> {
      return m.member == unanswered ? std::vector<std::string>{} : portal(m);
    };
    fake.sent.clear();
    fake.closes = 0;
    std::string path;
    // Start sends and returns at once; Step does the rest, each call reading what has arrived.
    ASSERT_EQ(chooser.Start(kBus, 0, "", "", "csv", ""), Outcome::Waiting);
    int64_t sentAt = -1;
    Outcome outcome = Outcome::Waiting;
    // Waits of at most 7 ms let the test see where the limit falls; the cap of 100000 steps keeps
    // a chooser that never ends from hanging the test.
    for (int step = 0; step < 100000 && outcome == Outcome::Waiting; ++step)
    {
      // sentAt is the fake time at which the unanswered message first appears among those sent.
      if (sentAt < 0 && !fake.sent.empty() && fake.sent.back().member == unanswered)
        sentAt = fake.now;
      const int due = chooser.WaitMs();
      ASSERT_GE(due, 0) << unanswered; // a call is always pending: there is a time limit
      fake.Wait(std::min(due, 7));
      outcome = chooser.Step(path);
    }
    EXPECT_EQ(outcome, Outcome::Unavailable) << unanswered;
    ASSERT_GE(sentAt, 0) << unanswered;
    // Exactly 1000 ms: the request does not end before the limit, and waiting no longer than
    // WaitMs means no step overshoots it.
    EXPECT_EQ(fake.now - sentAt, 1000) << unanswered;
    EXPECT_EQ(fake.closes, 1) << unanswered;
    EXPECT_NE(chooser.Trouble().find("in time"), std::string::npos) << chooser.Trouble();
  }

  // The user's choosing has no time limit; it ends when the bus hangs up.
  Answer([] { return std::vector<std::string>{}; });
  std::string path;
  ASSERT_EQ(chooser.Start(kBus, 0, "", "", "csv", ""), Outcome::Waiting);
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(chooser.Step(path), Outcome::Waiting);
  // -1: no time limit while the user chooses.
  EXPECT_EQ(chooser.WaitMs(), -1);
  fake.Wait(1000000);
  // Silent: still waiting after a very long wait.
  EXPECT_EQ(chooser.Step(path), Outcome::Waiting);
  fake.silent = false;
  // With silent off, the empty queue reads as a hang-up.
  EXPECT_EQ(chooser.Step(path), Outcome::Failed);
  EXPECT_NE(chooser.Trouble().find("closed"), std::string::npos) << chooser.Trouble();
  EXPECT_EQ(chooser.Step(path), Outcome::Failed); // and says so again
}

TEST_F(Portal, CancellingClosesThePortalsRequest)
{
  fake.silent = true;
  // The second request's handle: the first is cancelled before the portal is asked.
  const std::string second = "/org/freedesktop/portal/desktop/request/1_42/quarnix2";
  Answer([] { return std::vector<std::string>{}; }, second);
  std::string path;
  // Cancelled before the portal was asked: nothing to close.
  ASSERT_EQ(chooser.Start(kBus, 0, "", "", "csv", ""), Outcome::Waiting);
  chooser.Cancel();
  // Only Hello has gone when Cancel comes, so no Close is sent, yet the connection is closed.
  EXPECT_EQ(Members(fake.sent), (std::vector<std::string>{"Hello"}));
  EXPECT_EQ(fake.closes, 1);
  EXPECT_EQ(chooser.Step(path), Outcome::Cancelled);
  // After cancelling, no descriptor is left to poll.
  EXPECT_EQ(chooser.Descriptor(), -1);

  // Cancelled while the user chooses: the request is closed and the connection dropped.
  fake.sent.clear();
  ASSERT_EQ(chooser.Start(kBus, 0, "", "", "csv", ""), Outcome::Waiting);
  // Steps until the call has gone and every scripted reply has been read, so the request is where
  // the user chooses.
  while (fake.sent.size() < 4 || !fake.incoming.empty())
    ASSERT_EQ(chooser.Step(path), Outcome::Waiting);
  chooser.Cancel();
  EXPECT_EQ(fake.closes, 2);
  ASSERT_EQ(Members(fake.sent), (std::vector<std::string>{"Hello", "GetNameOwner", "AddMatch", "OpenFile", "Close"}));
  const bus::Message& close = fake.sent.back();
  EXPECT_EQ(close.path, second);
  EXPECT_EQ(close.interface, "org.freedesktop.portal.Request");
  EXPECT_EQ(close.destination, "org.freedesktop.portal.Desktop");
  // Close goes to the request path without waiting for a reply.
  EXPECT_EQ(close.flags, bus::kNoReplyExpected);
  EXPECT_EQ(chooser.Step(path), Outcome::Cancelled);
  // A new request starts afresh, with a token of its own.
  fake.sent.clear();
  ASSERT_EQ(chooser.Start(kBus, 0, "", "", "csv", ""), Outcome::Waiting);
  EXPECT_EQ(Members(fake.sent), (std::vector<std::string>{"Hello"}));
}

// The desktop dialogs ask the portal first and fall back to the programs.
class ZenityOnly : public ICommandRunner
{
public:
  // A command that has already finished, printing a path with a trailing newline.
  class Finished : public IRunningCommand
  {
  public:
    int Descriptor() const override { return -1; }
    int WaitMs() const override { return 0; }
    void Wait(int) override {}
    bool Step(CommandResult& r) override
    {
      r.started = true;
      r.exitCode = 0;
      r.output = "/from/zenity\n";
      return true;
    }
    void Cancel() override {}
  };
  // Only zenity is found; every other chooser program is absent.
  std::string Find(const char* program) override { return std::string(program) == "zenity" ? "/usr/bin/zenity" : ""; }
  std::unique_ptr<IRunningCommand> Launch(const std::vector<std::string>&, size_t) override
  {
    ++runs;
    return std::make_unique<Finished>();
  }
  // Start reports failure for any command.
  bool Start(const std::vector<std::string>&) override { return false; }
  std::string Environment(const char* name) override
  {
    const std::string n = name;
    // The bus address can be changed; XDG_RUNTIME_DIR reads "/run/user/5", and every other
    // variable reads "/home/u".
    return n == "DBUS_SESSION_BUS_ADDRESS" ? address : n == "XDG_RUNTIME_DIR" ? "/run/user/5" : "/home/u";
  }
  int runs = 0;
  std::string address = kAddress;
};

TEST_F(Portal, TheDesktopDialogsAskThePortalFirst)
{
  ZenityOnly runner;
  std::vector<std::string> messages;
  // The message callback records each text and answers 1.
  DesktopDialogs dialogs(runner, [&](const char* text, const char*, int32_t) {
    messages.push_back(text);
    return 1;
  });
  dialogs.SetPortal(&chooser, "x11:1");
  Answer([] { return std::vector<std::string>{Response(kHandle, 0, {"file:///data/soft"})}; });
  GrowString file("/data/last.csv"), directory("");
  dialogs.AskForFile(file, 1, directory, "csv");
  // Saving with extension csv: the portal's "/data/soft" gets ".csv" added, and the directory
  // becomes the chosen file's folder with a trailing slash.
  EXPECT_STREQ(file.Get(), "/data/soft.csv");
  EXPECT_STREQ(directory.Get(), "/data/");
  // The portal served, so zenity never ran.
  EXPECT_EQ(runner.runs, 0);
  // The last file's path is given to the portal as its folder and name.
  std::string parent, title;
  const auto options = Options(fake.sent.back(), parent, title);
  EXPECT_EQ(options.at("current_folder"), std::string("ay:/data/") + '\0');
  EXPECT_EQ(options.at("current_name"), "s:last.csv");
  EXPECT_EQ(parent, "x11:1");

  // Without an address, the runtime folder's bus.
  runner.address = "";
  fake.opened.clear();
  dialogs.AskForFile(file, 1, directory, "csv");
  // The address is now empty, so the endpoint comes from XDG_RUNTIME_DIR plus "/bus".
  EXPECT_EQ(fake.opened, (std::vector<std::string>{"/run/user/5/bus"}));
  runner.address = kAddress;

  // A portal that took the request but broke: a message, and no second chooser.
  Answer([] { return std::vector<std::string>{}; });
  dialogs.AskForFile(file, 0, directory, "csv");
  // The portal hung up after taking the request: the file is cleared, the user is told once, and
  // zenity is not tried.
  EXPECT_STREQ(file.Get(), "");
  EXPECT_EQ(messages, (std::vector<std::string>{DesktopDialogs::kUnusableMessage}));
  EXPECT_EQ(runner.runs, 0);

  // No portal: zenity serves.
  fake.opens = false;
  dialogs.AskForFile(file, 0, directory, "csv");
  // The bus cannot be opened: zenity's output is taken without its newline, and opening adds no
  // extension.
  EXPECT_STREQ(file.Get(), "/from/zenity");
  EXPECT_EQ(runner.runs, 1);
}

TEST_F(Portal, TheDesktopDialogsAskWithoutBlocking)
{
  ZenityOnly runner;
  DesktopDialogs dialogs(runner, nullptr);
  dialogs.SetPortal(&chooser, "");
  using State = DesktopDialogs::FileAnswer::State;
  // Silent, so the waiting steps see no hang-up.
  fake.silent = true;
  Answer([] { return std::vector<std::string>{}; });
  // The portal's request runs until its answer comes, Step by Step.
  dialogs.BeginAskForFile("curve.csv", 1, "/data", "csv");
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(dialogs.StepAskForFile().state, State::Waiting);
  // The portal's response arrives only now, as if after the user chose.
  fake.incoming.push_back(Response(kHandle, 0, {"file:///data/new"}));
  const DesktopDialogs::FileAnswer chosen = dialogs.StepAskForFile();
  EXPECT_EQ(chosen.state, State::Chosen);
  EXPECT_EQ(chosen.file, "/data/new.csv");
  EXPECT_EQ(chosen.directory, "/data/");
  EXPECT_EQ(dialogs.StepAskForFile().file, "/data/new.csv"); // said again

  // Cancelled by the caller: the portal's request is closed.
  fake.sent.clear();
  dialogs.BeginAskForFile("curve.csv", 1, "/data", "csv");
  while (fake.sent.size() < 4)
    ASSERT_EQ(dialogs.StepAskForFile().state, State::Waiting);
  dialogs.CancelAskForFile();
  EXPECT_EQ(Members(fake.sent).back(), "Close");
  EXPECT_EQ(dialogs.StepAskForFile().state, State::Cancelled);
  // Cancelling leaves no descriptor.
  EXPECT_EQ(dialogs.Descriptor(), -1);
  EXPECT_EQ(runner.runs, 0);

  // No portal answers in time: zenity serves, within the same request.
  fake.script = nullptr;
  dialogs.BeginAskForFile("", 0, "/data", "csv");
  DesktopDialogs::FileAnswer answer;
  while ((answer = dialogs.StepAskForFile()).state == State::Waiting)
    fake.Wait(std::max(dialogs.WaitMs(), 1));
  EXPECT_EQ(answer.state, State::Chosen);
  EXPECT_EQ(answer.file, "/from/zenity");
  EXPECT_EQ(runner.runs, 1);
}
} // namespace
