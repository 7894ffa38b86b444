#pragma once
#include <QString>
#include <functional>

class QWidget;

// An error in an event handler ends that handler and is shown to the user in a message box; the
// program goes on. Tests replace the display so that no modal box waits for a click.
extern std::function<void(QWidget* parent, const QString& message)> HandlerErrorDisplay;

void ShowHandlerError(QWidget* parent, const QString& message);
