#include "ui/widgets/handler_error.h"

#include <QMessageBox>

std::function<void(QWidget* parent, const QString& message)> HandlerErrorDisplay =
    [](QWidget* parent, const QString& message) { QMessageBox::critical(parent, "Halvermoss", message); };

void ShowHandlerError(QWidget* parent, const QString& message) { HandlerErrorDisplay(parent, message); }
