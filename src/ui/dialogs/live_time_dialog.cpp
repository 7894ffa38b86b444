#include "ui/dialogs/live_time_dialog.h"

#include <QInputDialog>

namespace {

// A day and a year bound what a background measurement can have taken.
constexpr double DefaultSeconds = 3600;
constexpr double LongestSeconds = 366.0 * 24 * 3600;

}  // namespace

std::optional<double> AskLiveTimeOf(QWidget* parent, const QString& fileName) {
    bool ok = false;
    const double seconds = QInputDialog::getDouble(parent, "Background live time",
                                                   QString("%1 keeps no live time.\nLive time, s:").arg(fileName),
                                                   DefaultSeconds, 0.001, LongestSeconds, 3, &ok);
    if (!ok) return std::nullopt;
    return seconds;
}
