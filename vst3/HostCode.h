// The host table: maps a host's product name to the host code kept by the plug-in base.
// The plug-in core defines it; the VST 3 binding only calls it.
#pragma once

#include <cstdint>

int32_t LookUpHostCode(const char* productName);
