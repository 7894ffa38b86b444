#include "plot/color_value.h"
