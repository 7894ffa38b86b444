#include "ui/widgets/float_edit.h"

#include <QLineEdit>
#include <cmath>

#include "files/float_text.h"
#include "files/integer_text.h"
#include "ui/widgets/locale_text.h"
#include "ui/widgets/numeric_edit.h"

namespace {
// Half a unit in the last place above the largest single-precision value: anything below it
// rounds to a finite value.
constexpr double SinglePrecisionLimit = 0x1.ffffffp+127;
}  // namespace

std::optional<float> FloatFromText(const QString& text) {
    const auto value = ParseFloat(text.toStdString(), LocaleDecimalSeparator());
    if (!value || !(std::fabs(*value) < SinglePrecisionLimit)) return std::nullopt;
    return static_cast<float>(*value);
}

std::optional<float> FloatFromIntegerText(const QString& text) {
    const auto value = ParseInteger(text.toStdString());
    if (!value) return std::nullopt;
    return static_cast<float>(*value);
}

void ShowEditText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
}

void ShowFloatPending(QLineEdit* edit, std::optional<float> value, float stored) {
    if (value) SetEditPending(edit, *value != stored);
}

bool ApplyFloat(QLineEdit* edit, std::optional<float> value, float& stored) {
    if (!value) return false;
    stored = *value;
    ShowEditText(edit, FloatText(stored));
    SetEditPending(edit, false);
    return true;
}
