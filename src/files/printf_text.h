#pragma once
#include <cstdarg>
#include <string>

// Formats like printf in the C locale, whatever locale the process or thread runs in: every label
// and every line the tool prints uses a full stop. Texts longer than 511 characters are cut.
std::string PrintfText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VPrintfText(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
