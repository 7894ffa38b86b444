#pragma once
#include <QDialog>

#include "dsp/pulse_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// "DPP settings": the pulse-processing settings record and the modeless dialog that edits it.
// Every reader takes the live fields through FormSettings.
class TFormSettings : public QDialog, public PulseSettings {
public:
    explicit TFormSettings(QWidget* owner);
    ~TFormSettings() override;

    QLabel *Label4, *Label7, *Label5, *Label8, *Label6, *Label9, *Label10;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    QCheckBox* CheckBox4;  // "LPF": the filter switch the buffer cycle reads
};
