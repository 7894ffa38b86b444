// Window tests run real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>

#include "ui/main_window/main_window.h"

namespace {

// Every test starts without a settings file, whatever an earlier test's window wrote when it closed,
// and none writes beside the test program.
class FreshSettingsFile : public ::testing::EmptyTestEventListener {
public:
    explicit FreshSettingsFile(QString path) : path_(std::move(path)) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        SetSettingsFilePathOverride(path_);
        QFile::remove(path_);
    }

private:
    QString path_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir settingsFolder;
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new FreshSettingsFile(settingsFolder.filePath("Halvermoss.ini")));
    return RUN_ALL_TESTS();
}
