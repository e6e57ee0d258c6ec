// Number text that does not depend on the process locale (hosts may switch the C
// locale), and Windows text files (CRLF on write, CRLF or LF on read) in every build.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace TextIO
{
// "%g" as the "C" locale writes it. Returns the text length; out is always terminated.
int FormatG(double value, char* out, size_t outSize);
std::string FormatG(double value);
// "%.*f" as the "C" locale writes it.
int FormatFixed(double value, int decimals, char* out, size_t outSize);
std::string FormatFixed(double value, int decimals);

// strtod-like in the "C" locale: leading white space, a sign, decimal or hexadecimal
// notation, inf and nan. *end (optional) points behind the number, or at text when
// nothing was read (the result is then 0).
double ParseDouble(const char* text, const char** end = nullptr);
// atof: the number at the start of the text, 0 when there is none.
inline double Atof(const char* text) { return ParseDouble(text, nullptr); }

// Whether the bytes are well-formed UTF-8: no stray or missing continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF. Zero bytes are allowed (U+0000).
bool ValidUtf8(const std::string& text);

// The text with every "\n" as "\r\n".
std::string WithCrlf(const std::string& text);
// Writes the bytes as they are, the file created or emptied first. Returns false when any
// byte was not written.
bool WriteFileBytes(const char* utf8Path, const std::string& bytes);
// Writes the text with every "\n" as "\r\n". Returns false when any byte was not written.
bool WriteTextFile(const char* utf8Path, const std::string& text);
// Reads a whole text file, turning "\r\n" into "\n". Returns false, text untouched, when it
// cannot be read or is larger than maxBytes; reading stops as soon as it is.
bool ReadTextFile(const char* utf8Path, std::string& text, size_t maxBytes = 64u << 20);
// The same from an open stream, read from where it stands to its end.
bool ReadTextStream(FILE* file, std::string& text, size_t maxBytes);
} // namespace TextIO

// Bounded copy that always terminates (size is the destination's whole size).
void CopyText(char* destination, size_t size, const char* source);
