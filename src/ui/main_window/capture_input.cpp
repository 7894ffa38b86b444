// Opening, queueing and closing the capture device, a sound card or a replayed recording, and what
// the status bar says when it stops delivering.
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <chrono>
#include <thread>

#include "ui/dialogs/dpp_settings_dialog.h"
#include "ui/dialogs/input_device_dialog.h"
#include "ui/main_window/main_window.h"

void TForm1::ConnectCaptureInput() {
    constexpr int BufferMilliseconds = 100;
    deviceChoiceTimer_.setInterval(BufferMilliseconds);
    connect(&deviceChoiceTimer_, &QTimer::timeout, this, [this] {
        if (const auto device = FormAudio->TakeDeviceChoice()) {
            CloseAudioInput();
            OpenAudioInput(*device);
        }
    });
}

void TForm1::OpenAudioInput(int device) {
    ReplayField->hide();
    if (OpenCapture([this, device](CaptureNotify notify) { return WaveIn.Open(device, std::move(notify)); }) ==
        CaptureOk) {
        SetStatusText("Audio device is opened succesfully.");
        ShowSimulatedSource(IsSimulatedDevice(device));
    }
}

void TForm1::ShowSimulatedSource(bool simulated) {
    // The panel keeps its own text; the title and a field of their own say what the sound is.
    setWindowTitle(simulated ? QString("Halvermoss - ") + SimulatedSourceText : QString("Halvermoss"));
    SourceField->setVisible(simulated);
}

void TForm1::OpenReplayInput() {
    const int result =
        OpenCapture([this](CaptureNotify notify) { return WaveIn.OpenUnlisted(Replay, 0, std::move(notify)); });
    if (result != CaptureOk) {
        // A recording that cannot be played leaves the sound card in use, with the reason shown.
        const QString error = StatusText();
        OpenAudioInput(FormSettings->AudioDevice);
        SetStatusText(error);
        return;
    }
    const QString name = QFile::decodeName(Replay.RecordingName().c_str());
    ReplayField->setText(Replay.Loops() ? QString("Replaying %1 (loop)").arg(name) : QString("Replaying %1").arg(name));
    ReplayField->show();
}

int TForm1::OpenCapture(const std::function<int(CaptureNotify notify)>& open) {
    deviceChoiceTimer_.stop();
    WaveFormat = WaveFormatRecord{};
    WaveFormat.blockAlign = WaveFormat.channels * (WaveFormat.bitsPerSample / 8);
    WaveFormat.avgBytesPerSecond = WaveFormat.blockAlign * WaveFormat.samplesPerSecond;
    WaveHeader.data = CaptureFrames.data();

    // Each opening gets its own number, so that notifications of an earlier opening are told apart.
    const uint64_t generation = ++captureGeneration_;
    const int result = open([this, generation](CaptureEvent event) {
        const int msg = event == CaptureEvent::BufferDone ? MM_WIM_DATA
                        : event == CaptureEvent::Finished ? CaptureFinishedMessage
                                                          : CaptureFaultMessage;
        QCoreApplication::postEvent(this, new CaptureMessage(msg, generation));
    });
    LastWaveResult = static_cast<uint32_t>(result);
    ShownLostFrames = 0;
    if (result != CaptureOk) {
        ErrorText = WaveIn.ErrorText(result).substr(0, 189);
        SetStatusText("Error=" + QString::fromStdString(ErrorText));
        return result;
    }
    QueueCaptureBuffer();
    return result;
}

void TForm1::CaptureStopped(int msg) {
    const QString text = QString::fromStdString(WaveIn.FaultText());
    ShowSimulatedSource(false);
    if (msg != CaptureFinishedMessage) {
        SetStatusText("Error=" + text);
        return;
    }
    // The end of a recording is no error: its message stands as it is, and the spectrum as the
    // recording left it. A device picked from now on is opened without waiting for a buffer.
    SetStatusText(text);
    ReplayField->hide();
    deviceChoiceTimer_.start();
}

void TForm1::Replay1Click() {
    const ReplayChoice choice = AskRecording ? AskRecording() : ChooseRecording(this);
    if (choice.path.isEmpty()) return;
    Replay.SetRecording(QFile::encodeName(choice.path).toStdString(), choice.loop);
    CloseAudioInput();
    OpenReplayInput();
}

void TForm1::QueueCaptureBuffer() {
    WaveHeader.data = CaptureFrames.data();
    WaveHeader.bufferLength = BufferBytes;
    WaveHeader.flags = 0;
    WaveIn.Stop();
    if (WaveIn.PrepareHeader(WaveHeader) != CaptureOk) return;
    WaveIn.AddBuffer(WaveHeader);
    WaveIn.Start();
}

void TForm1::CloseAudioInput() {
    ShowSimulatedSource(false);
    AudioClosing = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    WaveIn.Stop();
    WaveIn.Reset();
    WaveIn.UnprepareHeader(WaveHeader);
    WaveIn.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    AudioClosing = false;
}
