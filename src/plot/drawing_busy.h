#pragma once

// Set while one of the three drawing routines (spectrum, input trace, reference pulse) runs;
// a routine that finds it set returns at once without drawing.
extern bool DrawingBusy;
