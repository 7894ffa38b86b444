#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

// Which tiles of a picture hold ink that the next draw may place elsewhere. A draw then erases
// only those tiles rather than the whole picture, and the screen takes only the tiles that
// changed: most of a spectrum plot is blank paper that stays as it was from draw to draw.
class InkTiles {
public:
    static constexpr int TileWidth = 16;
    static constexpr int TileHeight = 8;

    // Fits the map to a picture and clears it; storage only grows, for a larger picture.
    void Reset(QSize picture);
    void Clear();
    // Marks every tile that `rect` touches, clipped to the picture.
    void Mark(const QRect& rect);
    // Marks the box of a line from a to b, grown by a pixel on every side for the pen's ends.
    void MarkLine(QPoint a, QPoint b);
    // Adds the marks of a map of the same picture.
    void Add(const InkTiles& other);

    // Each run of marked tiles along a row of tiles, as a rectangle of pixels inside the picture.
    template <class Visit>
    void ForEachRun(Visit visit) const {
        for (int row = 0; row < rows_; ++row) {
            const uint8_t* marks = &marks_[static_cast<size_t>(row) * columns_];
            for (int column = 0; column < columns_;) {
                if (!marks[column]) {
                    ++column;
                    continue;
                }
                const int first = column;
                while (column < columns_ && marks[column]) ++column;
                visit(QRect(QPoint(first * TileWidth, row * TileHeight),
                            QPoint(column * TileWidth - 1, (row + 1) * TileHeight - 1))
                          .intersected(QRect(QPoint(0, 0), picture_)));
            }
        }
    }

private:
    QSize picture_;
    int columns_ = 0, rows_ = 0;
    std::vector<uint8_t> marks_;
};
