#pragma once
#include <QString>

class QWidget;

// The recording chosen for replay, and whether it starts again at its end. An empty path means
// the user cancelled.
struct ReplayChoice {
    QString path;
    bool loop = false;
};

// "Replay recording": a file dialog for a WAV recording with a "Loop" tick box below the file list.
// The dialog is Qt's own (not the platform's), the only kind that takes an extra control.
ReplayChoice ChooseRecording(QWidget* owner);
