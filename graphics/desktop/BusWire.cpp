/*
 * Writes and reads D-Bus messages. Encode lays out the fixed header, an array of header-field
 * structs and the body with a Writer, counting alignment from the message's start. MessageLength
 * frames a message from its first 16 bytes, and Decode then reads the header fields with a Reader,
 * checks each field's type and the fields its message type needs, and walks the body by its
 * signature with Reader::Skip. A Reader failure sticks in ok_, so Decode only checks Ok() at a few
 * points. Signatures are measured and bounded by TypeLengthAt, which both ValidSignature and the
 * array case of SkipType rely on.
 */
#include "graphics/desktop/BusWire.h"

#include "core/TextIO.h"

namespace bus
{
namespace
{
// The code byte that opens each header-field struct; Encode and Decode map the same codes to
// Message members.
enum Field : uint8_t
{
  kPath = 1,
  kInterface = 2,
  kMember = 3,
  kErrorName = 4,
  kReplySerial = 5,
  kDestination = 6,
  kSender = 7,
  kSignatureField = 8,
};

// Nesting the format allows: 32 arrays and 32 structs or dict entries in a signature, and
// 64 containers in a value, variants counted.
constexpr int kMaxArrays = 32;
constexpr int kMaxStructs = 32;
constexpr int kMaxDepth = 64;
// A signature's length is carried in a single byte, so 255 is the most it can hold.
constexpr size_t kMaxSignature = 255;

// Alignment of the value whose type code is given; structs and dict entries are 8-aligned, and any
// code not listed, valid or not, gets 4.
size_t AlignmentOf(char type)
{
  switch (type)
  {
  case 'y':
  case 'g':
  case 'v': return 1;
  case 'n':
  case 'q': return 2;
  case 'x':
  case 't':
  case 'd':
  case '(':
  case '{': return 8;
  default: return 4; // b i u h s o a
  }
}

// No bounds check: callers make sure at + 4 is within data (MessageLength checks for 16 bytes
// first; Reader::U32 calls Need(4)).
uint32_t ReadU32At(const std::string& data, size_t at, bool big)
{
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
  {
    const uint32_t byte = static_cast<unsigned char>(data[at + static_cast<size_t>(i)]);
    v |= big ? byte << (8 * (3 - i)) : byte << (8 * i);
  }
  return v;
}

// Rounds n up to a multiple of alignment, which must not be 0: Padded(13, 8) = 16, Padded(16, 8) =
// 16.
size_t Padded(size_t n, size_t alignment) { return (n + alignment - 1) / alignment * alignment; }
} // namespace

// ---- Writer

void Writer::Align(size_t n) { data_.resize(Padded(data_.size(), n), '\0'); }

void Writer::Byte(uint8_t v) { data_.push_back(static_cast<char>(v)); }

// Always little-endian, matching the 'l' that Encode writes as the byte order.
void Writer::U32(uint32_t v)
{
  Align(4);
  for (int i = 0; i < 4; ++i)
    data_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The length written leaves out the terminating zero byte that follows the text.
void Writer::String(const std::string& s)
{
  U32(static_cast<uint32_t>(s.size()));
  data_ += s;
  data_.push_back('\0');
}

void Writer::Signature(const std::string& s)
{
  Byte(static_cast<uint8_t>(s.size()));
  data_ += s;
  data_.push_back('\0');
}

// Writes a zero length to patch later; the padding between the length and the first element is not
// part of the array's length. In Encode the length sits at 12 and the elements start at 16,
// already 8-aligned.
Writer::ArrayMark Writer::BeginArray(size_t elementAlignment)
{
  U32(0);
  ArrayMark mark;
  mark.lengthAt = data_.size() - 4;
  Align(elementAlignment);
  mark.first = data_.size();
  return mark;
}

void Writer::EndArray(const ArrayMark& mark)
{
  // Length is the bytes written since the first element; an empty array keeps length 0.
  const uint32_t length = static_cast<uint32_t>(data_.size() - mark.first);
  for (int i = 0; i < 4; ++i)
    data_[mark.lengthAt + static_cast<size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

void Writer::Bytes(const std::string& bytes)
{
  const ArrayMark mark = BeginArray(1);
  data_ += bytes;
  EndArray(mark);
}

// ---- Messages

std::string Encode(const Message& m)
{
  // Because the body is placed at an 8-aligned offset, a body written with alignment counted from
  // its own start stays correctly aligned here.
  Writer w;
  w.Byte('l');
  w.Byte(m.type);
  w.Byte(m.flags);
  // Protocol version, which MessageLength requires to be 1.
  w.Byte(1);
  w.U32(static_cast<uint32_t>(m.body.size()));
  w.U32(m.serial);
  const Writer::ArrayMark fields = w.BeginArray(8);
  // An empty value leaves its field out; each field is an 8-aligned struct of code, variant
  // signature and value.
  auto text = [&w](uint8_t code, const char* type, const std::string& value) {
    if (value.empty())
      return;
    w.BeginStruct();
    w.Byte(code);
    w.Variant(type);
    if (type[0] == 'g')
      w.Signature(value);
    else
      w.String(value);
  };
  text(kPath, "o", m.path);
  text(kInterface, "s", m.interface);
  text(kMember, "s", m.member);
  text(kErrorName, "s", m.errorName);
  // A reply serial of 0 means none, so the field is sent only when it is set.
  if (m.replySerial != 0)
  {
    w.BeginStruct();
    w.Byte(kReplySerial);
    w.Variant("u");
    w.U32(m.replySerial);
  }
  text(kDestination, "s", m.destination);
  text(kSender, "s", m.sender);
  text(kSignatureField, "g", m.signature);
  w.EndArray(fields);
  // This padding follows the field array and is not counted in its length; MessageLength
  // recomputes it as Padded(16 + fields, 8).
  w.BeginStruct(); // the body starts 8-aligned
  return w.Data() + m.body;
}

// Bytes 4, 8 and 12 hold the body length, the serial and the field array's length. With fields =
// 60 and body = 20 the total is Padded(76, 8) + 20 = 100. Lengths are read into 64 bits so their
// sum cannot wrap.
int64_t MessageLength(const std::string& data)
{
  if (data.size() < 16)
    return 0;
  if (data[0] != 'l' && data[0] != 'B')
    return -1;
  const bool big = data[0] == 'B';
  const uint64_t body = ReadU32At(data, 4, big);
  const uint64_t fields = ReadU32At(data, 12, big);
  const uint64_t total = Padded(16 + fields, 8) + body;
  if (data[3] != 1 || fields > kMaxMessage || body > kMaxMessage || total > kMaxMessage)
    return -1;
  return static_cast<int64_t>(total);
}

bool Decode(const std::string& bytes, Message& m)
{
  const int64_t length = MessageLength(bytes);
  // The bytes must be exactly one message, no more and no fewer.
  if (length <= 0 || static_cast<uint64_t>(length) != bytes.size())
    return false;
  // Starts from an empty message so no member keeps a value from an earlier call.
  m = Message();
  m.bigEndian = bytes[0] == 'B';
  m.type = static_cast<uint8_t>(bytes[1]);
  m.flags = static_cast<uint8_t>(bytes[2]);
  m.serial = ReadU32At(bytes, 8, m.bigEndian);
  Reader r(bytes, m.bigEndian);
  // The field array's length is at 12, already 4-aligned, so its elements start at 16.
  r.Seek(12);
  const size_t end = r.BeginArray(8);
  while (r.InArray(end))
  {
    r.BeginStruct();
    const uint8_t code = r.Byte();
    const std::string type = r.Signature();
    // The type each known field must have; the others are skipped whatever they hold.
    std::string* text = nullptr;
    const char* want = nullptr;
    switch (code)
    {
    case kPath: text = &m.path, want = "o"; break;
    case kInterface: text = &m.interface, want = "s"; break;
    case kMember: text = &m.member, want = "s"; break;
    case kErrorName: text = &m.errorName, want = "s"; break;
    case kDestination: text = &m.destination, want = "s"; break;
    case kSender: text = &m.sender, want = "s"; break;
    case kSignatureField: text = &m.signature, want = "g"; break;
    // The reply serial has no text member; it is read as a number below.
    case kReplySerial: want = "u"; break;
    default: break;
    }
    if (!want)
    {
      // An empty signature measures 0, equal to its size, so it needs its own check.
      if (CompleteTypeLength(type, 0) != type.size() || type.empty())
        return false;
      r.Skip(type);
    }
    else if (type != want)
      return false;
    else if (code == kReplySerial)
      m.replySerial = r.U32();
    else
      *text = type == "o" ? r.ObjectPath() : type == "g" ? r.Signature() : r.String();
  }
  // Where the header says the body starts, compared below with where the reader really ended up.
  const size_t bodyStart = Padded(16 + ReadU32At(bytes, 12, m.bigEndian), 8);
  r.BeginStruct(); // the padding before the body, which must be zero
  // A mismatch catches padding that is not zero, or a field that ran past the array's end.
  if (!r.Ok() || r.Position() != bodyStart || bodyStart > bytes.size() || m.serial == 0)
    return false;
  // The fields each type of message cannot do without.
  const bool hasReply = m.replySerial != 0;
  switch (m.type)
  {
  case kMethodCall:
    if (m.path.empty() || m.member.empty())
      return false;
    break;
  case kMethodReturn:
    if (!hasReply)
      return false;
    break;
  case kError:
    if (!hasReply || m.errorName.empty())
      return false;
    break;
  case kSignal:
    if (m.path.empty() || m.interface.empty() || m.member.empty())
      return false;
    break;
  default: return false;
  }
  // A reader over the body alone counts alignment from the body's start, as the sender wrote it.
  m.body = bytes.substr(bodyStart);
  // The body holds exactly what its signature says, every value well-formed.
  Reader body(m.body, m.bigEndian);
  for (size_t at = 0; at < m.signature.size() && body.Ok();)
  {
    // m.signature passed ValidSignature while being read, so n is positive; were it 0, Skip would
    // fail on the empty type and end the loop.
    const size_t n = CompleteTypeLength(m.signature, at);
    body.Skip(m.signature.substr(at, n));
    at += n;
  }
  // AtEnd refuses bytes left over after the last value.
  return body.Ok() && body.AtEnd();
}

bool ValidString(const std::string& text)
{
  return text.find('\0') == std::string::npos && TextIO::ValidUtf8(text);
}

bool ValidObjectPath(const std::string& path)
{
  // "/" and "/a/b" pass; "/a//b", "/a/" and "a" fail.
  if (path.empty() || path[0] != '/')
    return false;
  if (path.size() == 1)
    return true;
  if (path.back() == '/')
    return false;
  for (size_t i = 1; i < path.size(); ++i)
  {
    const char c = path[i];
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    // A '/' straight after another '/' would make an empty element.
    if (!word && (c != '/' || path[i - 1] == '/'))
      return false;
  }
  return true;
}

// An empty signature is valid: it has no types.
bool ValidSignature(const std::string& signature)
{
  if (signature.size() > kMaxSignature)
    return false;
  for (size_t at = 0; at < signature.size();)
  {
    const size_t n = CompleteTypeLength(signature, at);
    if (n == 0)
      return false;
    at += n;
  }
  return true;
}

// ---- Reader

bool Reader::Need(size_t n)
{
  // Checking pos_ first keeps the subtraction from wrapping; once false, every later Need fails
  // too.
  if (!ok_ || pos_ > data_.size() || data_.size() - pos_ < n)
    ok_ = false;
  return ok_;
}

bool Reader::Align(size_t n)
{
  // Padding bytes must be zero; the position still moves past them when one is not.
  const size_t to = Padded(pos_, n);
  if (!Need(to - pos_))
    return false;
  for (; pos_ < to; ++pos_)
    if (data_[pos_] != '\0')
      ok_ = false;
  return ok_;
}

void Reader::Seek(size_t at)
{
  // An out-of-range seek fails the reader and leaves the position where it was.
  if (at > data_.size())
    ok_ = false;
  else
    pos_ = at;
}

uint8_t Reader::Byte()
{
  if (!Need(1))
    return 0;
  return static_cast<uint8_t>(data_[pos_++]);
}

uint32_t Reader::U32()
{
  if (!Align(4) || !Need(4))
    return 0;
  const uint32_t v = ReadU32At(data_, pos_, big_);
  pos_ += 4;
  return v;
}

std::string Reader::String()
{
  // A failed U32 leaves ok_ false, so Text fails too and an empty string is returned.
  std::string s = Text(U32());
  if (!ValidString(s))
    ok_ = false;
  return ok_ ? s : std::string();
}

std::string Reader::ObjectPath()
{
  std::string s = Text(U32());
  if (!ValidObjectPath(s))
    ok_ = false;
  return ok_ ? s : std::string();
}

std::string Reader::Signature()
{
  std::string s = Text(Byte());
  if (!ValidSignature(s))
    ok_ = false;
  return ok_ ? s : std::string();
}

bool Reader::Bool()
{
  // Anything but 0 or 1 fails the reader.
  const uint32_t v = U32();
  if (v > 1)
    ok_ = false;
  return ok_ && v == 1;
}

std::string Reader::Text(size_t n)
{
  // The length is followed by a zero byte that must be there; zero bytes inside the text are left
  // to ValidString.
  if (!Need(n + 1) || data_[pos_ + n] != '\0')
  {
    ok_ = false;
    return std::string();
  }
  std::string s = data_.substr(pos_, n);
  pos_ += n + 1;
  return s;
}

size_t Reader::BeginArray(size_t elementAlignment)
{
  const uint32_t length = U32();
  // The length counts only the elements, after the padding, and must fit in the bytes left. On
  // failure 0 is returned, and InArray(0) is false.
  if (!ok_ || length > kMaxMessage || !Align(elementAlignment) || !Need(length))
  {
    ok_ = false;
    return 0;
  }
  return pos_ + length;
}

void Reader::Skip(const std::string& signature)
{
  size_t at = 0;
  SkipType(signature, at, 0);
}

void Reader::SkipType(const std::string& sig, size_t& at, int depth)
{
  // depth counts containers entered, variants included; recursion is bounded by kMaxDepth.
  if (!ok_ || at >= sig.size() || depth > kMaxDepth)
  {
    ok_ = false;
    return;
  }
  const char type = sig[at++];
  switch (type)
  {
  case 'y': Byte(); return;
  case 'n':
  case 'q':
    // 'n' and 'q' are two bytes of any value, so only alignment and room are checked.
    if (Align(2) && Need(2))
      pos_ += 2;
    return;
  case 'b': Bool(); return;
  case 'i':
  case 'u':
  case 'h': U32(); return;
  case 'x':
  case 't':
  case 'd':
    if (Align(8) && Need(8))
      pos_ += 8;
    return;
  case 's': String(); return;
  case 'o': ObjectPath(); return;
  case 'g': Signature(); return;
  case 'v':
  {
    // A variant holds exactly one complete type, its value right after it, one level deeper.
    const std::string inner = Signature();
    if (ok_ && CompleteTypeLength(inner, 0) == inner.size() && !inner.empty())
    {
      size_t innerAt = 0;
      SkipType(inner, innerAt, depth + 1);
    }
    else
      ok_ = false;
    return;
  }
  case 'a':
  {
    // The element's length, counted with its array (a dict entry is only an array's element).
    const size_t element = at;
    // Measured from the 'a' so a dict entry counts as an array element. For "a{sv}" with at = 1,
    // withArray is 5, length 4, and at ends at 5.
    const size_t withArray = CompleteTypeLength(sig, element - 1);
    const size_t length = withArray == 0 ? 0 : withArray - 1;
    if (length == 0)
    {
      ok_ = false;
      return;
    }
    // The padding before the elements is read even for an empty array.
    const size_t end = BeginArray(AlignmentOf(sig[element]));
    while (InArray(end))
    {
      // Every complete type takes at least one byte; this holds the loop to that even
      // if a signature slipped past the check above.
      const size_t before = pos_;
      size_t e = element;
      SkipType(sig, e, depth + 1);
      if (pos_ == before)
        ok_ = false;
    }
    // An element that ran past the array's end leaves the position beyond it.
    if (ok_ && pos_ != end)
      ok_ = false;
    // Steps past the element's type whatever the number of elements, including none.
    at = element + length;
    return;
  }
  case '(':
  case '{':
  {
    const char close = type == '(' ? ')' : '}';
    // Members are read one after another until the closing code; with no closing code the reader
    // fails, and ++at steps past it.
    Align(8);
    while (ok_ && at < sig.size() && sig[at] != close)
      SkipType(sig, at, depth + 1);
    if (at >= sig.size())
      ok_ = false;
    ++at;
    return;
  }
  default: ok_ = false; return;
  }
}

namespace
{
// The length of the complete type at `at`, 0 when there is none; arrays and structs are
// those it lies in. A struct holds at least one type and a dict entry (an array's element
// only) a basic key and one value: an empty struct would be a value of no bytes, and an
// array of those would never end.
size_t TypeLengthAt(const std::string& sig, size_t at, int arrays, int structs, bool arrayElement)
{
  if (at >= sig.size())
    return 0;
  const char c = sig[at];
  if (c == 'a')
  {
    // Each array adds one to the count its element and everything inside it is checked against.
    if (arrays >= kMaxArrays)
      return 0;
    const size_t element = TypeLengthAt(sig, at + 1, arrays + 1, structs, true);
    return element == 0 ? 0 : element + 1;
  }
  if (c == '(')
  {
    if (structs >= kMaxStructs)
      return 0;
    size_t i = at + 1;
    while (i < sig.size() && sig[i] != ')')
    {
      const size_t n = TypeLengthAt(sig, i, arrays, structs + 1, false);
      if (n == 0)
        return 0;
      i += n;
    }
    // i > at + 1 refuses "()", the empty struct.
    return i < sig.size() && i > at + 1 ? i + 1 - at : 0;
  }
  if (c == '{')
  {
    if (!arrayElement || structs >= kMaxStructs)
      return 0;
    size_t i = at + 1;
    // The key must be one of the single-character types listed here, not a container or variant.
    if (i >= sig.size() || std::string("ynbiuxtdsog").find(sig[i]) == std::string::npos)
      return 0;
    const size_t value = TypeLengthAt(sig, ++i, arrays, structs + 1, false);
    if (value == 0)
      return 0;
    i += value;
    // Exactly one value, then '}': "{sv}" measures 4; "{s}" and "{svv}" measure 0.
    return i < sig.size() && sig[i] == '}' ? i + 1 - at : 0;
  }
  return std::string("ynbiuxtdsoghv").find(c) == std::string::npos ? 0 : 1;
}
} // namespace

size_t CompleteTypeLength(const std::string& sig, size_t at)
{
  // At the top level no type is an array's element, so a bare "{sv}" measures 0.
  return TypeLengthAt(sig, at, 0, 0, false);
}
} // namespace bus
