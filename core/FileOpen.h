// Opening a file by a UTF-8 path: wide paths on Windows, so names outside the ANSI code
// page work; the plain C library elsewhere.
#pragma once

#include <cstdio>

// Returns null when the file cannot be opened or either argument is null.
FILE* OpenUtf8File(const char* utf8Path, const char* mode);
