// The activity box of the main window: A = (count rate in the energy window - background) * factor.
// The detector counts the window, the counters give its rate (ReadCountRates) and the spectrum
// view shows the rate and A; these handlers keep the four values.
#include <QLineEdit>
#include <QPushButton>

#include "ui/main_window/main_window.h"
#include "ui/widgets/float_edit.h"
#include "ui/widgets/key_filters.h"
#include "ui/widgets/locale_text.h"
#include "ui/widgets/numeric_edit.h"

namespace {

// A new window needs a new measuring period: the rate counts from here. The spectrum stays.
void RestartMeasuringPeriod(AcquisitionState& state) {
    state.TotalPulses = 0;
    state.Buffers = 0;
    state.WindowPulses = 0;
}

}  // namespace

void TForm1::ConnectActivityBox() {
    // The window bounds are whole keV; the background and the factor take fractions.
    InstallNumericEdit(Edit1, DigitKeyFilter, [this] { Edit1Change(); }, [this] { Edit1Exit(); });
    InstallNumericEdit(Edit2, DigitKeyFilter, [this] { Edit2Change(); }, [this] { Edit2Exit(); });
    InstallNumericEdit(Edit3, DecimalKeyFilter, [this] { Edit3Change(); }, [this] { Edit3Exit(); });
    InstallNumericEdit(Edit4, DecimalKeyFilter, [this] { Edit4Change(); }, [this] { Edit4Exit(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
}

void TForm1::Edit1Change() { ShowFloatPending(Edit1, FloatFromIntegerText(Edit1->text()), State.ActEmin); }
void TForm1::Edit2Change() { ShowFloatPending(Edit2, FloatFromIntegerText(Edit2->text()), State.ActEmax); }
void TForm1::Edit3Change() { ShowFloatPending(Edit3, FloatFromText(Edit3->text()), State.ActBckg); }
void TForm1::Edit4Change() { ShowFloatPending(Edit4, FloatFromText(Edit4->text()), State.ActSlope); }

// Leaving a bound starts a new measuring period even when nothing was changed, which is how the
// user restarts the rate.
void TForm1::Edit1Exit() {
    ApplyFloat(Edit1, FloatFromIntegerText(Edit1->text()), State.ActEmin);
    RestartMeasuringPeriod(State);
}

void TForm1::Edit2Exit() {
    ApplyFloat(Edit2, FloatFromIntegerText(Edit2->text()), State.ActEmax);
    RestartMeasuringPeriod(State);
}

void TForm1::Edit3Exit() { ApplyFloat(Edit3, FloatFromText(Edit3->text()), State.ActBckg); }
void TForm1::Edit4Exit() { ApplyFloat(Edit4, FloatFromText(Edit4->text()), State.ActSlope); }

// '^': the window rate measured now becomes the background. The text changes while the old
// background is still in force, so the edit shows yellow when the two differed.
void TForm1::Button6Click() {
    ShowEditText(Edit3, FloatText(State.WindowCps));
    State.ActBckg = State.WindowCps;
}
