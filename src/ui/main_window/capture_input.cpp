// Opening, queueing and closing the capture device.
#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "ui/main_window/main_window.h"

void TForm1::OpenAudioInput(int device) {
    WaveFormat = WaveFormatRecord{};
    WaveFormat.blockAlign = WaveFormat.channels * (WaveFormat.bitsPerSample / 8);
    WaveFormat.avgBytesPerSecond = WaveFormat.blockAlign * WaveFormat.samplesPerSecond;
    WaveHeader.data = CaptureFrames.data();

    // Each opening gets its own number, so that notifications of an earlier opening are told apart.
    const uint64_t generation = ++captureGeneration_;
    const int result = WaveIn.Open(device, [this, generation](CaptureEvent event) {
        const int msg = event == CaptureEvent::BufferDone ? MM_WIM_DATA : CaptureFaultMessage;
        QCoreApplication::postEvent(this, new CaptureMessage(msg, generation));
    });
    LastWaveResult = static_cast<uint32_t>(result);
    ShownLostFrames = 0;
    if (result != CaptureOk) {
        ErrorText = WaveIn.ErrorText(result).substr(0, 189);
        SetStatusText("Error=" + QString::fromStdString(ErrorText));
        return;
    }
    SetStatusText("Audio device is opened succesfully.");
    QueueCaptureBuffer();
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
    AudioClosing = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    WaveIn.Stop();
    WaveIn.Reset();
    WaveIn.UnprepareHeader(WaveHeader);
    WaveIn.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    AudioClosing = false;
}
