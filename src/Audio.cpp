#include "Audio.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "Settings.h"
#include "Unit1.h"

TFormAudio::TFormAudio(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint) {
    FormAudio = this;
    setWindowTitle("Select Input Device");
    setFixedSize(313, 112);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(24, 24, 265, 21);
    Button1 = new QPushButton("Ok", this);
    Button1->setGeometry(120, 64, 75, 25);

    // One entry per capture device, in device-number order; an entry's index is its number.
    for (int i = 0; i < Form1->WaveIn.GetNumDevs(); ++i)
        ComboBox1->addItem(QString::fromStdString(Form1->WaveIn.GetDevName(i)));
    const int current = FormSettings->AudioDevice;
    if (current >= 0 && current < ComboBox1->count()) {
        ComboBox1->setCurrentIndex(current);
    } else {
        // -1 (the system default) or a number that names no device: nothing is selected.
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->lineEdit()->setText("default windows");
    }
}

TFormAudio::~TFormAudio() {
    if (FormAudio == this) FormAudio = nullptr;
}
