#include "paint_box.h"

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
    if (picture_.size() == picture.size() && picture_.format() == picture.format())
        std::memcpy(picture_.bits(), picture.constBits(), static_cast<size_t>(picture.sizeInBytes()));
    else
        picture_ = picture.copy();
    update();
}

void PaintBox::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void PaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_.isValid() ? color_ : palette().color(QPalette::Window));
    if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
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
