// SPDX-License-Identifier: MIT
// The support library's dialogs, driven as a user would: each one shown for real, then accepted
// or cancelled from inside its own event loop.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include "base/Sjis.h"
#include "common/TestSupport.h"
#include "supportlib/FileFilter.h"
#include "supportlib/QVP4Res.h"

using TestSupport::whenModalAppears;

namespace {

// Encodes text for the calls that take Shift-JIS bytes. EXPECT_TRUE is used because ASSERT_TRUE
// needs a void function; on failure the test goes on with whatever encode() produced.
QByteArray sjis(const QString &s)
{
    const Sjis::Encoded e = Sjis::encode(s);
    EXPECT_TRUE(e.ok());
    return e.bytes;
}

// qobject_cast returns null both for a null widget and for one of another class. Either case is
// recorded as a failure naming what was found, and null still goes back to the handler.
template <typename T> T *as(QWidget *w)
{
    T *t = qobject_cast<T *>(w);
    EXPECT_NE(t, nullptr) << "the modal widget is a " << (w ? w->metaObject()->className() : "nothing");
    return t;
}

} // namespace

// The handler is set up before the call because Call_dlg110 does not return until its box is
// closed. It copies the text out first, then clicks OK to let the call finish.
TEST(Dialogs, VersionBoxShowsTheText)
{
    QString shown;
    whenModalAppears([&](QWidget *w) {
        if (auto *box = as<QMessageBox>(w)) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    Call_dlg110(nullptr, 1, sjis(QStringLiteral("機種：ved4\r\nバージョン：4.0.0  ServiceRelease 1\r\n")));
    EXPECT_EQ(shown, QStringLiteral("機種：ved4\r\nバージョン：4.0.0  ServiceRelease 1\r\n"));
}

TEST(Dialogs, DateChooserFillsTheRecordOrLeavesItOnCancel)
{
    SystemTimeRecord record;
    whenModalAppears([](QWidget *w) {
        auto *calendar = w->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
        ASSERT_NE(calendar, nullptr);
        calendar->setSelectedDate(QDate(2009, 1, 5));
        as<QDialog>(w)->accept();
    });
    // A non-zero result means the date was accepted, and 0 means it was cancelled. The time fields
    // stay at zero because only a day is chosen.
    EXPECT_NE(Call_dlg111(nullptr, &record), 0);
    EXPECT_EQ(record.wYear, 2009);
    EXPECT_EQ(record.wMonth, 1);
    EXPECT_EQ(record.wDay, 5);
    EXPECT_EQ(record.wDayOfWeek, 1); // a Monday
    EXPECT_EQ(record.wHour, 0);

    SystemTimeRecord untouched;
    whenModalAppears([](QWidget *w) {
        auto *calendar = w->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->selectedDate(), QDate::currentDate()) << "a zeroed record opens on today";
        // A different day is picked before cancelling, so a chooser that wrote its selection
        // regardless would leave 2010 and 3 in the record instead of zeros.
        calendar->setSelectedDate(QDate(2010, 2, 3));
        as<QDialog>(w)->reject();
    });
    EXPECT_EQ(Call_dlg111(nullptr, &untouched), 0);
    EXPECT_EQ(untouched.wYear, 0);
    EXPECT_EQ(untouched.wDay, 0);
}

TEST(Dialogs, ColourChooserKeepsTheSeventeenEntryTable)
{
    qint32 table[kCustColorCount];
    // Entry i holds (i + 1) times 0x010203. Entry 3 is 0x04080C, which reads as blue 04, green 08,
    // red 0C. Up to entry 15 (0x102030) no byte carries into the next, so each channel can be
    // checked by itself.
    for (int i = 0; i < kCustColorCount; ++i)
        table[i] = 0x010203 * (i + 1); // 0x00BBGGRR
    // QColorDialog has 16 custom colours, indexes 0 to 15, so this last entry can only come back
    // right if it is left alone. The loop's value is replaced by one that appears nowhere else.
    table[16] = 0x00ABCDEF;
    qint32 colour = 0x000000FF; // red

    whenModalAppears([](QWidget *w) {
        auto *dialog = as<QColorDialog>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->currentColor(), QColor(0xFF, 0, 0));
        EXPECT_EQ(QColorDialog::customColor(3), QColor(0x0C, 0x08, 0x04));  // table[3] = 0x0004080C
        EXPECT_EQ(QColorDialog::customColor(15), QColor(0x30, 0x20, 0x10)); // 0x00102030
        // Custom colours are static in QColorDialog, shared by the whole process, so the edit
        // needs no dialog pointer. It has to come back in table[0] with the bytes swapped: red 11,
        // green 22, blue 33 become 0x00332211.
        QColorDialog::setCustomColor(0, QColor(0x11, 0x22, 0x33));          // the user adds a custom colour
        dialog->setCurrentColor(QColor(0x40, 0x50, 0x60));
        dialog->accept();
    });
    EXPECT_NE(Qv3ChooseColor(nullptr, colour, table), 0);
    EXPECT_EQ(colour, 0x00605040);
    EXPECT_EQ(table[0], 0x00332211);
    EXPECT_EQ(table[15], 0x00102030);
    EXPECT_EQ(table[16], 0x00ABCDEF) << "entry 16 has no place in the dialog and must stay";

    // On cancel, both the colour and the table must keep what the accepted run left in them.
    whenModalAppears([](QWidget *w) {
        auto *dialog = as<QColorDialog>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(QColor(1, 2, 3));
        dialog->reject();
    });
    EXPECT_EQ(Qv3ChooseColor(nullptr, colour, table), 0);
    EXPECT_EQ(colour, 0x00605040);
    EXPECT_EQ(table[0], 0x00332211);
}

TEST(Dialogs, FilterListBecomesQtFiltersMatchingWithoutRegardToCase)
{
    // The list is made of label and pattern pairs, each part ended by a NUL, with one more NUL
    // closing the list. The NULs are added as single chars because a string literal would be cut
    // at the first one.
    const QByteArray filter = sjis(QStringLiteral("Waveサウンド(*.wav)")) + '\0' + "*.wav" + '\0' +
                              sjis(QStringLiteral("画像")) + '\0' + "*.bmp;*.JPG" + '\0' + '\0';
    const QStringList filters = qtNameFilters(filter);
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Waveサウンド(*.wav) (")));
    const auto patterns = [](const QString &f) {
        // The label may hold parentheses of its own, as in "Waveサウンド(*.wav) (...)". Anchoring at
        // the end and excluding parentheses from the capture picks the last group, which holds the
        // patterns separated by spaces.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\(([^()]*)\\)$")).match(f);
        return m.captured(1).split(QLatin1Char(' '));
    };
    const auto matches = [&](const QString &f, const QString &name) {
        // Matching here is case sensitive on purpose: "CHIME.WAV" passes only if the patterns
        // themselves cover both cases.
        for (const QString &p : patterns(f))
            if (QRegularExpression::fromWildcard(p, Qt::CaseSensitive).match(name).hasMatch())
                return true;
        return false;
    };
    EXPECT_TRUE(matches(filters[0], "chime.wav"));
    EXPECT_TRUE(matches(filters[0], "CHIME.WAV"));
    EXPECT_FALSE(matches(filters[0], "chime.mp3"));
    EXPECT_TRUE(matches(filters[1], "panel.jpg"));
    EXPECT_TRUE(matches(filters[1], "panel.Bmp"));
    EXPECT_FALSE(matches(filters[1], "panel.gif"));
}

TEST(Dialogs, FileChooserGivesTheFullPathOrNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("停留所.WAV"));
    ASSERT_TRUE(TestSupport::writeAll(file, "RIFF"));
    const QByteArray filter = sjis(QStringLiteral("Waveサウンド(*.wav)")) + '\0' + "*.wav" + '\0' + '\0';

    whenModalAppears([&](QWidget *w) {
        auto *dialog = as<QFileDialog>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("サウンドの選択"));
        EXPECT_EQ(dialog->nameFilters().size(), 1);
        // Typed into the name field, as a user does (selectFile leaves a focused field alone).
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(file);
        // QFileDialog declares accept() protected, while in QDialog it is public. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept(); // as the Open button does
    });
    const QByteArray chosen = Qv3FileDlg(nullptr, 0, filter, QByteArray(), sjis(QStringLiteral("サウンドの選択")));
    EXPECT_EQ(Sjis::decode(chosen), file);

    whenModalAppears([&](QWidget *w) {
        if (auto *dialog = as<QFileDialog>(w)) {
            // The name is filled in before cancelling, so the empty result comes from the cancel
            // and not from an empty field.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(file);
            dialog->reject();
        }
    });
    EXPECT_TRUE(Qv3FileDlg(nullptr, 0, filter, QByteArray(), sjis(QStringLiteral("サウンドの選択"))).isEmpty());
}

TEST(Dialogs, FileChooserRefusesAPathShiftJisCannotHold)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Grüße.wav")); // ü has no Shift-JIS form
    ASSERT_TRUE(TestSupport::writeAll(file, "RIFF"));
    QString warned;
    bool reopened = false;
    // Three dialogs follow one another: chooser, warning, chooser again. Each handler registers
    // the next before taking the step that leads to it. The nested lambdas use only the test's own
    // locals and their arguments, which stay valid after the outer lambda returns.
    whenModalAppears([&](QWidget *w) {
        auto *dialog = as<QFileDialog>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(file);
        whenModalAppears([&](QWidget *box) {
            if (auto *warning = as<QMessageBox>(box)) {
                warned = warning->text();
                whenModalAppears([&](QWidget *again) {
                    // A plain cast is used instead of as(), so another kind of dialog just leaves
                    // the flag false and is still closed, letting the call return.
                    reopened = qobject_cast<QFileDialog *>(again) != nullptr;
                    if (auto *d = qobject_cast<QDialog *>(again))
                        d->reject();
                });
                warning->button(QMessageBox::Ok)->click();
            }
        });
        static_cast<QDialog *>(dialog)->accept();
    });
    // The length is given because the constructor would otherwise stop at the first NUL and drop
    // the pattern and the end of the list.
    EXPECT_TRUE(Qv3FileDlg(nullptr, 0, QByteArray("*\0*\0\0", 5), QByteArray(), "x").isEmpty())
        << "a path that would reach the program as another path";
    EXPECT_TRUE(warned.contains(file)) << warned.toStdString();
    EXPECT_TRUE(reopened) << "the chooser opens again after the warning";
}

TEST(Dialogs, FolderChooserGivesTheFolderOrNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("運賃"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray prompt = sjis(QStringLiteral("フォルダーを選択してください"));

    whenModalAppears([&](QWidget *w) {
        auto *dialog = as<QFileDialog>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("フォルダーを選択してください"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        // No name is typed here; the directory the dialog stands in becomes the result.
        dialog->setDirectory(folder);
        static_cast<QDialog *>(dialog)->accept(); // as the Open button does
    });
    EXPECT_EQ(Sjis::decode(Qv3FolderDlg(nullptr, prompt)), folder);

    whenModalAppears([](QWidget *w) {
        if (auto *dialog = as<QFileDialog>(w))
            dialog->reject();
    });
    EXPECT_TRUE(Qv3FolderDlg(nullptr, prompt).isEmpty());
}

TEST(Dialogs, SystemNameIsTheRunningSystem)
{
    const QString name = Sjis::decode(GetOsInfo());
    // Two empty strings would pass the comparison below, so emptiness is ruled out first. The
    // expected name is asked of Qt at run time, which lets the test hold on whichever system runs
    // it.
    EXPECT_FALSE(name.isEmpty());
    EXPECT_NE(name, QStringLiteral("Windows Vista"));
    EXPECT_EQ(name, QSysInfo::prettyProductName());
}
