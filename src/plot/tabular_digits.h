#pragma once
#include <QString>

class QFontMetrics;

// Numbers that count up change their digits and little else. In a font that sets every digit in
// one width (tabular figures) such a text keeps the width it had, and need not be measured again.

// Whether the font of `metrics` sets every digit in one width without kerning, beside each other
// or beside the signs numbers come with. Takes some hundred measurements: callers keep the answer.
bool SetsDigitsInOneWidth(const QFontMetrics& metrics);

// Whether `to` reads as `from` but for digits that became other digits.
bool DigitsChangedOnly(const QString& from, const QString& to);
