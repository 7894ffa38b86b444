#include "ui/widgets/locale_text.h"

#include <QLocale>
#include <cstdarg>
#include <cstdio>

#include "files/float_text.h"

namespace {
char separatorOverride = 0;
}

char SystemDecimalSeparator() {
    if (separatorOverride) return separatorOverride;
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
}

void SetDecimalSeparatorOverride(char separator) { separatorOverride = separator; }

QString FloatText(double value) { return QString::fromStdString(FloatToText(value, SystemDecimalSeparator())); }

QString Printf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return QString::fromLatin1(text);
}
