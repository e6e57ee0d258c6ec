// Chunk reads and number parsing take bytes from hosts and files: any input must read
// safely, and a failed read must leave its output alone.
#include "core/Records.h"
#include "core/TextIO.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  StateChunk chunk;
  chunk.PutBytes(data, static_cast<int32_t>(size > 1 << 20 ? 1 << 20 : size));
  int pos = 0;
  GrowString s;
  for (int step = 0; step < 64 && pos >= 0; ++step)
  {
    const int kind = (step + (size ? data[0] : 0)) % 4;
    int32_t i = 0;
    double d = 0.0;
    bool b = false;
    switch (kind)
    {
    case 0: pos = chunk.GetInt(&i, pos); break;
    case 1: pos = chunk.GetDouble(&d, pos); break;
    case 2: pos = chunk.GetBool(&b, pos); break;
    default:
    {
      const int next = chunk.GetStr(&s, pos);
      if (next >= 0 && next < pos)
        __builtin_trap(); // a read never steps backwards
      pos = next;
    }
    }
    if (pos > chunk.Size())
      __builtin_trap();
  }

  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* end = nullptr;
  TextIO::ParseDouble(text.c_str(), &end);
  if (end < text.c_str() || end > text.c_str() + text.size())
    __builtin_trap();
  return 0;
}
