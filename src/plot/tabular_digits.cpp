#include "plot/tabular_digits.h"

#include <QFontMetrics>

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool SetsDigitsInOneWidth(const QFontMetrics& metrics) {
    const int digit = metrics.horizontalAdvance(QStringLiteral("0"));
    const QString neighbours = QStringLiteral(" .,:;-+%()[]/") + QChar(0x00B1);
    for (char16_t a = u'0'; a <= u'9'; ++a) {
        if (metrics.horizontalAdvance(QString(QChar(a))) != digit) return false;
        for (char16_t b = u'0'; b <= u'9'; ++b)
            if (metrics.horizontalAdvance(QString(QChar(a)) + QChar(b)) != 2 * digit) return false;
        for (const QChar n : neighbours) {
            if (metrics.horizontalAdvance(QString(n) + QChar(a)) != metrics.horizontalAdvance(QString(n) + u'0') ||
                metrics.horizontalAdvance(QString(QChar(a)) + n) != metrics.horizontalAdvance(QString(u'0') + n))
                return false;
        }
    }
    return true;
}

bool DigitsChangedOnly(const QString& from, const QString& to) {
    if (from.size() != to.size()) return false;
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (from[i] != to[i] && !(IsDigit(from[i]) && IsDigit(to[i]))) return false;
    }
    return true;
}
