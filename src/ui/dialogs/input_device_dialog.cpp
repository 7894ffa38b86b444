#include "ui/dialogs/input_device_dialog.h"

#include <QComboBox>
#include <algorithm>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialogs/dialog_window.h"
#include "ui/widgets/key_filters.h"

TFormAudio* FormAudio = nullptr;

TFormAudio::TFormAudio(QWidget* owner, const std::vector<CaptureDeviceEntry>& devices, PulseSettings& settings)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint),
      settings_(settings) {
    FormAudio = this;
    setWindowTitle("Select Input Device");
    setFixedSize(313, 112);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(24, 24, 265, 21);
    Button1 = new QPushButton("Ok", this);
    Button1->setGeometry(120, 64, 75, 25);
    // Enter in the box's edit part is not "Ok".
    Button1->setAutoDefault(false);

    // One entry per row of the device list, in its order; each entry stands for its row's number.
    for (const CaptureDeviceEntry& device : devices) {
        ComboBox1->addItem(QString::fromStdString(device.name));
        deviceNumbers_.push_back(device.number);
    }
    const auto current = std::find(deviceNumbers_.begin(), deviceNumbers_.end(), settings_.AudioDevice);
    if (current != deviceNumbers_.end()) {
        ComboBox1->setCurrentIndex(static_cast<int>(current - deviceNumbers_.begin()));
    } else {
        // -1 (the system default) or a number that names no device: nothing is selected.
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->lineEdit()->setText("default windows");
    }

    // Only picking an entry chooses a device: confirming typed text that names one does not.
    disconnect(ComboBox1->lineEdit(), SIGNAL(editingFinished()), ComboBox1, nullptr);
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { ComboBox1Select(index); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    ComboBox1->installEventFilter(this);
    ComboBox1->lineEdit()->installEventFilter(this);
    Button1->installEventFilter(this);
    ComboBox1->setObjectName("ComboBox1");
    Button1->setObjectName("Button1");
}

TFormAudio::~TFormAudio() {
    if (FormAudio == this) FormAudio = nullptr;
}

std::optional<int32_t> TFormAudio::TakeDeviceChoice() {
    if (!DeviceChanged) return std::nullopt;
    DeviceChanged = false;
    return NewDevice;
}

void TFormAudio::ComboBox1Select(int index) {
    if (index < 0 || static_cast<size_t>(index) >= deviceNumbers_.size()) return;
    settings_.AudioDevice = deviceNumbers_[static_cast<size_t>(index)];
    NewDevice = settings_.AudioDevice;
    DeviceChanged = true;
}

void TFormAudio::Button1Click() { hide(); }

void TFormAudio::FormKeyPress(char key) {
    if (key == KeyEscape) hide();
}

void TFormAudio::FormDeactivate() {
    // The box's own drop-down list does not count as leaving the dialog.
    if (!ActivationStaysWithin(this)) hide();
}

bool TFormAudio::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        FormKeyPress(KeyEscape);
        return true;
    }
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowDeactivate) FormDeactivate();
    return handled;
}

bool TFormAudio::eventFilter(QObject* watched, QEvent* event) {
    // ComboBox1KeyPress and Button1KeyPress: Esc hides the dialog wherever the focus is.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        FormKeyPress(KeyEscape);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
