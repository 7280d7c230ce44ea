// SPDX-License-Identifier: MIT
// The choosers of the options dialog: colours, folders, files and the date, all through the
// support library, and the opening of a data folder in the file manager.
#include "settings/frmOption.h"

#include "base/Sjis.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "settings/mdlIniIoEx.h"
#include "supportlib/MsgBox.h"
#include "supportlib/QVP4Res.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <initializer_list>
#include <utility>

void frmOption::connectChoosers()
{
    for (int i = 0; i < 3; ++i) {
        connect(Command5(i), &QPushButton::clicked, this, [this, i] { Command5_Click(i); });
        connect(Command8(i), &QPushButton::clicked, this, [this, i] { Command8_Click(i); });
        connect(Command9(i), &QPushButton::clicked, this, [this, i] { Command9_Click(i); });
        connect(Command6(i), &QPushButton::clicked, this, [this, i] { Command6_Click(i); });
    }
    for (int i = 0; i < 2; ++i) {
        connect(Command3(i), &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
        connect(Command10(i), &QPushButton::clicked, this, [this, i] { Command10_Click(i); });
    }
    for (int i = 0; i <= 10; ++i)
        if (cmdSelectSound(i))
            connect(cmdSelectSound(i), &QPushButton::clicked, this, [this, i] { cmdSelectSound_Click(i); });
    connect(Command7, &QPushButton::clicked, this, &frmOption::Command7_Click);
    connect(Command1, &QPushButton::clicked, this, &frmOption::Command1_Click);
}

// --- choosers ---------------------------------------------------------------------------------

namespace {
// "description\0pattern\0...\0\0", as the support library's file chooser takes it.
QByteArray filterList(std::initializer_list<std::pair<const char *, const char *>> types)
{
    QByteArray filter;
    for (const auto &[description, pattern] : types) {
        filter += Sjis::encode(QString::fromUtf8(description)).bytes;
        filter += '\0';
        filter += pattern;
        filter += '\0';
    }
    filter += '\0';
    return filter;
}

QByteArray ansi(const char *utf8)
{
    return Sjis::encode(QString::fromUtf8(utf8)).bytes;
}

// Where a file chooser opens: at the file its text box names, when that file's folder is there;
// else wherever the chooser opens by itself.
QByteArray startingAt(const QString &current)
{
    if (current.isEmpty() || !QFileInfo(current).absoluteDir().exists())
        return {};
    const Sjis::Encoded e = Sjis::encode(current);
    return e.ok() ? e.bytes : QByteArray();
}
} // namespace

void frmOption::Command5_Click(int index)
{
    GetBtnColor(Command5(index));
}

void frmOption::Command8_Click(int index)
{
    GetBtnColor(Command8(index));
    updatePreview();
}

void frmOption::Command9_Click(int index)
{
    GetBtnColor(Command9(index));
}

void frmOption::GetBtnColor(QPushButton *button)
{
    qint32 color = backColor(button);
    if (Qv3ChooseColor(this, color, custColors()) != 0)
        setBackColor(button, color);
}

QString frmOption::GetPathString()
{
    return Sjis::decode(Qv3FolderDlg(this, ansi("フォルダーを選択してください")));
}

void frmOption::Command3_Click(int index)
{
    const QString path = GetPathString();
    if (!path.isEmpty())
        Text2(index)->setText(path);
}

void frmOption::Command10_Click(int index)
{
    // Only an existing folder is handed to the desktop: a typed path naming a program or a
    // launcher file would otherwise be run. Anything else is ignored without a message.
    const QString path = Text2(index)->text();
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    // Without a file manager (no xdg-open, no desktop) the click would otherwise do nothing at all.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        MsgBox::show(this,
                     QStringLiteral("フォルダーを開くファイルマネージャーが見つかりません:\r\n%1\r\n\r\n"
                                    "ファイルマネージャー（xdg-open で開けるもの）を入れるか、"
                                    "このフォルダーをほかの方法で開いてください。")
                         .arg(QDir::toNativeSeparators(path)),
                     QString(), QMessageBox::Information, QMessageBox::Ok);
}

void frmOption::cmdSelectSound_Click(int index)
{
    static const QByteArray filter = filterList(
        {{"Waveサウンド(*.wav)", "*.wav"}, {"MP3サウンド(*.mp3)", "*.mp3"}, {"MIDIシーケンス(*.mid)", "*.mid"}});
    const QString path =
        Sjis::decode(Qv3FileDlg(this, 0, filter, startingAt(txtSelectSound(index)->text()), ansi("サウンドの選択")));
    if (!path.isEmpty())
        txtSelectSound(index)->setText(path);
}

void frmOption::Command6_Click(int index)
{
    static const QByteArray filter =
        filterList({{"ビットマップ(*.bmp)", "*.bmp"}, {"GIF画像(*.gif)", "*.gif"}, {"JPEG画像(*.jpg)", "*.jpg"}});
    const QString path =
        Sjis::decode(Qv3FileDlg(this, 0, filter, startingAt(txtSelectPanel(index)->text()), ansi("パネル画像の選択")));
    if (!path.isEmpty())
        txtSelectPanel(index)->setText(path);
}

void frmOption::Command7_Click()
{
    SystemTimeRecord date{};
    if (Call_dlg111(this, &date) != 0)
        Label10->setText(QStringLiteral("%1/%2/%3")
                             .arg(date.wYear)
                             .arg(date.wMonth, 2, 10, QLatin1Char('0'))
                             .arg(date.wDay, 2, 10, QLatin1Char('0')));
}

void frmOption::Command1_Click()
{
    static const QByteArray filter = filterList({{"整理券プラグイン(*.4SP)", "*.4SP"}});
    const QString path =
        Sjis::decode(Qv3FileDlg(this, 0, filter, startingAt(txtSeiriPlgDir->text()), ansi("プラグインの選択")));
    Windows::ctl()->Combo1->clear();
    // A cancelled chooser gives an empty path, which is reported like an invalid file; the
    // previous path, list and comment stay.
    if (SetPlgin(path) != 0)
        txtSeiriPlgDir->setText(path);
    else
        MsgBox::show(this, QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"),
                     QStringLiteral("プラグインロードエラー"), QMessageBox::Critical);
}

qint32 *frmOption::custColors()
{
    // Used in place for the whole run and saved with the settings.
    return mdlIniIoEx::Record().CustColors.data();
}
