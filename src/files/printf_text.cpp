#include "files/printf_text.h"

#include <cstdio>
#include <locale.h>

std::string VPrintfText(const char* format, va_list args) {
    // A thread-local switch: the global locale, and other threads, are left alone.
    static const locale_t cNumeric = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(cNumeric);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    uselocale(previous);
    return text;
}

std::string PrintfText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VPrintfText(format, args);
    va_end(args);
    return text;
}
