#pragma once
#include <QString>
#include <optional>

class QLineEdit;

// Edits that hold a single-precision value (the calibration and activity boxes).

// The text as a number with the system's decimal separator, narrowed to single precision. Nothing
// when it is no number, or a number too large for single precision: such a value would store as
// infinity and spoil every energy or activity computed from it.
std::optional<float> FloatFromText(const QString& text);
// The text as a signed 32-bit integer, as a single-precision value.
std::optional<float> FloatFromIntegerText(const QString& text);

// Puts a text into an edit showing its start, as a value is read: a long value in a narrow edit
// would otherwise show only its last digits.
void ShowEditText(QLineEdit* edit, const QString& text);

// Yellow while the edit holds a value other than the stored one; a text that is no value leaves
// the colour as it is.
void ShowFloatPending(QLineEdit* edit, std::optional<float> value, float stored);
// Stores a value and shows it back in the general float-to-text form, in the window colour.
// Returns false, changing nothing, when there is no value.
bool ApplyFloat(QLineEdit* edit, std::optional<float> value, float& stored);
