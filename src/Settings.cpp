#include "Settings.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "Unit1.h"
#include "files/stored_settings.h"
#include "locale_text.h"

namespace {

QLabel* MakeLabel(QWidget* parent, const char* text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->adjustSize();
    label->move(left, top);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, int left, int top, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(left, top, width, 21);
    return edit;
}

}  // namespace

TFormSettings::TFormSettings(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint) {
    FormSettings = this;
    setWindowTitle("DPP settings");
    setFixedSize(267, 119);

    Label4 = MakeLabel(this, "Min pulse height:", 48, 18);
    Edit1 = MakeEdit(this, 136, 16, 40);
    Label7 = MakeLabel(this, "[amp q.steps]", 180, 18);
    Label5 = MakeLabel(this, "Min pulse front duration:", 19, 41);
    Edit2 = MakeEdit(this, 136, 38, 40);
    Label8 = MakeLabel(this, "[time q.steps]", 180, 41);
    Label6 = MakeLabel(this, "Max pulse front duration:", 16, 64);
    Edit3 = MakeEdit(this, 136, 60, 40);
    Label9 = MakeLabel(this, "[time q.steps]", 180, 64);
    Label10 = MakeLabel(this, "1/RC, [Hz]:", 67, 88);
    Edit4 = MakeEdit(this, 128, 84, 57);
    CheckBox4 = new QCheckBox("LPF", this);
    CheckBox4->setGeometry(200, 88, 41, 17);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, CheckBox4);

    // The stored integers go into the edits, and the fields are taken from the edits' texts.
    SampleRate = 44100.0f;
    const StoredSettings stored =
        ReadStoredSettings(QFile::encodeName(SettingsFilePath()).toStdString(), SystemDecimalSeparator());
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
}

TFormSettings::~TFormSettings() {
    if (FormSettings == this) FormSettings = nullptr;
}
