#pragma once

class QWidget;

// The two modeless dialogs: shown centred on the main window, hidden again when they lose activation.

// Makes the dialog visible, centred on its owner, and the active window.
void ShowCentredOn(QWidget* dialog, const QWidget* owner);

// True while the window that has just become active belongs to the dialog (its message box, the
// drop-down list of a combo box): the user has not left the dialog.
bool ActivationStaysWithin(const QWidget* dialog);
