// Window tests run real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <clocale>

#include "files/autosave_file.h"
#include "ui/main_window/main_window.h"

namespace {

// Every test starts without a settings file or an autosave beside it, whatever an earlier test's
// window wrote, and none writes beside the test program.
class FreshSettingsFile : public ::testing::EmptyTestEventListener {
public:
    explicit FreshSettingsFile(QString path) : path_(std::move(path)) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        SetSettingsFilePathOverride(path_);
        QFile::remove(path_);
        QFile::remove(QFileInfo(path_).dir().filePath(AutosaveFileName));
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
