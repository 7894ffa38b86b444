#include "ui/widgets/paint_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstring>

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintBox::ShowPicture(const QImage& picture) {
    // A copy of the pixels, not a shared image: the owner draws its next picture into the same
    // image, which would otherwise be reallocated for every draw.
    if (!picture.isNull() && picture_.size() == picture.size() && picture_.format() == picture.format())
        std::memcpy(picture_.bits(), picture.constBits(), static_cast<size_t>(picture.sizeInBytes()));
    else
        picture_ = picture.copy();
    update();
}

void PaintBox::SetColor(const QColor& color) {
    color_ = color;
    update();
}

QImage& PaintBox::Canvas() {
    drawnInPlace_ = true;
    if (picture_.size() != size()) {
        picture_ = QImage(size(), QImage::Format_RGB32);
        picture_.fill(Background());
    }
    return picture_;
}

QColor PaintBox::Background() const { return color_.isValid() ? color_ : palette().color(QPalette::Window); }

void PaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Background());
    if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
}

void PaintBox::showEvent(QShowEvent*) {
    // What was drawn in place belongs to the last time the box was on screen.
    if (drawnInPlace_ && !picture_.isNull()) picture_.fill(Background());
}

void PaintBox::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown) OnMouseDown(event);
}
void PaintBox::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(event);
}
void PaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp) OnMouseUp(event);
}
