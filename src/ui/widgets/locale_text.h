#pragma once
#include <QString>

// The user's decimal separator (from the numeric locale), used by edits and the settings file.
// Labels always print with a full stop.
char SystemDecimalSeparator();
// Overrides the separator, for tests that need a decimal comma; 0 goes back to the locale's.
void SetDecimalSeparatorOverride(char separator);

// The general float-to-text form with the system's separator.
QString FloatText(double value);
// Formats like printf with the C locale, whatever the user's locale ("TotalPulses: %ld").
QString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
