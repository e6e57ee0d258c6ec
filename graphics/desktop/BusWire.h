// The few pieces of the D-Bus wire format the desktop portal's file chooser needs: writing
// a method call, and reading the messages the bus sends back (their header fields, and
// bodies read by signature, unknown values skipped). Little-endian out, either order in.
// Everything read is checked as the bus defines it: strings are UTF-8 without zero bytes,
// object paths and signatures are well-formed, booleans are 0 or 1; a message with any
// value that is not is malformed as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bus
{
enum MessageType : uint8_t { kMethodCall = 1, kMethodReturn = 2, kError = 3, kSignal = 4 };
constexpr uint8_t kNoReplyExpected = 0x1;
// Messages longer than this are refused whole (the bus allows far more; the chooser's
// answers are small).
constexpr size_t kMaxMessage = 1u << 20;

// Values appended with the alignment the wire format asks for, counted from the body's
// start (which the message keeps 8-aligned).
class Writer
{
public:
  void Byte(uint8_t v);
  void Bool(bool v) { U32(v ? 1u : 0u); }
  void U32(uint32_t v);
  void String(const std::string& s); // also an object path
  void Signature(const std::string& s);
  // An array: Begin returns its mark; End writes its length. elementAlignment is 8 for
  // structs and dict entries, else the element's own.
  struct ArrayMark
  {
    size_t lengthAt; // where its length goes
    size_t first;    // where its first element starts, after the padding the length does not count
  };
  ArrayMark BeginArray(size_t elementAlignment);
  void EndArray(const ArrayMark& mark);
  void BeginStruct() { Align(8); }
  // A variant's signature; its value follows.
  void Variant(const std::string& signature) { Signature(signature); }
  void Bytes(const std::string& bytes); // "ay"

  const std::string& Data() const { return data_; }

private:
  void Align(size_t n);
  std::string data_;
};

struct Message
{
  uint8_t type = 0;
  uint8_t flags = 0;
  uint32_t serial = 0;
  uint32_t replySerial = 0;
  std::string path, interface, member, errorName, destination, sender, signature;
  std::string body;
  bool bigEndian = false;
};

// The whole message: header, its fields, padding and body.
std::string Encode(const Message& message);

// The length of the message at the start of data once its fixed header is there; 0 while
// more bytes are needed, and -1 for a message that is malformed or too long.
int64_t MessageLength(const std::string& data);

// Reads a whole message (as long as MessageLength says): its header fields, each of the
// type its code asks for and those its message type needs all there, and its body checked
// against its signature. False when any of it is malformed.
bool Decode(const std::string& bytes, Message& message);

// The bus's rules for the text values: a string is well-formed UTF-8 with no zero byte; an
// object path is "/" or "/"-separated elements of [A-Za-z0-9_], none empty, no "/" at its
// end; a signature is a sequence of complete types, at most 255 bytes, nesting at most 32
// arrays and 32 structs or dict entries, a dict entry only as an array's element.
bool ValidString(const std::string& text);
bool ValidObjectPath(const std::string& path);
bool ValidSignature(const std::string& signature);

// Reads values of a body in order; every read checks bounds and alignment, and a failure
// sticks (Ok() turns false, later reads give nothing).
class Reader
{
public:
  // The reader keeps a reference to the bytes: they must outlive it.
  Reader(const std::string& body, bool bigEndian) : data_(body), big_(bigEndian) {}
  Reader(std::string&&, bool) = delete;
  bool Ok() const { return ok_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  void Seek(size_t at);
  size_t Position() const { return pos_; }
  uint8_t Byte();
  uint32_t U32();
  std::string String();
  std::string ObjectPath();
  std::string Signature();
  bool Bool();
  // An array's end position (its elements follow, aligned); 0 on failure.
  size_t BeginArray(size_t elementAlignment);
  bool InArray(size_t end) const { return ok_ && pos_ < end; }
  void BeginStruct() { Align(8); }
  // Skips one complete value of the single complete type at the start of signature.
  void Skip(const std::string& signature);

private:
  bool Align(size_t n);
  bool Need(size_t n);
  // n bytes of text and their terminator.
  std::string Text(size_t n);
  void SkipType(const std::string& signature, size_t& at, int depth);
  const std::string& data_;
  size_t pos_ = 0;
  bool big_;
  bool ok_ = true;
};

// The length of the single complete type at the start of signature (0 when there is none,
// or when it nests deeper than the bus allows).
size_t CompleteTypeLength(const std::string& signature, size_t at);
} // namespace bus
