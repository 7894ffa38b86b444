#pragma once

// Qt's solid fills (its AVX2 memory fill, behind every line, rectangle and QImage::fill on x86)
// return with the upper halves of the AVX registers still in use. Until something clears them,
// code that mixes SSE and AVX instructions pays for every switch between the two: std::exp, whose
// glibc wrapper is SSE and whose kernel is AVX, runs about 35 times slower on these machines, and a
// fit step with it. This clears them; called after our own QPainter lines and before each buffer's
// signal path and fit. Without AVX, and on other processors, it does nothing.
void ClearUpperVectorState();

// Whether the upper halves are in use now; false where the processor cannot tell. For tests.
bool UpperVectorStateInUse();
