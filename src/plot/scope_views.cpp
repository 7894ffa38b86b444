#include "plot/scope_views.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "plot/color_value.h"
#include "plot/drawing_busy.h"

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t Blue = 0xFF0000;
constexpr int64_t InputLo = -32768;  // the input view's fixed vertical range
constexpr int64_t InputHi = 32768;
constexpr int RefPulseMaximumIndex = 100;  // where the reference pulse holds the pulse maxima
constexpr double FarOff = 1e6;              // rows this far off the canvas are all the same to it

// A solid one-pixel pen that, like a window canvas's line, leaves out the end point of each line.
QPen SolidPen(QColor color) { return QPen(color, 1, Qt::SolidLine, Qt::FlatCap); }

// The drawing area inside the canvas; right and bottom lie one past the last pixel.
struct Area {
    int64_t x0, x1, y0, y1;
};

QPoint InputPoint(const Area& area, int k, int count, int16_t sample, int64_t magnification) {
    const int64_t x = area.x0 + (k * (area.x1 - area.x0)) / count;
    const int64_t v = magnification * sample;
    // Out of range either way, the point goes to the top edge.
    const int64_t y = (v < InputLo || v > InputHi)
                          ? area.y0 + 1
                          : (area.y1 - 1) - ((v - InputLo) * (area.y1 - area.y0 - 2)) / (InputHi - InputLo);
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

void DrawTrace(QPainter& painter, const Area& area, const int16_t* samples, int count, int64_t magnification) {
    QPoint last;
    for (int k = 0; k < count; ++k) {
        const QPoint point = InputPoint(area, k, count, samples[k], magnification);
        if (k > 0 && point != last) painter.drawLine(last, point);
        last = point;
    }
}

}  // namespace

void DrawInputTrace(QImage& canvas, const int16_t* samples, const int16_t* previousSamples, int count,
                    const PulseSettings& settings, QColor background) {
    if (DrawingBusy) return;
    DrawingBusy = true;

    const Area area{1, canvas.width() - 1, 5, canvas.height() - 5};
    const int shift = MaxGainShift - std::min<int>(settings.GainShift, MaxGainShift);
    const int64_t magnification = int64_t{1} << shift;
    QPainter painter(&canvas);
    painter.setPen(SolidPen(background));
    DrawTrace(painter, area, previousSamples, count, magnification);
    painter.setPen(SolidPen(ColorFromValue(Black)));
    DrawTrace(painter, area, samples, count, magnification);
    painter.end();

    DrawingBusy = false;
}

void DrawRefPulse(QImage& canvas, const double* refPulseSum, float* refPulseNorm, int count,
                  const PulseSettings& settings, QColor background) {
    if (DrawingBusy) return;
    DrawingBusy = true;

    QPainter painter(&canvas);
    painter.fillRect(canvas.rect(), background);
    if (count > 0) {
        float lo = static_cast<float>(refPulseSum[0]);
        float hi = lo;
        for (int s = 0; s < count; ++s) {
            lo = std::min(lo, static_cast<float>(refPulseSum[s]));
            hi = std::max(hi, static_cast<float>(refPulseSum[s]));
        }
        // A flat sum (right after Clear) spans one unit and lies at the bottom. The unit is taken
        // in double precision: above 2^24, lo + 1 in single precision would still equal lo.
        const double range = hi > lo ? static_cast<double>(hi) - lo : 1.0;
        for (int s = 0; s < count; ++s) refPulseNorm[s] = static_cast<float>((refPulseSum[s] - lo) / range);

        // Entry 100 holds the maxima, so an accepted rise starts within these entries.
        const int64_t firstMarked = RefPulseMaximumIndex - int64_t{settings.MaxPulseDuration};
        const int64_t lastMarked = RefPulseMaximumIndex - int64_t{settings.MinPulseDuration};
        const QColor black = ColorFromValue(Black);
        const QColor blue = ColorFromValue(Blue);
        const Area area{1, canvas.width() - 1, 0, canvas.height()};
        QPoint last;
        for (int s = 0; s < count; ++s) {
            const bool marked = firstMarked <= s && s <= lastMarked;
            const int64_t x = area.x0 + (s * (area.x1 - area.x0)) / count;
            const double y = static_cast<double>(area.y1 - 1) -
                             (refPulseSum[s] - lo) * static_cast<double>(area.y1 - area.y0 - 2) / range;
            // Only a sum too close to flat for single precision strays far off the canvas; keep it
            // within what converts to a pixel row.
            const QPoint point(static_cast<int>(x), static_cast<int>(std::clamp(y, -FarOff, FarOff)));
            painter.setPen(SolidPen(marked ? black : blue));
            if (s > 0 && point != last) painter.drawLine(last, point);
            last = point;
            if (marked) {
                for (const QPoint& d : {QPoint(0, -1), QPoint(0, 1), QPoint(-1, 0), QPoint(1, 0)})
                    painter.fillRect(QRect(point + d, QSize(1, 1)), black);
            }
        }
    }
    painter.end();

    DrawingBusy = false;
}
