#include "ui/dialogs/dialog_window.h"

#include <QApplication>
#include <QWidget>

void ShowCentredOn(QWidget* dialog, const QWidget* owner) {
    const QPoint centre = owner->geometry().center();
    dialog->move(centre.x() - dialog->width() / 2, centre.y() - dialog->height() / 2);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

bool ActivationStaysWithin(const QWidget* dialog) {
    const QWidget* active = QApplication::activeWindow();
    if (active == dialog) return false;
    for (const QWidget* w = active; w; w = w->parentWidget())
        if (w == dialog) return true;
    return false;
}
