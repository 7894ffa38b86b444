#pragma once
#include <QColor>
#include <cstdint>

#include "dsp/pulse_settings.h"

class QImage;

// The two small scope views shown while a settings dialog is open. Both skip the call when another
// drawing routine is busy (DrawingBusy) and take their area from the canvas at every call.
// `background` is the button-face colour the views sit on.

// The whole buffer as a trace over the fixed 16-bit range, magnified by the software gain as the
// spectrum is. The canvas is not cleared: the previous trace, which must be the one the last call
// drew, is drawn over in the background colour before the current one is drawn in black.
void DrawInputTrace(QImage& canvas, const int16_t* samples, const int16_t* previousSamples, int count,
                    const PulseSettings& settings, QColor background);

// The reference pulse normalised to its own minimum and maximum (written into refPulseNorm), in blue;
// the stretch where the rise of an accepted pulse may start is black with a small cross on each point.
void DrawRefPulse(QImage& canvas, const double* refPulseSum, float* refPulseNorm, int count,
                  const PulseSettings& settings, QColor background);
