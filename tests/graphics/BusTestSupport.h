// What the session bus tests share: the messages a bus and a portal send, built as they
// build them.
#pragma once

#include "graphics/desktop/BusWire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bustest
{
constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kPortalUnique[] = ":1.9";

// One string value, as a body or a part of one.
inline std::string StringValue(const std::string& s)
{
  bus::Writer w;
  w.String(s);
  return w.Data();
}

// An answer to the call of serial `to` from sender: a return, or an error named errorName.
inline std::string Reply(uint32_t to, const std::string& signature, const std::string& body,
                         uint8_t type = bus::kMethodReturn, const std::string& sender = kBusName,
                         const char* errorName = "org.freedesktop.DBus.Error.ServiceUnknown")
{
  bus::Message m;
  m.type = type;
  m.serial = 1000 + to;
  m.replySerial = to;
  m.sender = sender;
  m.signature = signature;
  m.body = body;
  if (type == bus::kError)
    m.errorName = errorName;
  return bus::Encode(m);
}

// A portal's Response signal at path: the code, the URIs, and keys a portal adds that must
// be skipped.
inline std::string Response(const std::string& path, uint32_t code, const std::vector<std::string>& uris,
                            const std::string& sender = kPortalUnique)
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
  m.sender = sender;
  m.signature = "ua{sv}";
  m.body = w.Data();
  return bus::Encode(m);
}
} // namespace bustest
