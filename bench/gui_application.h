#pragma once
// Fonts need a GUI application; the offscreen platform needs no display. For benchmarks that draw.
#include <QGuiApplication>

inline void EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "halvermoss-bench";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
}
