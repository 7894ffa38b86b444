#include "ui/widgets/control_maker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int EditHeight = 21;
}

void Place(QWidget* widget, int left, int top, int width, int height) {
    if (width < 0 || height < 0) {
        widget->adjustSize();
        if (width < 0) width = widget->width();
        if (height < 0) height = widget->height();
    }
    widget->setGeometry(left, top, width, height);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top) {
    return Placed(new QLabel(text, parent), left, top);
}

QPushButton* MakeButton(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::TabFocus);
    return Placed(button, left, top, width, height);
}

QLineEdit* MakeEdit(QWidget* parent, const QString& text, int left, int top, int width) {
    return Placed(new QLineEdit(text, parent), left, top, width, EditHeight);
}
