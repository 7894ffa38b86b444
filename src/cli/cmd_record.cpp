#include "cli/cmd_record.h"

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <memory>

#include "capture/installed_backends.h"
#include "cli/buffer_loop.h"
#include "cli/commands.h"
#include "cli/file_checks.h"
#include "cli/headless_capture.h"
#include "cli/locale_decimal.h"
#include "cli/progress_line.h"
#include "cli/run_summary.h"
#include "cli/wav_output.h"
#include "files/stored_settings.h"

namespace {

std::string DeviceLabel(const HeadlessCapture& capture, int number) {
    const std::string name = capture.DeviceName(number);
    return "capture device " + std::to_string(number) + (name.empty() ? "" : " \"" + name + "\"");
}

std::atomic<bool> interruptRequested{false};
extern "C" void RequestInterrupt(int) { interruptRequested.store(true); }

}  // namespace

int RunRecord(const RecordOptions& options, std::ostream& out, std::ostream& err,
              const std::vector<CaptureBackend*>& backends, const std::atomic<bool>& interrupted) {
    auto acquisition = std::make_unique<Acquisition>();
    if (!options.settings.empty()) {
        if (const std::string cause = ReadFailure(options.settings); !cause.empty()) {
            err << "cannot read settings file " << options.settings << ": " << cause << '\n';
            return RecordFailed;
        }
        ApplyStoredSettings(ReadStoredSettings(options.settings, LocaleDecimalSeparator()), *acquisition);
    }
    for (const std::string& path : {options.output, options.wav}) {
        if (path.empty()) continue;
        if (const std::string cause = WriteFailure(path); !cause.empty()) {
            err << "cannot write " << path << ": " << cause << '\n';
            return RecordFailed;
        }
    }

    const int device = options.device.value_or(acquisition->settings.AudioDevice);
    const auto wanted = static_cast<uint64_t>(std::max(1.0, std::round(options.seconds * 10)));
    HeadlessCapture capture(backends);
    if (const int result = capture.Open(device); result != CaptureOk) {
        err << "cannot open " << DeviceLabel(capture, device) << ": " << capture.ErrorText(result) << '\n';
        return RecordFailed;
    }
    WavOutput wav;
    if (!options.wav.empty() && !wav.Open(options.wav)) {
        err << wav.Error() << '\n';
        return RecordFailed;
    }

    std::string failure;  // why the recording ended early, when it did
    ProgressLine progress(options.showProgress, "recording from " + DeviceLabel(capture, device),
                          static_cast<int64_t>(wanted) * BufferFrames);
    uint64_t taken = 0;
    const BufferLoopResult loop = RunBufferLoop(
        [&](StereoFrame* frames, int count) {
            if (taken == wanted) return 0;
            switch (capture.Wait(interrupted)) {
                case HeadlessCapture::Next::Buffer:
                    break;
                case HeadlessCapture::Next::Fault:
                    failure = DeviceLabel(capture, device) + " stopped: " + capture.FaultText();
                    return 0;
                case HeadlessCapture::Next::Interrupted:
                    return 0;
            }
            if (const int result = capture.Take(frames); result != CaptureOk) {
                failure = DeviceLabel(capture, device) + ": " + capture.ErrorText(result);
                return 0;
            }
            ++taken;
            if (wav.IsOpen() && !wav.Write(frames, count)) {
                failure = wav.Error();
                return 0;
            }
            return count;
        },
        *acquisition, [&progress](uint64_t buffers) { progress.Update(static_cast<int64_t>(buffers) * BufferFrames); });
    // Sound lost up to the last buffer taken; what the device delivers after it is not wanted.
    const uint64_t lost = capture.LostFrames();
    capture.Close();
    progress.Finish();

    // What was captured is kept even when the recording ended early.
    if (!wav.Close() && failure.empty()) failure = wav.Error();
    const AcquisitionState& state = acquisition->state;
    if (!options.output.empty() && !WriteRunSpectrum(options.output, state, err)) return RecordFailed;
    auto summary = RunSummary(state, loop);
    summary["lost_frames"] = lost;
    out << summary.dump() << '\n';
    if (lost > 0) err << "warning: " << lost << " frames of sound were lost\n";
    if (!failure.empty()) {
        err << failure << '\n';
        return RecordFailed;
    }
    return RecordOk;
}

void RegisterRecordCommand(CLI::App& app) {
    auto options = std::make_shared<RecordOptions>();
    CLI::App* command = app.add_subcommand(
        "record",
        "Capture sound from a capture device and run it through the signal path and the pulse detector as the "
        "window does, buffer by buffer (4410 frames, 0.1 s). Prints the totals as one JSON object, the same as "
        "'process' prints plus lost_frames (frames the device or the program could not keep). Ctrl+C ends the "
        "recording early and keeps what was captured. Exit status 0 on success, 1 when the device cannot be "
        "opened or stops, or a file cannot be written.");
    command->add_option("--seconds", options->seconds, "sound to capture, in seconds (10 buffers a second)")
        ->required()
        ->check(CLI::PositiveNumber)
        ->type_name("T");
    command->add_option("--device", options->device,
                        "capture device number as 'devices' lists it, -1 for the system's default, " +
                            std::to_string(SimulatedDeviceFirst) +
                            " for the simulated detector; without it the settings file's AudioDevice (0 without a "
                            "settings file)")
        ->type_name("N");
    command->add_option("--settings", options->settings,
                        "take the detector settings, the filter, the gain, the calibration, the activity window "
                        "and the device from this settings file, as the window does")
        ->type_name("FILE.ini");
    command->add_option("-o,--output", options->output, "write the spectrum (channels 0..1023) to this spectrum file")
        ->type_name("OUT.dat");
    command->add_option("--wav", options->wav,
                        "write the captured frames, exactly as processed, to this WAV file (16-bit stereo, "
                        "44100 Hz); 'process' on it gives the same spectrum and totals")
        ->type_name("RAW.wav");
    command->callback([options] {
        options->showProgress = isatty(STDERR_FILENO) != 0;
        interruptRequested.store(false);
        struct sigaction interrupt {};
        struct sigaction previous {};
        interrupt.sa_handler = RequestInterrupt;
        sigemptyset(&interrupt.sa_mask);
        sigaction(SIGINT, &interrupt, &previous);
        SetExitStatus(RunRecord(*options, std::cout, std::cerr, InstalledCaptureBackends(), interruptRequested));
        sigaction(SIGINT, &previous, nullptr);
    });
}
