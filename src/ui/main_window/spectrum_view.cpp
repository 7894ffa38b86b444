// The spectrum view of the main window: the draw of each buffer, the mouse on the plot, the plot
// sizes that follow the window, and the Start/Stop, Clear and software-gain buttons.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "analysis/calibration.h"
#include "analysis/fit_seed.h"
#include "analysis/selection.h"
#include "dsp/count_rates.h"
#include "plot/color_value.h"
#include "plot/counter_texts.h"
#include "ui/dialogs/dpp_settings_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/control_maker.h"
#include "ui/widgets/locale_text.h"
#include "ui/widgets/paint_box.h"

namespace {

constexpr uint32_t PlotBackground = 0xFFFFFF;
constexpr double ReadoutLimit = 100000;  // larger channels or energies leave the readout as it is

QString GainFactorText(uint8_t gainShift) { return QString::number(1 << (MaxGainShift - gainShift)); }

// The pixel column under the cursor.
int64_t PixelX(const QMouseEvent* event) { return static_cast<int64_t>(std::floor(event->position().x())); }

}  // namespace

void TForm1::ConnectSpectrumView() {
    PaintBox2->OnMouseDown = [this](QMouseEvent* event) { PaintBox2MouseDown(event->button(), PixelX(event)); };
    PaintBox2->OnMouseMove = [this](QMouseEvent* event) { PaintBox2MouseMove(PixelX(event)); };
    PaintBox2->OnMouseUp = [this](QMouseEvent* event) { PaintBox2MouseUp(event->button(), PixelX(event)); };
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
}

void TForm1::DrawSpectrum(PaintBox* box, const ChannelCount* counts, int n) {
    SpectrumInputs in;
    in.counts = counts;
    in.n = n;
    // Button5's caption names the view the user can switch to.
    in.logView = Button5->text() == "Linear";
    in.selectionStart = SelectionStart;
    in.selectionEnd = SelectionEnd;
    in.selectionDragging = SelectionDragging;
    in.calibrationInUse = CheckBox5->isChecked();
    in.fit = &Fit;
    if (BackgroundLoaded) {
        in.background = BackgroundCounts.data();
        in.backgroundScale = BackgroundScaleNow();
        in.subtractBackground = SubtractBackground1->isChecked();
    }
    in.font = box->font();
    if (!Spectrum.DrawSpectrum(SpectrumBitmap, box->size(), in, State)) return;
    // The counter line goes with each drawn spectrum; the rates are read from the counters here.
    const CounterTexts texts = ComposeCounterTexts(State, ReadCountRates(State), in.calibrationInUse);

    box->SetColor(ColorFromValue(PlotBackground));
    box->ShowPicture(SpectrumBitmap, Spectrum.ChangedRegion());
    SetCaption(Label1, texts.totalPulses);
    if (texts.avgCountSpeed) SetCaption(Label2, *texts.avgCountSpeed);
    if (texts.windowCps) SetCaption(Label10, *texts.windowCps);
    if (texts.lastSecCountSpeed) SetCaption(Label23, *texts.lastSecCountSpeed);
    SetCaption(Label3, texts.totalTime);
    GroupBox4->setVisible(texts.activityBoxVisible);
    SetCaption(Label8, texts.activity);
}

void TForm1::PaintBox2MouseDown(Qt::MouseButton button, int64_t x) {
    if (button == Qt::LeftButton) {
        if (const auto channel = Spectrum.ChannelAt(x)) SelectionStart = *channel;
        SelectionStart = std::min(SelectionStart, SelectionLimit);
        SelectionDragging = true;
    } else if (button == Qt::RightButton) {
        // A right press flips the view, also in the middle of a drag, which goes on.
        Button5->setText(Button5->text() == "Log" ? "Linear" : "Log");
    }
}

void TForm1::PaintBox2MouseMove(int64_t x) {
    if (SelectionDragging) {
        if (const auto channel = Spectrum.ChannelAt(x)) SelectionEnd = *channel;
        SelectionEnd = std::min(SelectionEnd, SelectionLimit);
    }
    // The readout takes the position unrounded, so energies fall between channels.
    const auto position = Spectrum.ChannelPositionAt(x);
    if (!position) return;
    const bool inKeV = CheckBox5->isChecked();
    const double value = inKeV && CalibrationChannelsApart(State)
                             ? static_cast<double>(CalibrationEnergy(State, *position))
                             : std::trunc(*position);
    if (value < ReadoutLimit)
        SetCaption(Label21, inKeV ? Printf("Energy: %.0f keV", value) : Printf("Channel: %.0f", value));
}

void TForm1::PaintBox2MouseUp(Qt::MouseButton button, int64_t x) {
    if (button != Qt::LeftButton) return;
    if (SelectionDragging) {
        if (const auto channel = Spectrum.ChannelAt(x)) SelectionEnd = *channel;
    }
    // Also a release without a drag re-evaluates the bounds as they stand.
    const Selection selection = NormaliseSelection(SelectionStart, SelectionEnd);
    SelectionStart = selection.start;
    SelectionEnd = selection.end;
    if (SelectionAccepted(selection)) {
        GroupBox5->setVisible(true);
        Button1->setEnabled(true);
        Button2->setEnabled(true);
        const ChannelCount* counts = State.Histogram.data();
        // While the background is subtracted the seed, like every fit step, reads the net spectrum.
        SelectFitValues();
        const FitSeed seed = SubtractingBackground() ? ComputeFitSeed(Net.counts.data(), selection.start, selection.end)
                                                     : ComputeFitSeed(counts, selection.start, selection.end);
        StartFitFromSeed(Fit, seed, counts, selection.start, selection.end);
        // These stand until the first fit step replaces them.
        const SeedTexts texts = FormatSeedTexts(Fit.FitChiSquare(), seed);
        SetCaption(Label11, QString::fromStdString(texts.chiSquare));
        SetCaption(Label12, QString::fromStdString(texts.fwhm));
        SetCaption(Label13, QString::fromStdString(texts.centre));
    } else {
        // Too narrow to fit: the peak box goes, and with the status text any fit fault left there.
        GroupBox5->setVisible(false);
        SetStatusText("");
        Button1->setEnabled(false);
        Button2->setEnabled(false);
    }
    SelectionDragging = false;
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::FormResize() {
    // The plots follow the window's outer frame, title bar and borders included; their positions
    // stay where the design put them.
    const int w = frameGeometry().width();
    const int h = frameGeometry().height();
    PaintBox2->resize(w - 44, h - PaintBox2->y() - 100);
    GroupBox1->resize(w - 26, GroupBox1->height());
    PaintBox1->resize(w - 27, PaintBox1->height());
    GroupBox2->resize(w - 26, h - 350);
    PaintBox3->resize(w - 29, h - 373);
}

void TForm1::Button7Click() {
    // The caption is the acquisition state: "Stop" while pulses are counted.
    Button7->setText(Button7->text() == "Stop" ? "Start" : "Stop");
}

void TForm1::Button8Click() {
    State.Histogram.fill(0);
    State.RefPulseSum.fill(0.0);
    State.TotalPulses = 0;
    State.Buffers = 0;
    State.WindowPulses = 0;
    State.ClippedBuffers = 0;
    LostSinceClear = 0;
    ShowInputFaults();
    RateHistory.Clear();
    Clock.Clear();
    LostFramesSinceClear = 0;
}

void TForm1::Button9Click() {
    // "<": half the factor. The shift stays in 0..5.
    if (FormSettings->GainShift < MaxGainShift) ++FormSettings->GainShift;
    SetCaption(Label25, GainFactorText(FormSettings->GainShift));
    Button8Click();
}

void TForm1::Button10Click() {
    // ">": twice the factor.
    if (FormSettings->GainShift > 0) --FormSettings->GainShift;
    SetCaption(Label25, GainFactorText(FormSettings->GainShift));
    Button8Click();
}
