// SPDX-License-Identifier: MIT
// Choosing and listing a ticket plug-in in the options dialog, and the control panel's preview and
// copy menu, driven through the controls' names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "base/Sjis.h"
#include "common/TestSupport.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/PictureBox.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "settings/frmOption.h"
#include "supportlib/QVP4Res.h"

namespace {

// The file chooser remembers its folder in the user's configuration: keep the tests out of it.
const QTemporaryDir kConfigHome;
// Objects at namespace scope in one file are set up in the order written, so the folder above
// exists before its path is read here. The constant is there to make the call run before any test
// body creates a dialog; its value is not read.
const bool kPrivateConfig = qputenv("XDG_CONFIG_HOME", kConfigHome.path().toLocal8Bit());

// The macro has to be a string literal, because it is joined to the folder at compile time. The
// path is not checked, so a test can also ask for a file that does not exist.
QString samplePath(const char *name)
{
    return QStringLiteral(VED4_SOURCE_ROOT "/data/plugins/") + QLatin1String(name);
}

// The options dialog's plug-in page and the control panel's companies and preview, on the three
// windows wired as the start-up wires them.
class PluginSelection : public ::testing::Test
{
protected:
    // The three windows are complete by the time the constructor body runs, since members are
    // built before it.
    PluginSelection() { Windows::wire(m_form, m_ctl, m_option); }
    // The destructor body runs before the members go, so the wiring is dropped while the windows
    // still exist.
    ~PluginSelection() override { Windows::unwire(); }

    void SetUp() override
    {
        // The plug-in frame is usable while the preview is in use, as the operator sets it; the tests
        // start from no plug-in and no companies.
        optChild<QCheckBox>("chkUseSeiriPrev")->setChecked(true);
        optChild<QPushButton>("Command11")->click();
        // The clear button leaves the company list alone, so it is emptied separately.
        companies()->clear();
    }

    // Finds a control by object name and type. A miss records a failure with the name and returns
    // null; the fatal ASSERT form cannot be used in a function that returns a value.
    template <typename T> T *optChild(const char *name) const
    {
        T *w = opt->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    template <typename T> T *ctlChild(const char *name) const
    {
        T *w = ctl->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Takes the rows from top to bottom, so comparing the result checks their number and order as
    // well as their texts.
    QStringList listing() const
    {
        QStringList lines;
        auto *list = optChild<QListWidget>("List1");
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    QComboBox *companies() const { return ctlChild<QComboBox>("Combo1"); }
    PictureBox *preview() const { return ctlChild<PictureBox>("picSeirikenPrev"); }
    QString comment() const { return optChild<QPlainTextEdit>("txtPlginComment")->toPlainText(); }
    QString pathText() const { return optChild<QLineEdit>("txtSeiriPlgDir")->text(); }

    Form1 m_form;
    frmOption m_option;
    frmCtl m_ctl;
    frmOption *const opt = &m_option;
    frmCtl *const ctl = &m_ctl;
};

// One sample plug-in and what the two windows must show after it is loaded.
struct Listing
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char *name;
    const char *file;
    // Six rows without bar codes. With them, four more rows (count, scheme, route range, stop
    // range) come between the bar-code row and the company row, which makes ten.
    QStringList lines;
    // Expected of both the control and the picture inside it.
    QSize preview;
    QStringList companies;
    // The first line of the plug-in's comment; the rest is not compared.
    QString commentTitle;
};

const Listing kListings[] = {
    {"no_bar_code_six_lines",
     "plain-number.4SP",
     {QStringLiteral("日付の印字 ---> 不可"), QStringLiteral("時刻の印字 ---> 不可"),
      QStringLiteral("系統番号の印字 ---> 不可"), QStringLiteral("停名の印字 ---> 不可"),
      QStringLiteral("バーコード印字 ---> 不可"), QStringLiteral("社名切り替え:---> 不可")},
     QSize(220, 93),
     {},
     QStringLiteral("整理券（番号のみ）")},
    {"dated_six_lines",
     "date-route-stop.4SP",
     {QStringLiteral("日付の印字 ---> 可能"), QStringLiteral("時刻の印字 ---> 可能"),
      QStringLiteral("系統番号の印字 ---> 可能"), QStringLiteral("停名の印字 ---> 可能"),
      QStringLiteral("バーコード印字 ---> 不可"), QStringLiteral("社名切り替え:---> 不可")},
     QSize(220, 93),
     {},
     QStringLiteral("乗車整理券（日付・時刻・系統・停名入り）")},
    {"bar_codes_ten_lines_route_max_999",
     "barcode-company.4SP",
     {QStringLiteral("日付の印字 ---> 可能"), QStringLiteral("時刻の印字 ---> 可能"),
      QStringLiteral("系統番号の印字 ---> 可能"), QStringLiteral("停名の印字 ---> 可能"),
      QStringLiteral("バーコード印字 ---> 可能"), QStringLiteral("バーコード本数 ---> 2"),
      QStringLiteral("バーコード系統方式 ---> 連番式"), QStringLiteral("設定可能な系統範囲 ---> 1 ～ 999"),
      QStringLiteral("停留所認識範囲 ---> 1 ～ 99"), QStringLiteral("社名切り替え:---> 可能")},
     QSize(224, 100),
     {QStringLiteral("みどり台交通"), QStringLiteral("しらかば観光バス"), QStringLiteral("あおば市営バス")},
     QStringLiteral("バーコード整理券（社名切り替え）")},
};

// Googletest finds this through the namespace of Listing and prints the file name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const Listing &listing, std::ostream *out)
{
    *out << listing.file;
}

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class PluginListing : public PluginSelection, public ::testing::WithParamInterface<Listing>
{
};

TEST_P(PluginListing, ListsCommentsSizesAndFillsTheCompanies)
{
    const Listing &c = GetParam();
    // These tests expect 2 for a plug-in that was taken and 0 for a path that was refused.
    EXPECT_EQ(opt->SetPlgin(samplePath(c.file)), 2);
    EXPECT_EQ(listing(), c.lines);
    EXPECT_EQ(comment().section(QLatin1Char('\n'), 0, 0), c.commentTitle);
    EXPECT_EQ(preview()->size(), c.preview);
    EXPECT_EQ(preview()->image().size(), c.preview);
    QStringList names;
    for (int i = 0; i < companies()->count(); ++i)
        names << companies()->itemText(i);
    EXPECT_EQ(names, c.companies);
    // A combo box that is not editable selects its first item when it is filled from empty, so -1
    // holds only if the selection is reset after filling.
    EXPECT_EQ(companies()->currentIndex(), -1) << "no company is chosen until the operator picks one";
}

INSTANTIATE_TEST_SUITE_P(Samples, PluginListing, ::testing::ValuesIn(kListings),
                         [](const ::testing::TestParamInfo<Listing> &info) { return std::string(info.param.name); });

TEST_F(PluginSelection, TheSecondBarCodeSchemeAndItsNumbers)
{
    QTemporaryDir dir;
    // The samples have ASCII names; this one is Japanese, so the path itself is tested too.
    const QString path = dir.filePath(QStringLiteral("往復.4SP"));
    ASSERT_TRUE(TestSupport::writeAll(path, R"({"format": "ved4-ticket-plugin", "version": 1,
      "info": {"PrevWidth": 150, "PrevHeight": 60, "CanBarcode": 1, "BarcodeNum": 1, "RouteMax": 12,
               "BarcodeRouteMode": 2, "StopFrom": 0, "StopTo": 7},
      "items": [{"type": "barcode", "rect": [0, 0, 150, 60], "symbology": "code128", "data": "{number}"}]})"));
    ASSERT_EQ(opt->SetPlgin(path), 2);
    const QStringList lines = listing();
    // Stops the test here if rows are missing, because rows 5 to 8 are read by index below.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[5], QStringLiteral("バーコード本数 ---> 1"));
    EXPECT_EQ(lines[6], QStringLiteral("バーコード系統方式 ---> 系統番号＋往復フラグ"));
    // RouteMax 12 gives the upper end. The JSON sets no lower end for routes, and 1 is expected,
    // while the stop range takes both ends from StopFrom and StopTo.
    EXPECT_EQ(lines[7], QStringLiteral("設定可能な系統範囲 ---> 1 ～ 12"));
    EXPECT_EQ(lines[8], QStringLiteral("停留所認識範囲 ---> 0 ～ 7"));
}

TEST_F(PluginSelection, AnInvalidPathChangesNothing)
{
    ASSERT_EQ(opt->SetPlgin(samplePath("barcode-company.4SP")), 2);
    const QStringList before = listing();
    const QString note = comment();
    // Three kinds of refusal: no path, a file that does not exist, and an existing file that is
    // not a plug-in. The companies stay here, unlike after a cancelled chooser, so SetPlgin itself
    // must not empty them on failure.
    for (const QString &path : {QString(), samplePath("missing.4SP"), QStringLiteral(VED4_SOURCE_ROOT "/README.md")}) {
        EXPECT_EQ(opt->SetPlgin(path), 0) << path.toStdString();
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(comment(), note);
        EXPECT_EQ(preview()->size(), QSize(224, 100));
        EXPECT_EQ(companies()->count(), 3);
    }
}

TEST_F(PluginSelection, ClearEmptiesThePageButKeepsCompaniesAndSize)
{
    // Filled by hand so that the clear button has a path to remove.
    optChild<QLineEdit>("txtSeiriPlgDir")->setText(samplePath("barcode-company.4SP"));
    ASSERT_EQ(opt->SetPlgin(samplePath("barcode-company.4SP")), 2);
    optChild<QPushButton>("Command11")->click();
    EXPECT_TRUE(pathText().isEmpty());
    EXPECT_TRUE(comment().isEmpty());
    EXPECT_TRUE(listing().isEmpty());
    EXPECT_EQ(companies()->count(), 3);
    EXPECT_EQ(preview()->size(), QSize(224, 100));
}

// The copy menu puts the preview's picture on the clipboard, at the preview's size.
TEST_F(PluginSelection, CopyPutsThePreviewOnTheClipboard)
{
    ASSERT_EQ(opt->SetPlgin(samplePath("plain-number.4SP")), 2);
    preview()->Cls();
    // The drawing function takes the path as Shift-JIS bytes, hence the encoding, and draws
    // straight into the preview's picture without going through the control panel.
    QV4_DrawSeiriken(Sjis::encode(samplePath("plain-number.4SP")).bytes, &preview()->image(), "", "", "", 0, 42, 1, -1);
    // An image left from earlier could otherwise pass for the copied one.
    QApplication::clipboard()->clear();
    auto *copy = ctl->findChild<QAction *>(QStringLiteral("MnuHideCopy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), QStringLiteral("コピー(&C)"));
    copy->trigger();
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(220, 93));
    // Comparing images also compares their formats, and the clipboard may hand back another one,
    // so both sides are converted first.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
              preview()->image().toImage().convertToFormat(QImage::Format_RGB32));
}

// Answers the chooser when it appears: reads its title and filters, then picks path (cancels when empty).
struct ChooserAnswer
{
    QString title;
    QStringList filters;
    // Stays false if no file dialog came up, so the tests can tell that case from a chooser with
    // unexpected contents.
    bool seen = false;
};

// Call this before the click that opens the chooser, because the click does not return until the
// dialog closes. The answer is held by reference and must outlive the dialog; the path is copied.
void answerChooser(ChooserAnswer &answer, const QString &path)
{
    TestSupport::whenModalAppears([&answer, path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr) << "the chooser is a file dialog";
        answer.seen = true;
        answer.title = dialog->windowTitle();
        answer.filters = dialog->nameFilters();
        if (!path.isEmpty()) {
            // Typed into the name field: selectFile would depend on the folder view, which loads in
            // the background.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            // accept is protected in QFileDialog but public in QDialog, so the call goes through
            // the base; being virtual, it still runs the file dialog's own version.
            static_cast<QDialog *>(dialog)->accept(); // the file dialog checks the name as OK does
        }
        // Covers both the empty path and a name the dialog did not accept. A dialog left open
        // would keep the click from returning.
        if (dialog->isVisible())
            dialog->reject();
    });
}

TEST_F(PluginSelection, TheChooserListsThePluginItReturns)
{
    ChooserAnswer answer;
    answerChooser(answer, samplePath("barcode-company.4SP"));
    // Must exist before the click, so that a box raised while loading is recorded.
    TestSupport::MessageBoxRecorder boxes;
    optChild<QPushButton>("Command1")->click();
    ASSERT_TRUE(answer.seen);
    EXPECT_EQ(answer.title, QStringLiteral("プラグインの選択"));
    EXPECT_TRUE(answer.filters.join(QLatin1Char('|')).contains(QStringLiteral("*.4SP")));
    EXPECT_TRUE(boxes.requests().isEmpty());
    EXPECT_EQ(pathText(), samplePath("barcode-company.4SP"));
    EXPECT_EQ(listing().size(), 10);
    EXPECT_EQ(companies()->count(), 3);
    EXPECT_EQ(companies()->currentIndex(), -1);
}

// Cancelling reports the load error, keeps the previous path, listing and comment, and leaves the
// company list empty.
TEST_F(PluginSelection, CancelKeepsThePathAndEmptiesTheCompanies)
{
    optChild<QLineEdit>("txtSeiriPlgDir")->setText(samplePath("barcode-company.4SP"));
    ASSERT_EQ(opt->SetPlgin(samplePath("barcode-company.4SP")), 2);
    ASSERT_EQ(companies()->count(), 3);
    const QStringList before = listing();
    const QString note = comment();

    ChooserAnswer answer;
    answerChooser(answer, QString());
    TestSupport::MessageBoxRecorder boxes;
    optChild<QPushButton>("Command1")->click();
    ASSERT_TRUE(answer.seen);
    // Guards the reads of the first request below.
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(boxes.requests()[0].text, QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"));
    EXPECT_EQ(boxes.requests()[0].title, QStringLiteral("プラグインロードエラー"));
    EXPECT_EQ(boxes.requests()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(pathText(), samplePath("barcode-company.4SP"));
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(comment(), note);
    // The old plug-in's listing stays, yet its three companies are gone: the button's route
    // differs here from a direct SetPlgin with an empty path.
    EXPECT_EQ(companies()->count(), 0);
}

TEST_F(PluginSelection, ChoosingAFileThatIsNoPluginReportsIt)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("壊れた.4SP"));
    // Valid JSON with the same format and version as a good plug-in, but without info and items,
    // so the refusal has to come from the contents.
    ASSERT_TRUE(TestSupport::writeAll(bad, "{\"format\": \"ved4-ticket-plugin\", \"version\": 1}"));
    ChooserAnswer answer;
    answerChooser(answer, bad);
    TestSupport::MessageBoxRecorder boxes;
    optChild<QPushButton>("Command1")->click();
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(boxes.requests()[0].title, QStringLiteral("プラグインロードエラー"));
    // The page started empty, so this shows that the refused file's path is not taken over.
    EXPECT_TRUE(pathText().isEmpty());
    EXPECT_TRUE(listing().isEmpty());
}

// The preview at the display update: a route of three stops, ticket numbers 3, 4, 5.
class PluginPreview : public PluginSelection
{
protected:
    void SetUp() override
    {
        PluginSelection::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here.
        if (HasFatalFailure())
            return;
        Windows::ctl()->route().ClearFareData();
        const char16_t *names[] = {u"県庁前", u"市民病院", u"みなと公園"};
        // Rows count from 1 and the array from 0: row 1 takes the first name and number 1 + 2 = 3,
        // row 3 the last name and number 5.
        for (int row = 1; row <= 3; ++row) {
            ASSERT_EQ(Windows::ctl()->route().SetFareData(row, 1, QString::fromUtf16(names[row - 1])),
                      DataIo::StoreResult::Stored);
            ASSERT_EQ(Windows::ctl()->route().SetFareData(row, 2, qint16(row + 2)), DataIo::StoreResult::Stored);
        }
        Windows::ctl()->route().StopCount = 3;
        Windows::ctl()->route().CurStop = 0;
        Windows::ctl()->route().StartSection = 41; // no fare cell is touched
        Windows::ctl()->route().RouteNo = QStringLiteral("12");
        // The fixed ticket date, so that two drawings of a stop are alike.
        optChild<QRadioButton>("Option4(2)")->setChecked(true);
        optChild<QLabel>("Label10")->setText(QStringLiteral("2026/12/20"));
    }

    // Both steps are needed. SetPlgin fills the listing, companies and preview size, while the
    // display update goes by the path in the text field, as the last test shows by changing that
    // field alone.
    void choose(const char *plugin)
    {
        optChild<QLineEdit>("txtSeiriPlgDir")->setText(samplePath(plugin));
        ASSERT_EQ(opt->SetPlgin(samplePath(plugin)), 2);
    }

    QImage shown() const { return preview()->image().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Counts pixels darker than mid-grey. bottom() and right() are the last row and column inside the
// box, hence <=: a box at x 2 of width 100 covers 2 to 101. The box must lie within the image.
int darkPixels(const QImage &image, const QRect &box)
{
    int dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

TEST_F(PluginPreview, EachDisplayUpdateDrawsTheStopsTicket)
{
    choose("date-route-stop.4SP");
    // Areas of the 220 by 93 ticket. The header ends at row 17 and the number box starts at row
    // 18, so the unchanged date cannot hide a changed number.
    const QRect numberBox(2, 18, 100, 62), chimeiBox(110, 34, 106, 20), header(0, 0, 220, 18);
    ctl->DispData(1);
    const QImage first = shown();
    // A lower bound out of 100 x 62 = 6200 pixels: it shows that something is printed, and the
    // comparisons below show that it follows the stop.
    EXPECT_GT(darkPixels(first, numberBox), 300);
    EXPECT_GT(darkPixels(first, chimeiBox), 30);

    ctl->Command2_Click(1); // データ送り
    ASSERT_EQ(Windows::ctl()->route().CurStop, 1);
    const QImage second = shown();
    EXPECT_NE(first.copy(numberBox), second.copy(numberBox));
    EXPECT_NE(first.copy(chimeiBox), second.copy(chimeiBox));
    EXPECT_EQ(first.copy(header), second.copy(header)) << "the fixed date on both";

    // The same stop draws the same ticket (the time box aside).
    ctl->Command2_Click(0);
    EXPECT_EQ(shown().copy(numberBox), first.copy(numberBox));
    EXPECT_EQ(shown().copy(chimeiBox), first.copy(chimeiBox));
}

TEST_F(PluginPreview, TheChosenCompanyReachesTheDrawing)
{
    choose("barcode-company.4SP");
    ASSERT_EQ(companies()->count(), 3);
    ctl->DispData(1);
    // One pixel inside the area that takes the company's colour serves as the probe; grey stands
    // for index -1.
    EXPECT_EQ(shown().pixelColor(3, 9), QColor("#666666")) << "no company chosen";
    companies()->setCurrentIndex(2);
    // The display is updated again after the choice, because the test looks at what the update
    // draws, not at the selection change.
    ctl->DispData(1);
    EXPECT_EQ(shown().pixelColor(3, 9), QColor("#1565c0"));
}

TEST_F(PluginPreview, BlankWhenThePreviewIsOffOrThePluginCleared)
{
    choose("plain-number.4SP");
    ctl->DispData(2);
    // Shows that the ticket is drawn to begin with, so the zero counts below mean something.
    ASSERT_GT(darkPixels(shown(), QRect(40, 2, 132, 74)), 300);

    optChild<QCheckBox>("chkUseSeiriPrev")->setChecked(false);
    ctl->DispData(2);
    EXPECT_EQ(darkPixels(shown(), shown().rect()), 0);

    // Switched on again so that the next blank can come only from the cleared plug-in.
    optChild<QCheckBox>("chkUseSeiriPrev")->setChecked(true);
    optChild<QPushButton>("Command11")->click();
    ctl->DispData(2);
    EXPECT_EQ(darkPixels(shown(), shown().rect()), 0) << "a cleared plug-in draws nothing";

    // SetPlgin is left out on purpose: the path reaches the update through the text field alone.
    optChild<QLineEdit>("txtSeiriPlgDir")->setText(samplePath("missing.4SP"));
    ctl->DispData(2);
    EXPECT_EQ(darkPixels(shown(), shown().rect()), 0) << "a typed path that is no plug-in draws nothing";
}

} // namespace
