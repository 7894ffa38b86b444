#pragma once
#include <QString>
#include <optional>

class QWidget;

// Asks for the live time of a background spectrum whose file keeps none (.dat, .csv): seconds,
// more than zero. Nothing when the user cancels.
std::optional<double> AskLiveTimeOf(QWidget* parent, const QString& fileName);
