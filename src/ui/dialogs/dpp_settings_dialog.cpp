#include "ui/dialogs/dpp_settings_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <initializer_list>

#include "files/integer_text.h"
#include "ui/dialogs/dialog_window.h"
#include "ui/widgets/control_maker.h"
#include "ui/widgets/handler_error.h"
#include "ui/widgets/key_filters.h"
#include "ui/widgets/locale_text.h"
#include "ui/widgets/numeric_edit.h"

TFormSettings* FormSettings = nullptr;

namespace {

// The captions were laid out for a narrower font: one that would run under its edit moves left.
// Returns how far it still runs under the edit from the dialog's left edge.
int KeepLeftOf(QLabel* caption, const QWidget* edit) {
    const int right = edit->x() - 2;
    if (caption->x() + caption->width() > right) caption->move(std::max(0, right - caption->width()), caption->y());
    return std::max(0, caption->x() + caption->width() - right);
}

// The whole text as a plain signed decimal 32-bit integer; nothing for an empty text, any other
// character or a number too large.
std::optional<int32_t> ParseEditInteger(const QString& text) {
    return ParseInteger(text.toStdString(), IntegerRules::PlainDecimal);
}

}  // namespace

TFormSettings::TFormSettings(QWidget* owner, const StoredSettings& stored)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint) {
    FormSettings = this;
    setWindowTitle("DPP settings");
    setFixedSize(267, 119);

    Label4 = MakeLabel(this, "Min pulse height:", 48, 18);
    Edit1 = MakeEdit(this, "", 136, 16, 40);
    Label7 = MakeLabel(this, "[amp q.steps]", 180, 18);
    Label5 = MakeLabel(this, "Min pulse front duration:", 19, 41);
    Edit2 = MakeEdit(this, "", 136, 38, 40);
    Label8 = MakeLabel(this, "[time q.steps]", 180, 41);
    Label6 = MakeLabel(this, "Max pulse front duration:", 16, 64);
    Edit3 = MakeEdit(this, "", 136, 60, 40);
    Label9 = MakeLabel(this, "[time q.steps]", 180, 64);
    Label10 = MakeLabel(this, "1/RC, [Hz]:", 67, 88);
    Edit4 = MakeEdit(this, "", 128, 84, 57);
    CheckBox4 = new QCheckBox("LPF", this);
    CheckBox4->setGeometry(200, 88, 41, 17);
    // A caption wider than the room left of its edit moves the edits and what follows them right,
    // and the dialog grows by as much: every caption shows whole.
    const int overrun = std::max({KeepLeftOf(Label4, Edit1), KeepLeftOf(Label5, Edit2), KeepLeftOf(Label6, Edit3),
                                  KeepLeftOf(Label10, Edit4)});
    if (overrun > 0) {
        for (QWidget* control : std::initializer_list<QWidget*>{Edit1, Edit2, Edit3, Edit4, Label7, Label8, Label9, CheckBox4})
            control->move(control->x() + overrun, control->y());
        setFixedSize(width() + overrun, height());
    }
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, CheckBox4);

    // The stored integers go into the edits, and the fields are taken from the edits' texts.
    SampleRate = 44100.0f;
    Edit1->setText(QString::number(stored.pulse.MinPulseHeight));
    Edit2->setText(QString::number(stored.pulse.MinPulseDuration));
    Edit3->setText(QString::number(stored.pulse.MaxPulseDuration));
    Edit4->setText(QString::number(stored.storedLpfHz));
    CheckBox4->setChecked(stored.lpfOn);
    MinPulseHeight = Edit1->text().toInt();
    MinPulseDuration = Edit2->text().toInt();
    MaxPulseDuration = Edit3->text().toInt();
    LpfHz = static_cast<float>(Edit4->text().toInt());
    AudioDevice = stored.pulse.AudioDevice;
    GainShift = stored.pulse.GainShift;

    InstallNumericEdit(Edit1, DigitKeyFilter, [this] { Edit1Change(); }, [this] { Edit1Exit(); });
    InstallNumericEdit(Edit2, DigitKeyFilter, [this] { Edit2Change(); }, [this] { Edit2Exit(); });
    InstallNumericEdit(Edit3, DigitKeyFilter, [this] { Edit3Change(); }, [this] { Edit3Exit(); });
    InstallNumericEdit(Edit4, DigitKeyFilter, [this] { Edit4Change(); }, [this] { Edit4Exit(); });

    for (auto [control, name] :
         {std::pair<QObject*, const char*>{Label4, "Label4"}, {Label7, "Label7"}, {Label5, "Label5"},
          {Label8, "Label8"}, {Label6, "Label6"}, {Label9, "Label9"}, {Label10, "Label10"}, {Edit1, "Edit1"},
          {Edit2, "Edit2"}, {Edit3, "Edit3"}, {Edit4, "Edit4"}, {CheckBox4, "CheckBox4"}})
        control->setObjectName(name);
}

bool TFormSettings::FilterOn() const { return CheckBox4->isChecked(); }

TFormSettings::~TFormSettings() {
    if (FormSettings == this) FormSettings = nullptr;
}

void TFormSettings::Edit1Change() { ShowIntegerPending(Edit1, MinPulseHeight); }
void TFormSettings::Edit2Change() { ShowIntegerPending(Edit2, MinPulseDuration); }
void TFormSettings::Edit3Change() { ShowIntegerPending(Edit3, MaxPulseDuration); }

void TFormSettings::Edit4Change() {
    if (const auto value = ParseEditInteger(Edit4->text())) SetEditPending(Edit4, static_cast<float>(*value) != LpfHz);
}

void TFormSettings::Edit1Exit() { ApplyInteger(Edit1, MinPulseHeight); }
void TFormSettings::Edit2Exit() { ApplyInteger(Edit2, MinPulseDuration); }
void TFormSettings::Edit3Exit() { ApplyInteger(Edit3, MaxPulseDuration); }

void TFormSettings::Edit4Exit() {
    const auto value = ReadInteger(Edit4);
    if (!value) return;
    LpfHz = static_cast<float>(*value);
    Edit4->setText(FloatText(LpfHz));
    SetEditPending(Edit4, false);
}

void TFormSettings::ShowIntegerPending(QLineEdit* edit, int32_t stored) {
    // A text that is no number yet (empty, half typed) leaves the colour as it was.
    if (const auto value = ParseEditInteger(edit->text())) SetEditPending(edit, *value != stored);
}

void TFormSettings::ApplyInteger(QLineEdit* edit, int32_t& field) {
    const auto value = ReadInteger(edit);
    if (!value) return;
    field = *value;
    edit->setText(QString::number(field));
    SetEditPending(edit, false);
}

std::optional<int32_t> TFormSettings::ReadInteger(QLineEdit* edit) {
    const auto value = ParseEditInteger(edit->text());
    if (!value) ShowHandlerError(this, QString("'%1' is not a valid integer value").arg(edit->text()));
    return value;
}

bool TFormSettings::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowDeactivate) FormDeactivate();
    return handled;
}

void TFormSettings::keyPressEvent(QKeyEvent* event) {
    // The dialog hides only on losing activation or on close: Esc, wherever the focus is, does not
    // reject it as it would a standard dialog.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TFormSettings::FormDeactivate() {
    // A message box of the dialog's own does not count as leaving it.
    if (!ActivationStaysWithin(this)) hide();
}
