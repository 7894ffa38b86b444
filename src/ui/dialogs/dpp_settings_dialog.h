#pragma once
#include <QDialog>
#include <cstdint>
#include <optional>

#include "dsp/pulse_settings.h"
#include "files/stored_settings.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;

// "DPP settings": the pulse-processing settings record and the modeless dialog that edits it.
// Every reader takes the live fields through FormSettings; the main window reads the record and
// FilterOn, nothing else of the dialog. The dialog knows nothing of the main window.
class TFormSettings : public QDialog, public PulseSettings {
public:
    // Starts from the settings file's contents, handed over by whoever read the file.
    TFormSettings(QWidget* owner, const StoredSettings& stored);
    ~TFormSettings() override;

    // The "LPF" switch, as the buffer cycle and the settings file take it.
    bool FilterOn() const;

    // Controls, by their design names: per row a caption, an edit and its unit.
    QLabel *Label4, *Label7;  // "Min pulse height:", "[amp q.steps]"
    QLabel *Label5, *Label8;  // "Min pulse front duration:", "[time q.steps]"
    QLabel *Label6, *Label9;  // "Max pulse front duration:", "[time q.steps]"
    QLabel* Label10;          // "1/RC, [Hz]:"
    QLineEdit* Edit1;         // MinPulseHeight
    QLineEdit* Edit2;         // MinPulseDuration
    QLineEdit* Edit3;         // MaxPulseDuration
    QLineEdit* Edit4;         // LpfHz, the low-pass corner
    QCheckBox* CheckBox4;     // "LPF": the filter switch

    // Each edit turns yellow while it holds a valid number other than the one in force; leaving it
    // or pressing Enter applies the number.
    void Edit1Change();
    void Edit1Exit();
    void Edit2Change();
    void Edit2Exit();
    void Edit3Change();
    void Edit3Exit();
    void Edit4Change();
    void Edit4Exit();
    // The dialog goes away as soon as the user turns to another window.
    void FormDeactivate();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowIntegerPending(QLineEdit* edit, int32_t stored);
    void ApplyInteger(QLineEdit* edit, int32_t& field);
    std::optional<int32_t> ReadInteger(QLineEdit* edit);
};

// The dialog, alive for the whole run once the windows are created.
extern TFormSettings* FormSettings;
