#pragma once
#include <QDialog>
#include <cstdint>

class QComboBox;
class QPushButton;

// "Select Input Device": lists the capture devices and flags the one the user picks; the buffer
// cycle switches to it at its next buffer.
class TFormAudio : public QDialog {
public:
    explicit TFormAudio(QWidget* owner);
    ~TFormAudio() override;

    QComboBox* ComboBox1;
    QPushButton* Button1;

    bool DeviceChanged = false;  // a device was picked and the cycle has not switched to it yet
    int32_t NewDevice = 0;       // the picked device number

    // Picking an entry (even the device in use) flags it for the buffer cycle and the settings file.
    void ComboBox1Select(int index);
    void Button1Click();
    // Esc on the form, the box or the button hides the dialog; hiding keeps a pending choice.
    void FormKeyPress(char key);
    void FormDeactivate();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
