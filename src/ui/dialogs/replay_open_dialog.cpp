#include "ui/dialogs/replay_open_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

ReplayChoice ChooseRecording(QWidget* owner) {
    QFileDialog dialog(owner, "Replay recording", {}, "WAV recording (*.wav);;All files (*)");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* loop = new QCheckBox("Loop", &dialog);
    loop->setObjectName("Loop");
    // Qt's file dialog lays itself out on a grid; the tick box takes a row of its own at the bottom.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(loop, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return {dialog.selectedFiles().front(), loop->isChecked()};
}
