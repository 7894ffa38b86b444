// The buffer cycle: everything live happens here, once per finished capture buffer.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "ui/dialogs/input_device_dialog.h"
#include "ui/dialogs/dpp_settings_dialog.h"
#include "ui/main_window/main_window.h"
#include "dsp/pulse_detector.h"
#include "ui/widgets/paint_box.h"
#include "plot/scope_views.h"

void TForm1::MMWimData(const CaptureMessage& message) {
    const int n = BufferFrames;  // the buffer length handed to the device is always 17640 bytes
    if (message.Msg == MM_WIM_DATA && !AudioClosing) {
        // Take the finished buffer back from the device.
        WaveIn.Stop();
        WaveIn.Reset();
        LastWaveResult = static_cast<uint32_t>(WaveIn.UnprepareHeader(WaveHeader));
        if (LastWaveResult != 0) return;
        // Sound lost since the last buffer (ring overflow while this thread was busy, or a device
        // overrun) is reported, never passed over in silence.
        if (WaveIn.LostFrames() > ShownLostFrames) {
            ShownLostFrames = WaveIn.LostFrames();
            SetStatusText(QString("Lost frames: %1").arg(ShownLostFrames));
        }

        Signal.TakeLeftChannel(CaptureFrames.data(), n);

        // Give the buffer back at once, or switch to the device the user chose.
        if (FormAudio->DeviceChanged) {
            FormAudio->DeviceChanged = false;
            CloseAudioInput();
            OpenAudioInput(FormAudio->NewDevice);
        } else {
            QueueCaptureBuffer();
        }

        Signal.Filter(*FormSettings, FormSettings->CheckBox4->isChecked(), n);

        // A released selection refines its fit by one step per buffer, on the growing spectrum.
        if (static_cast<uint32_t>(SelectionStart) < static_cast<uint32_t>(SelectionEnd) && !SelectionDragging &&
            Fit.RangeSet) {
            if (!Fit.FitPeak()) SetStatusText("Least squares fit fault, try another selection.");
            ShowFitResults(Fit.Result);
        }

        if (Button7->text() == "Stop") DetectPulses(Signal.LeftSamples.data(), State, *FormSettings);

        const bool dialogShown = FormSettings->isVisible() || FormAudio->isVisible();
        GroupBox1->setVisible(dialogShown);
        GroupBox2->setVisible(dialogShown);
        if (dialogShown) {
            const QColor buttonFace = palette().color(QPalette::Button);
            DrawRefPulse(PaintBox3->Canvas(), State.RefPulseSum.data(), RefPulseNorm.data(), RefPulseLength,
                         *FormSettings, buttonFace);
            PaintBox3->update();
            DrawInputTrace(PaintBox1->Canvas(), Signal.LeftSamples.data(), Signal.PrevLeftSamples.data(), n,
                           *FormSettings, buttonFace);
            PaintBox1->update();
        } else {
            DrawSpectrum(PaintBox2, State.Histogram.data(), SpectrumChannels);
        }
    }
    AdvanceBufferTime(State.TotalTime);
    AdvanceBufferTime(State.SecondTimer);
}
