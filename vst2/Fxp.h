// FXP program files, the VST 2 program file that hosts and tools exchange: "CcnK", then
// either the normalised parameter values ("FxCk") or an opaque chunk ("FPCh"). Every
// field is big-endian; the chunk inside keeps its own byte order.
#pragma once

#include "core/Records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Fxp
{
constexpr size_t kNameOffset = 28;
constexpr size_t kNameSize = 28;
constexpr size_t kHeaderSize = 56;      // everything up to the program name's end
constexpr size_t kParamsOffset = 56;    // "FxCk": the values
constexpr size_t kChunkSizeOffset = 56; // "FPCh": the chunk's size, then the chunk
constexpr size_t kChunkOffset = 60;

enum class Kind
{
  Params, // "FxCk"
  Chunk,  // "FPCh"
};

struct Header
{
  Kind kind = Kind::Chunk;
  char name[kNameSize + 1] = {}; // cut at the first zero; 28 characters at most
};

// Reads and checks the header: false when the file is too short for it, is not a
// program file, or belongs to another plug-in (id) or another parameter count.
bool ReadHeader(const uint8_t* data, size_t size, int32_t uniqueId, int32_t numParams, Header* header);

// The file image of a chunk program; the name is cut to 27 characters.
std::vector<uint8_t> MakeChunkImage(int32_t uniqueId, int32_t version, int32_t numParams, const char* name,
                                    const StateChunk& chunk);

// The i-th value of a parameter file; false when the file ends before it.
bool ReadParamValue(const uint8_t* data, size_t size, int index, float* value);

// Whole-file access by a UTF-8 path; false on any failure.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, size_t maxBytes = 64u << 20);
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes);
} // namespace Fxp
