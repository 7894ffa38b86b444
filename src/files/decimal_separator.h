#pragma once

// The decimal separator of the user's numeric locale: the one edits read and write, and the one
// the settings file is written with, by the window and the command-line tool alike. Labels and the
// tool's output always print with a full stop (PrintfText).
char LocaleDecimalSeparator();
// Overrides the separator, for tests that need a decimal comma; 0 goes back to the locale's.
void SetDecimalSeparatorOverride(char separator);
