#pragma once
#include <QDialog>
#include <cstdint>
#include <optional>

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

    // Each edit turns yellow while it holds a valid number other than the one in force; leaving it
    // or pressing Enter applies the number.
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void Edit4Change();
    void Edit1Exit();
    void Edit2Exit();
    void Edit3Exit();
    void Edit4Exit();
    // The dialog goes away as soon as the user turns to another window.
    void FormDeactivate();

protected:
    bool event(QEvent* event) override;

private:
    void ShowIntegerPending(QLineEdit* edit, int32_t stored);
    void ApplyInteger(QLineEdit* edit, int32_t& field);
    std::optional<int32_t> ReadInteger(QLineEdit* edit);
};
