#include "plot/drawing_busy.h"

bool DrawingBusy = false;
