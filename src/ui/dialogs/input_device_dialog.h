#pragma once
#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "dsp/pulse_settings.h"

class QComboBox;
class QPushButton;

// "Select Input Device": lists the capture devices and flags the one the user picks; the buffer
// cycle switches to it at its next buffer. The dialog knows nothing of the main window: it is
// handed the device list (number and name of each row, the system's devices first, then the
// simulated sources) and the settings record whose AudioDevice it sets.
class TFormAudio : public QDialog {
public:
    TFormAudio(QWidget* owner, const std::vector<CaptureDeviceEntry>& devices, PulseSettings& settings);
    ~TFormAudio() override;

    QComboBox* ComboBox1;  // the device list's rows, "default windows" while none is chosen
    QPushButton* Button1;  // "Ok": hides the dialog

    bool DeviceChanged = false;  // a device was picked and the cycle has not switched to it yet
    int32_t NewDevice = 0;       // the picked device number

    // The device picked since the last call, if any; what the buffer cycle asks once per buffer.
    std::optional<int32_t> TakeDeviceChoice();

    // Picking an entry (even the device in use) flags it for the buffer cycle and the settings file.
    void ComboBox1Select(int index);
    void Button1Click();
    // Esc on the form, the box or the button hides the dialog; hiding keeps a pending choice.
    void FormKeyPress(char key);
    void FormDeactivate();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PulseSettings& settings_;
    std::vector<int> deviceNumbers_;  // the device number of each entry
};

// The dialog, alive for the whole run once the windows are created.
extern TFormAudio* FormAudio;
