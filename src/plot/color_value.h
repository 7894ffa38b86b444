#pragma once
#include <QColor>
#include <cstdint>

// Colours are given as 0xBBGGRR values: red in the low byte, then green, then blue.
inline QColor ColorFromValue(uint32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
