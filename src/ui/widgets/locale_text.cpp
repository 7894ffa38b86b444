#include "ui/widgets/locale_text.h"

#include <cstdarg>

#include "files/float_text.h"
#include "files/printf_text.h"

QString FloatText(double value) { return QString::fromStdString(FloatToText(value, LocaleDecimalSeparator())); }

QString Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = VPrintfText(format, args);
    va_end(args);
    return QString::fromLatin1(text.c_str());
}
