// SPDX-License-Identifier: MIT
// The support library's dialogs on Qt: version box, date chooser, colour, file and folder choosers.
#include "FileFilter.h"
#include "QVP4Res.h"
#include "base/BgrColor.h"
#include "base/Sjis.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

// Windows patterns are ";"-separated and match without regard to case; Qt's are blank-separated
// and follow the file system. "*.wav" becomes "*.[wW][aA][vV]", so CHIME.WAV is offered too.
QString caseFreePattern(QStringView pattern)
{
    QString out;
    for (const QChar c : pattern) {
        const QChar lo = c.toLower(), up = c.toUpper();
        if (lo != up && c.unicode() < 0x80)
            out += QLatin1Char('[') + lo + up + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

} // namespace

// "description\0pattern\0...\0\0" as Qt name filters "description (patterns)"; the details are
// hidden by the dialog, so the user sees the descriptions as given.
QStringList qtNameFilters(const QByteArray &filter)
{
    QStringList out;
    const QList<QByteArray> parts = filter.split('\0');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break; // the closing NUL
        const QString description = Sjis::decode(parts[i]);
        QStringList patterns;
        for (const QString &p : Sjis::decode(parts[i + 1]).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << caseFreePattern(p.trimmed());
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

namespace {

// The chosen path in Shift-JIS; a path the code page cannot hold would reach the program as another
// path, so the user is told and chooses again.
bool toSjisPath(QWidget *dialog, const QString &path, QByteArray &out)
{
    const Sjis::Encoded e = Sjis::encode(path);
    if (e.ok()) {
        out = e.bytes;
        return true;
    }
    QMessageBox::warning(dialog, dialog->windowTitle(),
                         QStringLiteral("「%1」は使えない文字を含んでいます。別の場所を選んでください。").arg(path));
    return false;
}

QByteArray runFileDialog(QFileDialog &dialog)
{
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        QByteArray path;
        if (toSjisPath(&dialog, dialog.selectedFiles().first(), path))
            return path;
    }
}

} // namespace

void Call_dlg110(QWidget *owner, qint16 kind, const QByteArray &text)
{
    Q_UNUSED(kind); // the program always asks for the plain text box
    QMessageBox box(QMessageBox::Information, QStringLiteral("バージョン情報"), Sjis::decode(text), QMessageBox::Ok,
                    owner);
    box.setObjectName(QStringLiteral("dlg110"));
    box.exec();
}

qint32 Call_dlg111(QWidget *owner, SystemTimeRecord *record)
{
    if (!record)
        return 0;
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("dlg111"));
    dialog.setWindowTitle(QStringLiteral("日付の選択"));
    auto *calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setGridVisible(true);
    calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan)); // month names, weeks from Sunday
    const QDate given(record->wYear, record->wMonth, record->wDay);
    calendar->setSelectedDate(given.isValid() ? given : QDate::currentDate());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept); // double click
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const QDate d = calendar->selectedDate();
    *record = SystemTimeRecord{};
    record->wYear = qint16(d.year());
    record->wMonth = qint16(d.month());
    record->wDayOfWeek = qint16(d.dayOfWeek() % 7); // 0 = Sunday
    record->wDay = qint16(d.day());
    return 1; // the time of day stays midnight
}

qint32 Qv3ChooseColor(QWidget *owner, qint32 &color, qint32 *custColors)
{
    // Qt keeps 16 custom colours; entry 16 of the table has no place in the dialog and stays as it is.
    const int shared = qMin(QColorDialog::customCount(), kCustColorCount - 1);
    if (custColors) {
        for (int i = 0; i < shared; ++i)
            QColorDialog::setCustomColor(i, bgrColor(custColors[i]));
    }
    QColorDialog dialog(bgrColor(color), owner);
    dialog.setObjectName(QStringLiteral("Qv3ChooseColor"));
    dialog.setOption(QColorDialog::DontUseNativeDialog); // the custom colours live in our table
    const bool chosen = dialog.exec() == QDialog::Accepted;
    // Custom colours the user added are kept even when the choice is cancelled.
    if (custColors) {
        for (int i = 0; i < shared; ++i)
            custColors[i] = toBgr(QColorDialog::customColor(i));
    }
    if (!chosen)
        return 0;
    color = toBgr(dialog.selectedColor());
    return 1;
}

QByteArray Qv3FileDlg(QWidget *owner, qint32 flags, const QByteArray &filter, const QByteArray &initial,
                      const QByteArray &title)
{
    Q_UNUSED(flags); // always an open dialog
    QFileDialog dialog(owner, Sjis::decode(title));
    dialog.setObjectName(QStringLiteral("Qv3FileDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = qtNameFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!initial.isEmpty())
        dialog.selectFile(Sjis::decode(initial));
    return runFileDialog(dialog);
}

QByteArray Qv3FolderDlg(QWidget *owner, const QByteArray &prompt)
{
    QFileDialog dialog(owner, Sjis::decode(prompt));
    dialog.setObjectName(QStringLiteral("Qv3FolderDlg"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runFileDialog(dialog);
}
