// What the status bar says when sound is lost or the device stops, and that the window lives on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "ui/dialogs/input_device_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window_fixture.h"

namespace {

using CaptureStatusTest = MainWindowFixture;

TEST_F(CaptureStatusTest, ABusyWindowLosesOnlyWhatTheRingCannotHoldAndSaysHowMuch) {
    const int ringBuffers = static_cast<int>(CaptureDevice::RingFrames / BufferFrames);
    for (int b = 0; b < ringBuffers + 3; ++b) backend.PushBuffer(static_cast<int16_t>(b));
    const uint64_t lost = uint64_t{ringBuffers + 3} * BufferFrames - CaptureDevice::RingFrames;
    Deliver();
    EXPECT_EQ(Form1->StatusText(), QString("Lost frames: %1").arg(lost));
    EXPECT_EQ(Form1->Signal.LeftSamples[0], ringBuffers - 1) << "every stored buffer was processed, in order";
    EXPECT_NEAR(Form1->State.TotalTime(), 0.1 * ringBuffers, 1e-3) << "one cycle per stored buffer";
}

TEST_F(CaptureStatusTest, DeviceOverrunsAreAddedUpAndShownWhenTheyGrow) {
    backend.sink->ReportLost(441);
    backend.PushBuffer(1);
    Deliver();
    EXPECT_EQ(Form1->StatusText(), "Lost frames: 441");

    Form1->SetStatusText("something else");
    backend.PushBuffer(2);
    Deliver();
    EXPECT_EQ(Form1->StatusText(), "something else") << "no new loss, nothing to say";

    backend.sink->ReportLost(9);
    backend.PushBuffer(3);
    Deliver();
    EXPECT_EQ(Form1->StatusText(), "Lost frames: 450");
}

TEST_F(CaptureStatusTest, TheCountStartsAfreshWithEveryOpening) {
    backend.sink->ReportLost(441);
    FormAudio->NewDevice = 0;
    FormAudio->DeviceChanged = true;
    backend.PushBuffer(1);
    Deliver();
    EXPECT_EQ(Form1->StatusText(), "Audio device is opened succesfully.");
    backend.sink->ReportLost(100);
    backend.PushBuffer(2);
    Deliver();
    EXPECT_EQ(Form1->StatusText(), "Lost frames: 100");
}

TEST_F(CaptureStatusTest, AStoppedDeviceIsReportedAndTheWindowStillClosesAndSavesItsSettings) {
    backend.PushBuffer(5);
    backend.sink->ReportFault("The input device \"Manual test device\" stopped.");
    Deliver();
    EXPECT_EQ(Form1->StatusText(), "Error=The input device \"Manual test device\" stopped.");
    EXPECT_EQ(Form1->Signal.LeftSamples[0], 5) << "the sound before the fault was still processed";
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
    EXPECT_TRUE(Form1->close());
    EXPECT_FALSE(Form1->WaveIn.IsOpen());
    EXPECT_TRUE(QFile::exists(SettingsFilePath())) << "the settings are still written";
}

}  // namespace
