// The energy calibration box of the main window: two calibration points built from fitted
// centres and known energies.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "analysis/calibration.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/float_edit.h"
#include "ui/widgets/key_filters.h"
#include "ui/widgets/locale_text.h"
#include "ui/widgets/numeric_edit.h"
#include "ui/widgets/pick_list.h"

namespace {

constexpr int IsotopeListWidth = 190;  // room for an energy and a nuclide's name

// The energy of an isotope line: the characters up to the first space after any leading spaces.
// Only spaces delimit; a tab is part of the token.
QString FirstToken(const QString& line) {
    qsizetype start = 0;
    while (start < line.size() && line[start] == ' ') ++start;
    qsizetype end = line.indexOf(' ', start);
    if (end < 0) end = line.size();
    return line.mid(start, end - start);
}

}  // namespace

void TForm1::ConnectCalibrationBox() {
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    InstallNumericEdit(Edit32, DecimalKeyFilter, [this] { Edit32Change(); }, [this] { Edit32Exit(); });
    InstallNumericEdit(Edit33, DecimalKeyFilter, [this] { Edit33Change(); }, [this] { Edit33Exit(); });
    ComboBox1->OnDropDown = [this] { ComboBox1DropDown(); };
    ComboBox2->OnDropDown = [this] { ComboBox2DropDown(); };
    // Only the user's pick fills an energy, not the lists being filled at start.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Select(); });
    connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Select(); });
}

// '<<': the centre of the last fit becomes the point's channel. Taking a channel never takes the
// calibration out of force.
void TForm1::Button1Click() {
    State.CalCh1 = FitCentre;
    ShowEditText(Edit30, FloatText(State.CalCh1));
    if (CalibrationUsable(State)) CheckBox5->setEnabled(true);
}

void TForm1::Button2Click() {
    State.CalCh2 = FitCentre;
    ShowEditText(Edit31, FloatText(State.CalCh2));
    if (CalibrationUsable(State)) CheckBox5->setEnabled(true);
}

// '.': the point goes to the origin, which makes the line a proportion through zero. That alone
// decides whether the calibration is in force.
void TForm1::Button3Click() { CalibrationPointToOrigin(State.CalE1, State.CalCh1, Edit32, Edit30, &TForm1::Edit32Exit); }
void TForm1::Button4Click() { CalibrationPointToOrigin(State.CalE2, State.CalCh2, Edit33, Edit31, &TForm1::Edit33Exit); }

void TForm1::CalibrationPointToOrigin(float& energy, float& channel, QLineEdit* energyEdit, QLineEdit* channelEdit,
                                      void (TForm1::*energyExit)()) {
    energy = 0.0f;
    channel = 0.0f;
    ShowEditText(energyEdit, "0");
    ShowEditText(channelEdit, "0");
    (this->*energyExit)();
    const bool usable = CalibrationUsable(State);
    CheckBox5->setChecked(usable);
    if (!usable) CheckBox5->setEnabled(false);
}

void TForm1::Edit32Change() { ShowFloatPending(Edit32, FloatFromText(Edit32->text()), State.CalE1); }
void TForm1::Edit33Change() { ShowFloatPending(Edit33, FloatFromText(Edit33->text()), State.CalE2); }

void TForm1::Edit32Exit() {
    if (ApplyFloat(Edit32, FloatFromText(Edit32->text()), State.CalE1) && CalibrationUsable(State))
        CheckBox5->setEnabled(true);
}

void TForm1::Edit33Exit() {
    if (ApplyFloat(Edit33, FloatFromText(Edit33->text()), State.CalE2) && CalibrationUsable(State))
        CheckBox5->setEnabled(true);
}

// The list may be wider than its box, so that the nuclides' names can be read.
void TForm1::ComboBox1DropDown() { ComboBox1->view()->setMinimumWidth(IsotopeListWidth); }
void TForm1::ComboBox2DropDown() { ComboBox2->view()->setMinimumWidth(IsotopeListWidth); }

// A picked line puts its energy into the row's energy edit and applies it. A token that is no
// number under the system's separator is shown but not taken.
void TForm1::ComboBox1Select() {
    ShowEditText(Edit32, FirstToken(ComboBox1->currentText()));
    Edit32Exit();
}

void TForm1::ComboBox2Select() {
    ShowEditText(Edit33, FirstToken(ComboBox2->currentText()));
    Edit33Exit();
}
