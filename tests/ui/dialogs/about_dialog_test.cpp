#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "ui/dialogs/about_dialog.h"
#include "ui/main_window_fixture.h"

using AboutTest = MainWindowFixture;

TEST_F(AboutTest, HelpMenuOpensTheAboutBoxWithWhatThisRunUses) {
    const QList<QAction*> menus = Form1->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3) << "File and Settings as they were, then Help";
    EXPECT_EQ(menus[2]->text(), "Help");
    ASSERT_EQ(menus[2]->menu()->actions(), QList<QAction*>{Form1->About1});
    EXPECT_EQ(Form1->About1->text(), "About");

    Form1->show();
    Form1->About1->trigger();
    QPointer<AboutDialog> about = Form1->findChild<AboutDialog*>();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowModality(), Qt::WindowModal);
    EXPECT_EQ(about->VersionLabel->text(), "Halvermoss " HALVERMOSS_VERSION);
    EXPECT_EQ(about->SettingsLabel->text(), "Settings file: " + SettingsFilePath());
    EXPECT_TRUE(QFileInfo(Form1->IsotopeListPath).isFile()) << Form1->IsotopeListPath.toStdString();
    EXPECT_EQ(about->IsotopeLabel->text(), "Isotope list: " + Form1->IsotopeListPath);
    const QStringList backends = about->BackendsLabel->text().split('\n');
    ASSERT_EQ(backends.size(), 4) << about->BackendsLabel->text().toStdString();
    EXPECT_EQ(backends[0], "Capture backends:");
    EXPECT_TRUE(backends[1].startsWith("    Sound card input: PortAudio V19")) << backends[1].toStdString();
    EXPECT_EQ(backends[2], "    Simulated detector: Cs-137, Co-60, Am-241, Natural background");
    EXPECT_EQ(backends[3], "    Replay of a WAV recording");

    QTest::mouseClick(about->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull(); })) << "OK closes the box and it goes";
    EXPECT_TRUE(Form1->isVisible());
}

TEST(AboutDialog, NamesAMissingIsotopeList) {
    AboutDialog about(nullptr, "/home/ann/.config/halvermoss/halvermoss.ini", "");
    EXPECT_EQ(about.SettingsLabel->text(), "Settings file: /home/ann/.config/halvermoss/halvermoss.ini");
    EXPECT_EQ(about.IsotopeLabel->text(), "Isotope list: none found");
}
