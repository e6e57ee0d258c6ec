// Plug-in texts into the SDK's fixed-size UTF-16 fields.
#pragma once

#include "pluginterfaces/base/ftypes.h"
#include "pluginterfaces/vst/vsttypes.h"

// The length of the SDK's String128 fields, in UTF-16 units.
inline constexpr Steinberg::int32 kString128Size =
    sizeof(Steinberg::Vst::String128) / sizeof(Steinberg::Vst::TChar);

// Widens each byte of text into field (size units): cut to fit, always terminated, the
// rest of the field zero.
inline void WidenToField(Steinberg::char16* field, Steinberg::int32 size, const char* text)
{
  if (!field || size <= 0)
    return;
  Steinberg::int32 n = 0;
  if (text)
    for (; n + 1 < size && text[n]; ++n)
      field[n] = static_cast<Steinberg::char16>(static_cast<unsigned char>(text[n]));
  for (Steinberg::int32 i = n; i < size; ++i)
    field[i] = 0;
}
