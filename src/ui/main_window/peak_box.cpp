// The peak box of the main window: the results of each fit step, in its labels and the status bar,
// and the isotope line the peak is named after.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>

#include "analysis/calibration.h"
#include "analysis/fit_display.h"
#include "analysis/peak_identification.h"
#include "plot/color_value.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/control_maker.h"

void TForm1::ShowFitResults(const FitResult& result) {
    const FitResultsDisplay shown = ComposeFitResults(result, CheckBox5->isChecked(), State);
    SetCaption(Label11, QString::fromStdString(shown.chiSquareText));
    // A new palette restyles and repaints the panel: only when the judgement changes colour.
    if (const QColor judgement = ColorFromValue(shown.judgementColour); Panel1->palette().color(QPalette::Window) != judgement) {
        QPalette palette = Panel1->palette();
        palette.setColor(QPalette::Window, judgement);
        Panel1->setPalette(palette);
    }
    SetStatusText(QString::fromStdString(shown.statusText));
    SetCaption(Label12, QString::fromStdString(shown.fwhmText));
    SetCaption(Label13, QString::fromStdString(shown.centreText));
    SetCaption(Label22, QString::fromStdString(shown.energyText));
    FitCentre = shown.fitCentre;
    SetCaption(Label14, QString::fromStdString(shown.fwhmErrorText));
    SetCaption(Label15, QString::fromStdString(shown.centreErrorText));
    ShowPeakName(result);
}

void TForm1::ShowPeakName(const FitResult& result) {
    const bool energies = CheckBox5->isChecked() && CalibrationChannelsApart(State);
    const QString name = energies ? QString::fromStdString(IdentifyFittedPeak(IsotopeLines, result, State)) : QString();
    if (name == PeakNameLabel->toolTip()) return;
    PeakNameLabel->setToolTip(name);
    PeakNameLabel->setText(PeakNameLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, PeakNameLabel->width()));
}
