#pragma once
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/peak_fit.h"
#include "capture/capture_device.h"
#include "capture/installed_backends.h"
#include "dsp/acquisition_state.h"
#include "dsp/capture_format.h"
#include "dsp/signal_path.h"
#include "ui/widgets/pick_list.h"
#include "plot/spectrum_renderer.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class PaintBox;

// Number of the device's buffer-done message; the capture notification is posted as this event.
inline constexpr int MM_WIM_DATA = 960;

// A capture notification on its way from the device's thread to the main window.
class CaptureMessage : public QEvent {
public:
    static const QEvent::Type EventType;
    CaptureMessage(int msg, uint64_t generation) : QEvent(EventType), Msg(msg), Generation(generation) {}
    int Msg;              // MM_WIM_DATA, or CaptureFaultMessage when the device stopped delivering
    uint64_t Generation;  // which opening of the device sent it
};
inline constexpr int CaptureFaultMessage = -1;

// The capture format record filled on every open.
struct WaveFormatRecord {
    int formatTag = 1;  // PCM
    int channels = 2;
    int samplesPerSecond = SampleRateHz;
    int bitsPerSample = 16;
    int blockAlign = 4;
    int avgBytesPerSecond = 176400;
};

// The main window "Halvermoss": spectrum, counters, calibration, acquisition controls and the
// buffer cycle that drives everything live.
class TForm1 : public QMainWindow {
public:
    explicit TForm1(QWidget* owner = nullptr, std::vector<CaptureBackend*> backends = InstalledCaptureBackends());
    ~TForm1() override;

    // Controls, by their design names.
    PaintBox* PaintBox2;
    QLabel *Label1, *Label2, *Label23, *Label3, *Label21;
    QLabel *Label26, *Label24, *Label25;
    QPushButton *Button9, *Button10, *Button8, *Button7;
    QStatusBar* StatusBar1;
    QGroupBox* GroupBox7;
    QLineEdit *Edit30, *Edit31, *Edit32, *Edit33;
    PickList *ComboBox1, *ComboBox2;
    QPushButton *Button1, *Button2, *Button3, *Button4;
    QCheckBox* CheckBox5;
    QGroupBox* GroupBox5;
    QLabel *Label11, *Label12, *Label13, *Label22, *Label14, *Label15, *Label17, *Label18;
    QFrame* Panel1;
    QGroupBox* GroupBox4;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    QPushButton* Button6;
    QLabel *Label8, *Label10;
    QGroupBox* GroupBox1;
    PaintBox* PaintBox1;
    QGroupBox* GroupBox2;
    PaintBox* PaintBox3;
    QPushButton* Button5;
    QStringList Memo2;  // line buffer of the isotope list
    QStringList Memo1;  // line buffer of the spectrum file commands
    QAction *Save1, *Save2, *DigitalP1, *InputDevice1;

    // Status bar, one simple text panel.
    void SetStatusText(const QString& text);
    QString StatusText() const;

    // Capture.
    void OpenAudioInput(int device);
    void QueueCaptureBuffer();
    void CloseAudioInput();

    // Settings file and spectrum files.
    void FormClose();   // writes every setting as the window closes
    void Save1Click();  // "Open": a spectrum file into the histogram
    void Save2Click();  // "Save": the histogram into a spectrum file
    // The file dialogs (a file name, empty when cancelled); tests answer them in place of a user.
    // Left empty, the standard dialogs are shown.
    std::function<QString(const QString& filter)> AskOpenFileName, AskSaveFileName;
    // "Settings" menu: the two modeless dialogs.
    void DigitalP1Click();
    void InputDevice1Click();

    // The buffer cycle, run once per finished buffer.
    void MMWimData(const CaptureMessage& message);

    // Spectrum view: drawing, mouse selection and readout, window size, acquisition controls.
    void DrawSpectrum(PaintBox* box, const int32_t* counts, int n);
    void PaintBox2MouseDown(Qt::MouseButton button, int64_t x);
    void PaintBox2MouseMove(int64_t x);
    void PaintBox2MouseUp(Qt::MouseButton button, int64_t x);
    void FormResize();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();

    // Peak evaluations: one fit result in the peak box and the status bar.
    void ShowFitResults(const FitResult& result);

    // Energy calibration: '<<' takes the fitted centre as a point's channel, '.' puts a point at
    // the origin, the energies are typed or picked from the isotope lists.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Edit32Change();
    void Edit33Change();
    void Edit32Exit();
    void Edit33Exit();
    void ComboBox1DropDown();
    void ComboBox2DropDown();
    void ComboBox1Select();
    void ComboBox2Select();

    // Activity: the energy window (leaving its edits starts a new measuring period), the background
    // rate ('^' takes the current window rate) and the conversion factor.
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void Edit4Change();
    void Edit1Exit();
    void Edit2Exit();
    void Edit3Exit();
    void Edit4Exit();
    void Button6Click();

    // Private acquisition state of the window.
    std::string ErrorText;
    std::array<StereoFrame, CaptureCapacityFrames> CaptureFrames{};
    SignalPath Signal;  // LeftSamples, FilteredSamples, PrevLeftSamples
    std::array<float, RefPulseStorage> RefPulseNorm{};
    CaptureDevice WaveIn;
    WaveFormatRecord WaveFormat;
    uint32_t LastWaveResult = 0;
    CaptureHeader WaveHeader;
    uint64_t ShownLostFrames = 0;  // lost frames of this opening already shown in the status bar

    // Program-wide state shared by the handlers and the buffer cycle.
    AcquisitionState State;  // Histogram, RefPulseSum, counters, calibration, activity values
    bool AudioClosing = false;
    int32_t SelectionStart = 0;
    int32_t SelectionEnd = 0;
    bool SelectionDragging = false;
    float FitCentre = 0.0f;
    QImage SpectrumBitmap;
    SpectrumRenderer Spectrum;  // plot geometry of the last draw, DisplayValues, WindowCps
    PeakFit Fit;                // the program's one peak fit

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void LoadIsotopeList();
    void ConnectSpectrumView();
    void ConnectCalibrationBox();
    void ConnectActivityBox();
    QLabel* statusText_ = nullptr;  // the status bar's one text panel
    uint64_t captureGeneration_ = 0;
};

// The three windows, created in this order and alive for the whole run.
extern TForm1* Form1;
class TFormSettings;
class TFormAudio;
extern TFormSettings* FormSettings;
extern TFormAudio* FormAudio;

// The settings file: the executable's path with the extension ".ini". Tests point it elsewhere;
// an empty override goes back to the executable's.
QString SettingsFilePath();
void SetSettingsFilePathOverride(const QString& path);

// Creates the three windows in their order; throws when start-up cannot go on.
void CreateProgramWindows(std::vector<CaptureBackend*> backends = InstalledCaptureBackends());
// Destroys them in reverse order (used by tests and at exit).
void DestroyProgramWindows();
