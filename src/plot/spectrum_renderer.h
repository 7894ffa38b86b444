#pragma once
#include <QFont>
#include <QImage>
#include <QPoint>
#include <array>
#include <cstdint>
#include <optional>

#include "analysis/peak_fit.h"
#include "dsp/acquisition_state.h"
#include "dsp/capture_format.h"

class QFontMetrics;
class QPainter;

// What one spectrum draw reads besides the counters and timers of AcquisitionState.
struct SpectrumInputs {
    const ChannelCount* counts = nullptr;  // channel counters, read by CountValue
    int n = SpectrumChannels;         // channels drawn
    bool logView = false;             // decimal logarithm of the counts instead of the counts
    int32_t selectionStart = 0;
    int32_t selectionEnd = 0;
    bool selectionDragging = false;
    bool calibrationInUse = false;    // the axis, and the activity box, speak in keV
    PeakFit* fit = nullptr;           // its model is drawn over an accepted selection
    // A background spectrum of SpectrumChannels counts (read as unsigned), drawn scaled by
    // backgroundScale as a trace of its own; with subtractBackground it is taken off the counts
    // instead, and the net spectrum is drawn alone. Nothing of it is drawn while it is null.
    const ChannelCount* background = nullptr;
    double backgroundScale = 0;
    bool subtractBackground = false;
    QFont font;                       // text of the plot and its extents
};

// Draws the spectrum with its grid, labels, selection and fitted curve onto an image, and keeps
// the plot geometry of the last draw for the mouse handlers. Touches no widget.
class SpectrumRenderer {
public:
    // Plot geometry in paint-box pixels: zero until the first draw, rewritten by every draw.
    int64_t LeftMargin = 0, RightMargin = 0;
    int64_t PlotLeft = 0, PlotTop = 0, PlotRight = 0, PlotBottom = 0;
    // The value plotted per channel (count, or net count, or its decimal logarithm), kept from draw to draw.
    std::array<float, HistogramStorage> DisplayValues{};
    // The same for the scaled background while its trace is drawn.
    std::array<float, SpectrumChannels> BackgroundValues{};

    // Sizes `bitmap` to `boxSize` and draws into it; `state` gives the calibration of the axis.
    // Returns false, having changed nothing, while another drawing routine runs (DrawingBusy).
    bool DrawSpectrum(QImage& bitmap, QSize boxSize, const SpectrumInputs& in, const AcquisitionState& state);

    // Channel under a cursor position, halves rounded up; nothing left of the plot or before
    // the first draw.
    std::optional<int32_t> ChannelAt(int64_t x) const;
    // The same position as a real channel number, not rounded (the cursor readout).
    std::optional<double> ChannelPositionAt(int64_t x) const;

private:
    void FillDisplayValues(const SpectrumInputs& in);
    void DrawValueAxis(QPainter& painter, const QFontMetrics& metrics, bool logView, double min,
                       double max) const;
    int DrawChannelAxis(QPainter& painter, const QFontMetrics& metrics, const SpectrumInputs& in,
                        const AcquisitionState& state) const;
    void DrawTrace(QPainter& painter, const SpectrumInputs& in, double min, double max);
    void DrawBackgroundTrace(QPainter& painter, const SpectrumInputs& in, double min, double max);
    void PlaceTracePoints(const float* values, int count, int n, double min, double max);
    // Channels of the background trace: none unless it is drawn.
    static int BackgroundTraceChannels(const SpectrumInputs& in);
    void DrawFittedCurve(QPainter& painter, const SpectrumInputs& in, double min, double max);
    int64_t TraceY(double value, double min, double max) const;

    std::array<QPoint, HistogramStorage> tracePoints_{};
    std::array<QPoint, SpectrumChannels + 1> curvePoints_{};
};
