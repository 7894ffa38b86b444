#pragma once
// A fit result with the values the results display reads: chi-square, centre, width and their errors.
#include "analysis/peak_fit.h"

inline FitResult ResultWith(double chiSquare, double centre, double width, double centreError = 0,
                            double widthError = 0) {
    FitResult r;
    r.chiSquare = chiSquare;
    r.parameters[FitCentre] = centre;
    r.parameters[FitWidth] = width;
    r.errors[FitCentre] = centreError;
    r.errors[FitWidth] = widthError;
    return r;
}
