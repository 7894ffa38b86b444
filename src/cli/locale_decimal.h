#pragma once

// The decimal separator of the user's numeric locale, as the window takes it for its settings file.
char LocaleDecimalSeparator();
