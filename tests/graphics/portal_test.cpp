#include "graphics/BusWire.h"
#include "graphics/DesktopDialogs.h"
#include "graphics/PortalFileChooser.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using Outcome = PortalFileChooser::Outcome;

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
  const std::string want = Bytes({'l', 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 109, 0, 0, 0}) +
                           Bytes({1, 1, 'o', 0, 21, 0, 0, 0}) + "/org/freedesktop/DBus" + z + Bytes({0, 0}) +
                           Bytes({2, 1, 's', 0, 20, 0, 0, 0}) + "org.freedesktop.DBus" + z + Bytes({0, 0, 0}) +
                           Bytes({3, 1, 's', 0, 5, 0, 0, 0}) + "Hello" + z + Bytes({0, 0}) +
                           Bytes({6, 1, 's', 0, 20, 0, 0, 0}) + "org.freedesktop.DBus" + z + Bytes({0, 0, 0});
  const std::string got = bus::Encode(hello);
  EXPECT_EQ(got.size(), 128u);
  EXPECT_EQ(got, want);
  EXPECT_EQ(bus::MessageLength(got.substr(0, 15)), 0);
  EXPECT_EQ(bus::MessageLength(got), 128);
}

TEST(BusWire, MessagesComeBackAsTheyWent)
{
  bus::Writer body;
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
  for (const auto& d : damages)
  {
    std::string copy = bytes;
    d.damage(copy);
    bus::Message out;
    EXPECT_FALSE(bus::Decode(copy, out)) << d.name;
  }
  EXPECT_EQ(bus::MessageLength(std::string(16, '\0')), -1);
}

TEST(BusWire, SkippingValuesByTheirSignature)
{
  // a{sv} holding a string, a struct in a variant and an array of structs.
  bus::Writer w;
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
  w.EndArray(inner);
  w.EndArray(dict);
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
  for (const auto& t : types)
    EXPECT_EQ(bus::CompleteTypeLength(t.signature, 0), t.length) << t.signature;
  // Malformed signatures and runaway nesting fail without reading on.
  // An array of values of no bytes must fail rather than read forever.
  for (const std::string& bad : {std::string("a"), std::string("(s"), std::string(100, 'a') + "s", std::string("z"),
                                 std::string("a()"), std::string("(a())"), std::string("a{}")})
  {
    bus::Reader r(w.Data(), false);
    r.Skip(bad);
    EXPECT_FALSE(r.Ok()) << bad;
  }
  const std::string bigEndian = Bytes({0, 0, 0, 5});
  bus::Reader big(bigEndian, true);
  EXPECT_EQ(big.U32(), 5u);
}

TEST(PortalPieces, RequestPathsUrisAndResponses)
{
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
  for (const auto& u : uris)
  {
    std::string path;
    EXPECT_EQ(PortalFileChooser::PathFromUri(u.uri, path), u.ok) << u.uri;
    EXPECT_EQ(path, u.path) << u.uri;
  }
}

// A session bus in memory: every message sent is decoded and logged, and the script
// answers it with messages the chooser then receives. Nothing queued: the bus hangs up.
class FakeBus : public IBusTransport
{
public:
  bool Open(const std::string& address, const std::function<void()>&) override
  {
    opened.push_back(address);
    return opens;
  }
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
  bool Receive(std::string& into, const std::function<void()>& whileWaiting) override
  {
    if (incoming.empty())
      return false;
    if (whileWaiting)
      whileWaiting();
    into += incoming.front();
    incoming.pop_front();
    return true;
  }
  void Close() override { ++closes; }

  bool opens = true;
  std::vector<std::string> opened;
  std::vector<bus::Message> sent;
  std::deque<std::string> incoming;
  std::function<std::vector<std::string>(const bus::Message&)> script;
  int closes = 0;
};

std::string Reply(uint32_t to, const std::string& signature, const std::string& body, uint8_t type = bus::kMethodReturn)
{
  bus::Message m;
  m.type = type;
  m.serial = 1000 + to;
  m.replySerial = to;
  m.signature = signature;
  m.body = body;
  if (type == bus::kError)
    m.errorName = "org.freedesktop.DBus.Error.ServiceUnknown";
  return bus::Encode(m);
}

std::string StringBody(const std::string& s)
{
  bus::Writer w;
  w.String(s);
  return w.Data();
}

// A Response signal at path: the code, the URIs, and keys a portal adds that must be skipped.
std::string Response(const std::string& path, uint32_t code, const std::vector<std::string>& uris)
{
  bus::Writer w;
  w.U32(code);
  const auto dict = w.BeginArray(8);
  w.BeginStruct();
  w.String("choices");
  w.Variant("a(ss)");
  const auto none = w.BeginArray(8);
  w.EndArray(none);
  w.BeginStruct();
  w.String("uris");
  w.Variant("as");
  const auto list = w.BeginArray(4);
  for (const std::string& u : uris)
    w.String(u);
  w.EndArray(list);
  w.BeginStruct();
  w.String("current_filter");
  w.Variant("(sa(us))");
  w.BeginStruct();
  w.String("CSV");
  const auto patterns = w.BeginArray(8);
  w.BeginStruct();
  w.U32(0);
  w.String("*.csv");
  w.EndArray(patterns);
  w.EndArray(dict);
  bus::Message m;
  m.type = bus::kSignal;
  m.serial = 77;
  m.path = path;
  m.interface = "org.freedesktop.portal.Request";
  m.member = "Response";
  m.signature = "ua{sv}";
  m.body = w.Data();
  return bus::Encode(m);
}

const char kAddress[] = "unix:path=/run/user/1000/bus";
const std::string kHandle = "/org/freedesktop/portal/desktop/request/1_42/quarnix1";

// The options of a chooser call, by key: their variant signatures and, for strings and
// byte strings, their values.
std::map<std::string, std::string> Options(const bus::Message& call, std::string& parent, std::string& title)
{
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

class Portal : public ::testing::Test
{
protected:
  // The usual portal: Hello answered, the chooser call answered with the predicted handle,
  // then the response given.
  void Answer(std::function<std::vector<std::string>()> response, std::string handle = kHandle)
  {
    fake.script = [response, handle](const bus::Message& m) -> std::vector<std::string> {
      if (m.member == "Hello")
        return {Reply(m.serial, "s", StringBody(":1.42"))};
      if (m.member == "OpenFile" || m.member == "SaveFile")
      {
        std::vector<std::string> out{Reply(m.serial, "o", StringBody(handle))};
        for (std::string& r : response())
          out.push_back(r);
        return out;
      }
      return {};
    };
  }
  Outcome Ask(int32_t action, std::string& path)
  {
    return chooser.Ask(kAddress, action, "/home/u/", action == 1 ? "curve.csv" : "", "csv", "x11:3a00005", nullptr,
                       path);
  }

  FakeBus fake;
  PortalFileChooser chooser{fake};
};

TEST_F(Portal, OpeningAFile)
{
  Answer([] { return std::vector<std::string>{Response(kHandle, 0, {"file:///home/u/My%20Curve.csv"})}; });
  std::string path;
  EXPECT_EQ(Ask(0, path), Outcome::Chosen);
  EXPECT_EQ(path, "/home/u/My Curve.csv");
  ASSERT_EQ(fake.opened, (std::vector<std::string>{kAddress}));
  EXPECT_EQ(fake.closes, 1);
  // Hello, the match for the response, the call.
  ASSERT_EQ(fake.sent.size(), 3u);
  EXPECT_EQ(fake.sent[0].member, "Hello");
  EXPECT_EQ(fake.sent[1].member, "AddMatch");
  EXPECT_EQ(fake.sent[1].flags, bus::kNoReplyExpected);
  bus::Reader rule(fake.sent[1].body, false);
  EXPECT_EQ(rule.String(), "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" +
                               kHandle + "'");
  const bus::Message& call = fake.sent[2];
  EXPECT_EQ(call.destination, "org.freedesktop.portal.Desktop");
  EXPECT_EQ(call.path, "/org/freedesktop/portal/desktop");
  EXPECT_EQ(call.interface, "org.freedesktop.portal.FileChooser");
  EXPECT_EQ(call.member, "OpenFile");
  EXPECT_EQ(call.signature, "ssa{sv}");
  EXPECT_LT(fake.sent[0].serial, fake.sent[1].serial);
  EXPECT_LT(fake.sent[1].serial, call.serial);
  std::string parent, title;
  const auto options = Options(call, parent, title);
  EXPECT_EQ(parent, "x11:3a00005");
  EXPECT_EQ(title, "Open");
  EXPECT_EQ(options.at("handle_token"), "s:quarnix1");
  EXPECT_EQ(options.at("modal"), "b");
  EXPECT_EQ(options.at("filters"), "a(sa(us))");
  EXPECT_EQ(options.at("current_folder"), std::string("ay:/home/u/") + '\0');
  EXPECT_EQ(options.count("current_name"), 0u);
}

TEST_F(Portal, SavingAndOlderPortalsAnsweringElsewhere)
{
  const std::string theirs = "/org/freedesktop/portal/desktop/request/other";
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
  ASSERT_EQ(fake.sent.size(), 4u);
  EXPECT_EQ(fake.sent[2].member, "SaveFile");
  std::string parent, title;
  const auto options = Options(fake.sent[2], parent, title);
  EXPECT_EQ(title, "Save As");
  EXPECT_EQ(options.at("current_name"), "s:curve.csv");
  EXPECT_EQ(options.at("handle_token"), "s:quarnix1");
  EXPECT_EQ(fake.sent[3].member, "AddMatch");
  bus::Reader rule(fake.sent[3].body, false);
  EXPECT_NE(rule.String().find(theirs), std::string::npos);
}

TEST_F(Portal, WhatEachEndingGives)
{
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
      {"garbage", [garbage] { return std::vector<std::string>{garbage}; }, Outcome::Failed},
  };
  for (const auto& c : cases)
  {
    FakeBus bus;
    PortalFileChooser fresh(bus);
    fake.sent.clear();
    Answer(c.response);
    bus.script = fake.script;
    std::string path = "stale";
    EXPECT_EQ(fresh.Ask(kAddress, 0, "", "", "csv", "", nullptr, path), c.outcome) << c.name;
    EXPECT_EQ(path, "") << c.name;
    EXPECT_EQ(bus.closes, 1) << c.name;
  }
}

TEST_F(Portal, WithoutABusOrAPortalAnotherChooserServes)
{
  std::string path;
  EXPECT_EQ(chooser.Ask("", 0, "", "", "csv", "", nullptr, path), Outcome::Unavailable);
  EXPECT_TRUE(fake.opened.empty());
  fake.opens = false;
  EXPECT_EQ(Ask(0, path), Outcome::Unavailable);
  fake.opens = true;
  // The bus has no portal: the call is answered with an error.
  fake.script = [](const bus::Message& m) -> std::vector<std::string> {
    if (m.member == "Hello")
      return {Reply(m.serial, "s", StringBody(":1.42"))};
    if (m.member == "OpenFile")
      return {Reply(m.serial, "", "", bus::kError)};
    return {};
  };
  EXPECT_EQ(Ask(0, path), Outcome::Unavailable);
  // No answer to Hello at all.
  fake.script = nullptr;
  EXPECT_EQ(Ask(0, path), Outcome::Unavailable);
}

// The desktop dialogs ask the portal first and fall back to the programs.
class NoPrograms : public ICommandRunner
{
public:
  std::string Find(const char* program) override { return std::string(program) == "zenity" ? "/usr/bin/zenity" : ""; }
  CommandResult Run(const std::vector<std::string>&, size_t, const std::function<void()>&) override
  {
    ++runs;
    CommandResult r;
    r.started = true;
    r.exitCode = 0;
    r.output = "/from/zenity\n";
    return r;
  }
  bool Start(const std::vector<std::string>&) override { return false; }
  std::string Environment(const char* name) override
  {
    return std::string(name) == "DBUS_SESSION_BUS_ADDRESS" ? kAddress : "/home/u";
  }
  int runs = 0;
};

TEST_F(Portal, TheDesktopDialogsAskThePortalFirst)
{
  NoPrograms runner;
  std::vector<std::string> messages;
  DesktopDialogs dialogs(runner, [&](const char* text, const char*, int32_t) {
    messages.push_back(text);
    return 1;
  });
  dialogs.SetPortal(&chooser, "x11:1");
  Answer([] { return std::vector<std::string>{Response(kHandle, 0, {"file:///data/soft"})}; });
  GrowString file("/data/last.csv"), directory("");
  dialogs.AskForFile(file, 1, directory, "csv");
  EXPECT_STREQ(file.Get(), "/data/soft.csv");
  EXPECT_STREQ(directory.Get(), "/data/");
  EXPECT_EQ(runner.runs, 0);
  // The last file's path is given to the portal as its folder and name.
  std::string parent, title;
  const auto options = Options(fake.sent.back(), parent, title);
  EXPECT_EQ(options.at("current_folder"), std::string("ay:/data/") + '\0');
  EXPECT_EQ(options.at("current_name"), "s:last.csv");
  EXPECT_EQ(parent, "x11:1");

  // A portal that took the request but broke: a message, and no second chooser.
  Answer([] { return std::vector<std::string>{}; });
  dialogs.AskForFile(file, 0, directory, "csv");
  EXPECT_STREQ(file.Get(), "");
  EXPECT_EQ(messages, (std::vector<std::string>{DesktopDialogs::kUnusableMessage}));
  EXPECT_EQ(runner.runs, 0);

  // No portal: zenity serves.
  fake.opens = false;
  dialogs.AskForFile(file, 0, directory, "csv");
  EXPECT_STREQ(file.Get(), "/from/zenity");
  EXPECT_EQ(runner.runs, 1);
}
} // namespace
