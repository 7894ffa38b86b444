#pragma once
#include <QString>

#include "files/decimal_separator.h"

// Numbers as the window shows them.

// The general float-to-text form with the user's decimal separator (edits).
QString FloatText(double value);
// Formats like printf in the C locale, whatever the user's locale ("TotalPulses: %ld"): labels
// always print with a full stop.
QString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
