#include "analysis/selection.h"

#include <algorithm>

Selection NormaliseSelection(int32_t start, int32_t end) {
    Selection selection{std::min(start, SelectionLimit), std::min(end, SelectionLimit)};
    if (selection.end < selection.start) std::swap(selection.start, selection.end);
    return selection;
}
