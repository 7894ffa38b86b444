#pragma once
#include <QString>
#include <functional>

class QWidget;

// The program's one way to show an error box. An error in an event handler ends that handler and is
// shown to the user in a message box; the program goes on. The box is parented to the window the
// handler belongs to, so that a dialog which hides itself when another window is activated takes
// its own box for part of itself and stays up. Tests replace the display so that no modal box
// waits for a click.
extern std::function<void(QWidget* parent, const QString& message)> HandlerErrorDisplay;

void ShowHandlerError(QWidget* parent, const QString& message);
