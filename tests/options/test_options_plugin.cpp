// SPDX-License-Identifier: MIT
// Ticket plug-in selection on the options dialog: the listing, the control panel's preview size
// and company list, the chooser's load error and the clear.
#include "settings/frmOption.h"

#include "app/Windows.h"
#include "common/TestSupport.h"
#include "common/WiredWindows.h"
#include "core/frmCtl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The file chooser remembers folders in the user's configuration: keep them out of it.
const QTemporaryDir kConfigHome;
// The bool exists only so that qputenv runs during static initialisation, before main() starts a
// test and so before a chooser can open. It must stay below kConfigHome: objects in one source
// file are initialised in the order of declaration, and the folder has to exist before its path is
// read.
const bool kPrivateConfig = qputenv("XDG_CONFIG_HOME", kConfigHome.path().toLocal8Bit());

// Copies the row texts in order, so one comparison catches a missing, extra, changed or swapped
// row.
QStringList lines(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Gives each test fresh windows, loads a plug-in through SetPlgin() or a click on Command1, and
// then reads the outcome in two places. The dialog holds the listing, the comment and the path,
// while the control panel holds the preview and the company list. SetPlgin() answers 2 for the
// plug-ins that load here and 0 for the paths it refuses.
class PluginListing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dlg.chkUseSeiriPrev->click(); // the plug-in frame is in use only with the ticket preview
    }
    // Must stay first: the two references below bind to objects inside it, and members are
    // initialised in order of declaration.
    TestSupport::WiredWindows windows;
    frmCtl &ctl = windows.ctl;
    frmOption &dlg = windows.option;
};

TEST_F(PluginListing, WithoutBarcodesListsSixLines)
{
    ASSERT_EQ(dlg.SetPlgin(TestSupport::fixture(QStringLiteral("plain.4SP"))), 2);
    // Four rows that describe barcodes (count, route scheme, route range, stop range) are absent
    // here, so there are 6 rows against 10 for barcode.4SP.
    EXPECT_EQ(lines(dlg.List1), (QStringList{
                                    QStringLiteral("日付の印字 ---> 可能"),
                                    QStringLiteral("時刻の印字 ---> 不可"),
                                    QStringLiteral("系統番号の印字 ---> 不可"),
                                    QStringLiteral("停名の印字 ---> 不可"),
                                    QStringLiteral("バーコード印字 ---> 不可"),
                                    QStringLiteral("社名切り替え:---> 不可"),
                                }));
    EXPECT_TRUE(dlg.txtPlginComment->toPlainText().contains(QStringLiteral("番号だけの整理券")));
    // The preview belongs to the other window, so this shows that loading in the dialog reaches
    // the control panel. The size differs by plug-in: 200 x 80 here, 230 x 96 for barcode.4SP.
    EXPECT_EQ(ctl.picSeirikenPrev->size(), QSize(200, 80));
    EXPECT_EQ(ctl.Combo1->count(), 0); // CorpSwitch 0 leaves the company list alone
}

TEST_F(PluginListing, WithBarcodesListsTenLinesAndFillsTheCompanies)
{
    ASSERT_EQ(dlg.SetPlgin(TestSupport::fixture(QStringLiteral("barcode.4SP"))), 2);
    EXPECT_EQ(lines(dlg.List1), (QStringList{
                                    QStringLiteral("日付の印字 ---> 不可"),
                                    QStringLiteral("時刻の印字 ---> 不可"),
                                    QStringLiteral("系統番号の印字 ---> 可能"),
                                    QStringLiteral("停名の印字 ---> 不可"),
                                    QStringLiteral("バーコード印字 ---> 可能"),
                                    QStringLiteral("バーコード本数 ---> 1"),
                                    QStringLiteral("バーコード系統方式 ---> 系統番号＋往復フラグ"),
                                    QStringLiteral("設定可能な系統範囲 ---> 1 ～ 999"),
                                    QStringLiteral("停留所認識範囲 ---> 3 ～ 40"),
                                    QStringLiteral("社名切り替え:---> 可能"),
                                }));
    EXPECT_EQ(ctl.picSeirikenPrev->size(), QSize(230, 96));
    ASSERT_EQ(ctl.Combo1->count(), 2);
    EXPECT_EQ(ctl.Combo1->itemText(0), QStringLiteral("みどり交通"));
    // A combo box selects row 0 by itself when the first item enters an empty list, so -1 shows
    // that filling it leaves no company chosen.
    EXPECT_EQ(ctl.Combo1->currentIndex(), -1);
}

TEST_F(PluginListing, AnEmptyOrInvalidPathChangesNothing)
{
    // A good plug-in is loaded first, so that "unchanged" means six rows, a comment and a 200 x 80
    // preview rather than an untouched dialog.
    ASSERT_EQ(dlg.SetPlgin(TestSupport::fixture(QStringLiteral("plain.4SP"))), 2);
    const QStringList before = lines(dlg.List1);
    const QString comment = dlg.txtPlginComment->toPlainText();
    // Three kinds of refusal: no path, a plug-in name without a file, and a file that is not a
    // plug-in.
    for (const QString &path : {QString(), TestSupport::fixture(QStringLiteral("missing.4SP")),
                                TestSupport::fixture(QStringLiteral("CMakeLists.txt"))}) {
        EXPECT_EQ(dlg.SetPlgin(path), 0) << path.toStdString();
        EXPECT_EQ(lines(dlg.List1), before);
        EXPECT_EQ(dlg.txtPlginComment->toPlainText(), comment);
        EXPECT_EQ(ctl.picSeirikenPrev->size(), QSize(200, 80));
    }
}

TEST_F(PluginListing, CancelledChooserReportsTheLoadErrorAndEmptiesTheCompanies)
{
    const QString previous = TestSupport::fixture(QStringLiteral("barcode.4SP"));
    dlg.txtSeiriPlgDir->setText(previous);
    ASSERT_EQ(dlg.SetPlgin(previous), 2);
    // barcode.4SP is the starting point because it fills this list; the count of 0 at the end then
    // proves a clear.
    ASSERT_EQ(ctl.Combo1->count(), 2);

    TestSupport::MessageBoxRecorder boxes;
    QString title;
    // Set up before the click, since the click returns only after the modal chooser has closed.
    TestSupport::whenModalAppears([&](QWidget *w) {
        title = w->windowTitle();
        static_cast<QDialog *>(w)->reject();
    });
    dlg.Command1->click();
    EXPECT_EQ(title, QStringLiteral("プラグインの選択"));
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(boxes.requests()[0].text, QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"));
    EXPECT_EQ(boxes.requests()[0].title, QStringLiteral("プラグインロードエラー"));
    EXPECT_EQ(boxes.requests()[0].icon, QMessageBox::Critical);
    // Cancelling is not a plain no-op: the path and the ten rows stay, but the error is shown and
    // the company list is emptied.
    EXPECT_EQ(dlg.txtSeiriPlgDir->text(), previous);
    EXPECT_EQ(dlg.List1->count(), 10);
    EXPECT_EQ(ctl.Combo1->count(), 0);
}

TEST_F(PluginListing, ChosenPlugInIsListedAndItsPathKept)
{
    const QString chosen = TestSupport::fixture(QStringLiteral("plain.4SP"));
    TestSupport::MessageBoxRecorder boxes;
    TestSupport::whenModalAppears([&](QWidget *w) {
        auto *chooser = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->nameFilters().join(QLatin1Char(';')).contains(QStringLiteral("*.4SP")));
        // Typed into the name field: the dialog's folder view loads in the background.
        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(chosen);
        // QFileDialog::accept() is protected, so the call goes through the base class; being
        // virtual, it still runs the file dialog's own version.
        static_cast<QDialog *>(chooser)->accept();
        // accept() can leave the chooser open when it does not take the name. Closing it here ends
        // the modal loop, so the checks below fail instead of the test hanging.
        if (chooser->isVisible())
            chooser->reject();
    });
    dlg.Command1->click();
    EXPECT_TRUE(boxes.requests().isEmpty());
    EXPECT_EQ(dlg.txtSeiriPlgDir->text(), chosen);
    EXPECT_EQ(dlg.List1->count(), 6);
}

// The chooser opens in the current plug-in's folder, at the plug-in (a fresh folder, which no
// chooser has visited before).
TEST_F(PluginListing, ChooserOpensAtTheCurrentPlugIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString current = dir.filePath(QStringLiteral("current.4SP"));
    ASSERT_TRUE(QFile::copy(TestSupport::fixture(QStringLiteral("plain.4SP")), current));
    dlg.txtSeiriPlgDir->setText(current);
    TestSupport::MessageBoxRecorder boxes; // the cancelled chooser's load error
    QString shown;
    QStringList selected;
    TestSupport::whenModalAppears([&](QWidget *w) {
        auto *chooser = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(chooser, nullptr);
        shown = chooser->directory().absolutePath();
        selected = chooser->selectedFiles();
        chooser->reject();
    });
    dlg.Command1->click();
    // Both sides are made canonical because a temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(shown).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    // value(0) gives an empty string for an empty list, so a missing selection fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(selected.value(0), current);
    EXPECT_EQ(dlg.txtSeiriPlgDir->text(), current);
}

} // namespace
