#pragma once
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Controls placed where the design puts them, in its pixel coordinates, for the main window and
// both dialogs.

// Places a widget; a negative width or height takes the widget's own size for it.
void Place(QWidget* widget, int left, int top, int width = -1, int height = -1);
template <class Widget>
Widget* Placed(Widget* widget, int left, int top, int width = -1, int height = -1) {
    Place(static_cast<QWidget*>(widget), left, top, width, height);
    return widget;
}

// A label sized to its text.
QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top);
// A push button that takes the focus by Tab only, as the design's buttons do.
QPushButton* MakeButton(QWidget* parent, const QString& text, int left, int top, int width, int height);
// A one-line edit of the design's height.
QLineEdit* MakeEdit(QWidget* parent, const QString& text, int left, int top, int width);

// Labels grow with their text, as auto-sized labels do; a fixed width would cut a counter off.
void SetCaption(QLabel* label, const QString& text);
