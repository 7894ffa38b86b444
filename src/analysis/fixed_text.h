#pragma once
#include <string>

// A number with a fixed count of decimals, as printf's "%.Nf" prints it in the C locale: labels
// always show a full stop, whatever locale the window framework has switched to.
std::string FixedText(double value, int decimals);
