// SPDX-License-Identifier: MIT
// The choosers of the options dialog, driven through the support library's real dialogs:
// colours (with the preview following), folders, files and the fixed date.
#include "common/TableRows.h"
#include "settings/frmOption.h"

#include "common/TestSupport.h"
#include "display/V_Edavo.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace {

// The file choosers remember folders in the user's configuration: keep them out of it.
const QTemporaryDir kConfigHome;
// Runs qputenv during static initialisation, before main and so before a dialog exists.
// kConfigHome stands above because objects in one file are initialised in the order they are
// defined, and its path is read here.
const bool kPrivateConfig = qputenv("XDG_CONFIG_HOME", kConfigHome.path().toLocal8Bit());

// Presses button and answers the chooser it opens with answer.
void pressAndAnswer(QPushButton *button, std::function<void(QWidget *)> answer)
{
    // A click on a disabled button does nothing, so this stops early and names the button instead
    // of reporting a missing chooser. The ASSERT returns from this helper only; the calling test
    // goes on to its own expectations.
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    bool answered = false;
    // The answer is registered before the click because the chooser is modal: click() comes back
    // only once the chooser has been closed, so nothing placed after it could answer. That is also
    // why answered can be read right after the click.
    TestSupport::whenModalAppears([&](QWidget *w) {
        answered = true;
        answer(w);
    });
    button->click();
    ASSERT_TRUE(answered) << "no chooser appeared for " << button->objectName().toStdString();
}

void chooseColor(QWidget *w, const QColor &color)
{
    // The cast tells a colour chooser from some other modal window. The colour is set before
    // accept(), since accepting takes the current colour as the choice.
    auto *chooser = qobject_cast<QColorDialog *>(w);
    ASSERT_NE(chooser, nullptr);
    chooser->setCurrentColor(color);
    chooser->accept();
}

TEST(OptionsChoosers, CancelledColourKeepsButtonAndPreview)
{
    frmOption dlg;
    pressAndAnswer(dlg.Command8(2), [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    // 0x72D2F8 is the colour the button starts with: blue 0x72, green 0xD2, red 0xF8. The preview
    // is checked too, as it could change without the button.
    EXPECT_EQ(frmOption::backColor(dlg.Command8(2)), 0x72D2F8);
    EXPECT_EQ(dlg.V_Edavo1->DegitForeColor(), 0x72D2F8);
}

TEST(OptionsChoosers, ChosenDigitColourReachesThePreview)
{
    frmOption dlg;
    // Colours are 0x00BBGGRR: red 0x12, green 0x34, blue 0x56.
    pressAndAnswer(dlg.Command8(1), [](QWidget *w) { chooseColor(w, QColor(0x12, 0x34, 0x56)); });
    // 0x12 + (0x34 << 8) + (0x56 << 16) = 0x563412; with red and blue swapped it would read
    // 0x123456.
    EXPECT_EQ(frmOption::backColor(dlg.Command8(1)), 0x563412);
    EXPECT_EQ(dlg.V_Edavo1->BaseForeColor(), 0x563412);
    // The other two preview colours keep their starting values, so a button wired to the wrong
    // part of the preview fails here.
    EXPECT_EQ(dlg.V_Edavo1->BackColor(), 0x808080);
    EXPECT_EQ(dlg.V_Edavo1->DegitForeColor(), 0x72D2F8);
}

TEST(OptionsChoosers, OtherColourButtonsLeaveThePreviewAlone)
{
    frmOption dlg;
    pressAndAnswer(dlg.Command5(0), [](QWidget *w) { chooseColor(w, QColor(0xFF, 0, 0)); });
    pressAndAnswer(dlg.Command9(2), [](QWidget *w) { chooseColor(w, QColor(0, 0, 0xFF)); });
    // Pure red and pure blue show the byte order at its plainest: red lands in the lowest byte,
    // blue in the highest.
    EXPECT_EQ(frmOption::backColor(dlg.Command5(0)), 0x0000FF);
    EXPECT_EQ(frmOption::backColor(dlg.Command9(2)), 0xFF0000);
    EXPECT_EQ(dlg.V_Edavo1->BackColor(), 0x808080);
    EXPECT_EQ(dlg.V_Edavo1->BaseForeColor(), 0x969696);
}

void chooseDate(QWidget *w, const QDate &date)
{
    // The date chooser is recognised by the calendar inside it, not by its own class. The
    // static_cast below is unchecked, so w has to be a QDialog.
    auto *calendar = w->findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    calendar->setSelectedDate(date);
    static_cast<QDialog *>(w)->accept();
}

TEST(OptionsChoosers, ChosenDateShowsWithTwoDigitMonthAndDay)
{
    frmOption dlg;
    dlg.chkUseSeiriPrev->click(); // the date frame is in use only with the ticket preview
    // Month and day are single digits on purpose: without padding the label would read 2009/1/5.
    pressAndAnswer(dlg.Command7, [](QWidget *w) { chooseDate(w, QDate(2009, 1, 5)); });
    EXPECT_EQ(dlg.Label10->text(), QStringLiteral("2009/01/05"));
    // Cancelling a second time must keep the date chosen before, not fall back to the current day.
    pressAndAnswer(dlg.Command7, [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(dlg.Label10->text(), QStringLiteral("2009/01/05"));
}

TEST(OptionsChoosers, ChosenFolderIsTakenAsReturned)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    frmOption dlg;
    // The text ends in a slash so that a cancelled chooser that tidied or rewrote the path would
    // be noticed.
    dlg.Text2(0)->setText(QStringLiteral("/old/fares/"));
    pressAndAnswer(dlg.Command3(0), [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(dlg.Text2(0)->text(), QStringLiteral("/old/fares/"));

    QString title;
    pressAndAnswer(dlg.Command3(0), [&](QWidget *w) {
        auto *chooser = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(chooser, nullptr);
        title = chooser->windowTitle();
        // In the folder chooser, accepting with nothing typed takes the folder shown.
        chooser->setDirectory(dir.path());
        // accept() is protected in QFileDialog but public in QDialog, hence the cast; the call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(chooser)->accept();
        // If accept() left the chooser open, its modal loop would never end and the click would
        // not return, so it is rejected and the checks below fail instead of the test hanging.
        if (chooser->isVisible())
            chooser->reject();
    });
    EXPECT_EQ(title, QStringLiteral("フォルダーを選択してください"));
    // cleanPath evens out redundant separators, so this compares folders only; the raw text is
    // examined on the next line.
    EXPECT_EQ(QDir::cleanPath(dlg.Text2(0)->text()), QDir::cleanPath(dir.path()));
    EXPECT_FALSE(dlg.Text2(0)->text().endsWith(QLatin1Char('/'))); // no separator appended
}

using TestSupport::PrintTo;

// One row of the table below. The controls are reached through functions because each test builds
// its own frmOption, long after the table was made. The patterns need not be the full filter list,
// and file is a bare name created in a temporary folder.
struct FileChooser
{
    const char *name;
    std::function<QPushButton *(frmOption &)> button;
    std::function<QLineEdit *(frmOption &)> text;
    QString title;
    QStringList patterns;
    QString file;
};

class FileChoosers : public ::testing::TestWithParam<FileChooser>
{
};

TEST_P(FileChoosers, TitleFiltersAndResult)
{
    const FileChooser &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(c.file);
    ASSERT_TRUE(TestSupport::writeAll(path, "x"));
    frmOption dlg;
    // A click on a disabled button would be refused by pressAndAnswer, so this has to come before
    // the first press, even for the sound rows, which share the test.
    dlg.Option3(1)->click(); // picture per backlight state: the picture choosers are in use
    c.text(dlg)->setText(QStringLiteral("kept"));
    pressAndAnswer(c.button(dlg), [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(c.text(dlg)->text(), QStringLiteral("kept"));

    QString title;
    QStringList filters;
    pressAndAnswer(c.button(dlg), [&](QWidget *w) {
        auto *chooser = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(chooser, nullptr);
        title = chooser->windowTitle();
        filters = chooser->nameFilters();
        // Typed into the name field: the dialog's folder view loads in the background.
        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path);
        static_cast<QDialog *>(chooser)->accept();
        if (chooser->isVisible())
            chooser->reject();
    });
    EXPECT_EQ(title, c.title);
    // Joining the filters lets a row list just the patterns it cares about. A row with one pattern
    // still has the total of three checked below.
    const QString joined = filters.join(QLatin1Char('|'));
    for (const QString &pattern : c.patterns)
        EXPECT_TRUE(joined.contains(pattern)) << pattern.toStdString() << " in " << joined.toStdString();
    EXPECT_EQ(filters.size(), 3); // three file types in each chooser
    EXPECT_EQ(c.text(dlg)->text(), path);
}

// A chooser opens at the file its text box names, in that file's folder (a fresh one, which no
// chooser has visited); a box naming a folder that is not there leaves the chooser where it opens
// by itself.
TEST_P(FileChoosers, OpensAtTheFileItsBoxNames)
{
    const FileChooser &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(c.file);
    ASSERT_TRUE(TestSupport::writeAll(path, "x"));
    frmOption dlg;
    dlg.Option3(1)->click();
    // The first text names the file just written; the second puts the same name in a folder "gone"
    // that is never created.
    for (const QString &text : {path, dir.filePath(QStringLiteral("gone/") + c.file)}) {
        c.text(dlg)->setText(text);
        QString shown;
        QStringList selected;
        pressAndAnswer(c.button(dlg), [&](QWidget *w) {
            auto *chooser = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(chooser, nullptr);
            shown = chooser->directory().absolutePath();
            selected = chooser->selectedFiles();
            static_cast<QDialog *>(chooser)->reject();
        });
        if (text == path) {
            // Canonical paths resolve symbolic links, so a temporary folder reached through a link
            // still compares equal.
            EXPECT_EQ(QFileInfo(shown).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
            // value(0) gives an empty string when nothing is selected, so the check fails without
            // reading past the end of the list.
            EXPECT_EQ(selected.value(0), path);
        } else {
            // Where the chooser opens by itself depends on the machine, so any real folder will
            // do.
            EXPECT_TRUE(QFileInfo(shown).isDir()) << shown.toStdString();
        }
        EXPECT_EQ(c.text(dlg)->text(), text) << "cancelled: kept";
    }
}

const FileChooser kFileChoosers[] = {
    {"route_setting_sound",
     [](frmOption &d) { return d.cmdSelectSound(0); },
     [](frmOption &d) { return d.txtSelectSound(0); },
     QStringLiteral("サウンドの選択"),
     {QStringLiteral("Waveサウンド(*.wav)"), QStringLiteral("MP3サウンド(*.mp3)"),
      QStringLiteral("MIDIシーケンス(*.mid)")},
     QStringLiteral("chime.wav")},
    {"step_sound_for_value_3",
     [](frmOption &d) { return d.cmdSelectSound(10); },
     [](frmOption &d) { return d.txtSelectSound(10); },
     QStringLiteral("サウンドの選択"),
     {QStringLiteral("MIDIシーケンス(*.mid)")},
     QStringLiteral("three.mid")},
    {"announcement_sound",
     [](frmOption &d) { return d.cmdSelectSound(3); },
     [](frmOption &d) { return d.txtSelectSound(3); },
     QStringLiteral("サウンドの選択"),
     {QStringLiteral("MP3サウンド(*.mp3)")},
     QStringLiteral("before.mp3")},
    {"on2_panel_picture",
     [](frmOption &d) { return d.Command6(2); },
     [](frmOption &d) { return d.txtSelectPanel(2); },
     QStringLiteral("パネル画像の選択"),
     {QStringLiteral("ビットマップ(*.bmp)"), QStringLiteral("GIF画像(*.gif)"), QStringLiteral("JPEG画像(*.jpg)")},
     QStringLiteral("on2.bmp")},
};

// The row's name becomes the end of the test's name. GoogleTest takes only letters, digits and
// underscores there, and each name must be unique, so new rows have to keep to that.
INSTANTIATE_TEST_SUITE_P(OptionsChoosers, FileChoosers, ::testing::ValuesIn(kFileChoosers),
                         [](const ::testing::TestParamInfo<FileChooser> &info) {
                             return std::string(info.param.name);
                         });

TEST(OptionsChoosers, EverySoundRowHasItsChooser)
{
    frmOption dlg;
    for (int i = 0; i <= 10; ++i) {
        // Slot 2 of the sound arrays is empty, so there is no button to press.
        if (i == 2)
            continue;
        QString title;
        pressAndAnswer(dlg.cmdSelectSound(i), [&](QWidget *w) {
            title = w->windowTitle();
            static_cast<QDialog *>(w)->reject();
        });
        EXPECT_EQ(title, QStringLiteral("サウンドの選択")) << i;
    }
}

} // namespace
