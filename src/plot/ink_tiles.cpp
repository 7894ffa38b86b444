#include "plot/ink_tiles.h"

#include <algorithm>

void InkTiles::Reset(QSize picture) {
    picture_ = picture;
    columns_ = (std::max(picture.width(), 0) + TileWidth - 1) / TileWidth;
    rows_ = (std::max(picture.height(), 0) + TileHeight - 1) / TileHeight;
    marks_.resize(static_cast<size_t>(columns_) * rows_);
    Clear();
}

void InkTiles::Clear() { std::fill(marks_.begin(), marks_.end(), uint8_t{0}); }

void InkTiles::Mark(const QRect& rect) {
    const QRect inside = rect.intersected(QRect(QPoint(0, 0), picture_));
    if (inside.isEmpty()) return;
    for (int row = inside.top() / TileHeight; row <= inside.bottom() / TileHeight; ++row)
        std::fill_n(&marks_[static_cast<size_t>(row) * columns_ + inside.left() / TileWidth],
                    inside.right() / TileWidth - inside.left() / TileWidth + 1, uint8_t{1});
}

void InkTiles::MarkLine(QPoint a, QPoint b) {
    Mark(QRect(QPoint(std::min(a.x(), b.x()) - 1, std::min(a.y(), b.y()) - 1),
               QPoint(std::max(a.x(), b.x()) + 1, std::max(a.y(), b.y()) + 1)));
}

void InkTiles::Add(const InkTiles& other) {
    for (size_t i = 0; i < marks_.size() && i < other.marks_.size(); ++i) marks_[i] |= other.marks_[i];
}
