// SPDX-License-Identifier: MIT
// ReadIniFile and WriteIniFile: between the settings file and the windows' controls. A window
// that does not exist (tests building part of the program) is left out of its steps.
#include "app/IniFileWindows.h"

#include "app/Windows.h"
#include "core/DesktopWindow.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "supportlib/MsgBox.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <utility>

namespace mdlIniIoEx {

namespace {

QString g_heldElsewhere;
bool g_saidHeld = false;

void report(const IniError &e)
{
    MsgBox::show(nullptr, ErrorText(e));
}

// Every control's value into the record: the cells' formatting, sections 1 to 6 from the options
// dialog, 7 from the control panel, 8 from the main window. CustColors already holds the colour
// chooser's table. Without the windows (a test of the file alone) the record is written as it is.
void collectFromWindows(SettingsRecord &rec)
{
    if (!Windows::wired())
        return;
    Form1 *form = Windows::form1();
    for (int i = 1; i <= kCellCount; ++i) {
        const V_Edavo *cell = form->Degit(i);
        rec.Cells[i - 1] = CellSetting{qint16(cell->Shift()), qint16(cell->ZeroMode()), qint16(cell->FillZero())};
    }
    Windows::option()->GetOptionInfo();
    Windows::ctl()->GetCtrlDataInfo();
    form->GetFormInfo();
    rec.Form.FormLeft = form->FormInfo.FormLeft;
    rec.Form.FormTop = form->FormInfo.FormTop;
}

// Shows the first raised error, if any; true when the read is to stop. What the read could not
// apply is remembered against the record as read (stored), for the write at the close.
bool stopOnError(const SettingsRecord &stored)
{
    if (std::optional<IniError> e = TakeError()) {
        SettingsRecord &rec = Record();
        collectFromWindows(rec);
        StoppedApplying(stored, rec);
        report(*e);
        return true;
    }
    return false;
}

// The Default column's values that depend on the run: the date the options dialog was loaded
// with, and the control panel where start-up placed it.
DynamicDefaults currentDynamicDefaults()
{
    DynamicDefaults d;
    if (!Windows::wired()) {
        d.fixedDate = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
        return d;
    }
    d.fixedDate = Windows::option()->Label10->text();
    const QPoint frame = DesktopWindow::framePositionTwips(Windows::ctl());
    d.ctlLeft = frame.x();
    d.ctlTop = frame.y();
    return d;
}

void applyToDisplay(const SettingsRecord &rec)
{
    Form1 *form = Windows::form1();
    const OptionInfo &o = rec.Option;
    for (int i = 1; i <= kCellCount; ++i) {
        V_Edavo *cell = form->Degit(i);
        const CellSetting &s = rec.Cells[i - 1];
        cell->setZeroMode(s.ZeroMode);
        cell->setShift(s.Shift);
        cell->setFillZero(s.FillZero);
        cell->setBackColor(o.DigitBackColor);
        cell->setBaseForeColor(o.DigitUnlitColor);
        cell->setDegitForeColor(o.DigitLitColor);
        cell->setValue(QStringLiteral(" ")); // blank, whatever the cell showed
    }
    for (int i = 0; i < 2; ++i) {
        V_Edavo *clock = form->TimeDegit(i);
        clock->setBackColor(o.DigitBackColor);
        clock->setBaseForeColor(o.DigitUnlitColor);
        clock->setDegitForeColor(o.DigitLitColor);
    }
    ChimeiCtl_C2 *chimei = form->ChimeiCtl;
    chimei->setBackColor(o.ChimeiBackColor);
    chimei->setForeColor(o.ChimeiTextColor);
    chimei->setTsugiwaMode(o.TsugiwaShowMode);
    chimei->setTsugiwaColor(o.TsugiwaTextColor);
    chimei->setTsugiwaBold(o.TsugiwaFontBold != 0);
    chimei->setTsugiwaFontMode(o.TsugiwaFont);
}

// Nothing is read from a folder, and every write of this run would fail on it: said at once, while
// the changes of the run are still ahead.
void reportFolderInTheWay(const QString &path)
{
    MsgBox::show(nullptr,
                 QStringLiteral("設定ファイルの場所にフォルダーがあります:\r\n%1\r\n\r\n"
                                "設定は読めず、この回に変えた設定も保存できません（終了時の保存は失敗します）。"
                                "ミチシルベを終了してから、このフォルダーを別の場所へ移すか名前を変えて、"
                                "起動し直してください。")
                     .arg(QDir::toNativeSeparators(path)),
                 QString(), QMessageBox::Warning, QMessageBox::Ok);
}

QString problemText(const QList<SettingsCodec::StringProblem> &problems, const SettingsRecord &rec)
{
    QString text = QStringLiteral("次の設定は保存できない文字を含むため、空にして保存しました。");
    SettingsRecord &r = const_cast<SettingsRecord &>(rec);
    for (const SettingsCodec::StringProblem &p : problems) {
        const FieldDesc *f = findField(p.field);
        const QString value = f ? *f->string(r) : QString();
        const QString why = p.reason == SettingsCodec::StringProblem::Reason::TooLong
                                ? QStringLiteral("長すぎます")
                                : QStringLiteral("「%1」は Shift-JIS で表せません").arg(value.mid(p.charIndex, 1));
        text += QStringLiteral("\r\n%1: %2（%3）").arg(p.field, value.left(200), why);
    }
    return text;
}

} // namespace

void ReadIniFile()
{
    ReadIniFile(IniFilePath());
}

void ReadIniFile(const QString &path)
{
    TakeError();
    BeginApplying();
    SettingsRecord &rec = Record();
    rec.Cells.fill(CellSetting{});

    const FileBytes file = readFileBytes(path);
    if (file.missing) {
        // No file (or no valid file name): silent, nothing changes. A folder there is said.
        if (file.folder)
            reportFolderInTheWay(path);
        return;
    }
    if (file.error) {
        report(*file.error);
        return;
    }

    // A file shorter than the layout: what lies beyond its end takes its default, and the read
    // runs to the end. The stored cell count is not looked at.
    SettingsRecord base = SettingsCodec::defaults(currentDynamicDefaults());
    rec = SettingsCodec::parse(file.bytes, base).record;
    const SettingsRecord stored = rec;
    // Without the windows (a test of the file alone) the record read is all.
    if (!Windows::wired())
        return;

    applyToDisplay(rec);
    if (stopOnError(stored))
        return;
    Windows::option()->SetOptionInfo();
    if (stopOnError(stored))
        return;
    Windows::ctl()->SetCtrlDataInfo();
    if (stopOnError(stored))
        return;
    Form1 *form = Windows::form1();
    NoteApplying("FormLeft");
    NoteApplying("FormTop");
    form->FormInfo.FormLeft = rec.Form.FormLeft;
    form->FormInfo.FormTop = rec.Form.FormTop;
    form->SetFormInfo();
    Windows::option()->SetProp();
    stopOnError(stored);
}

void WriteIniFile()
{
    WriteIniFile(IniFilePath());
}

void setHeldElsewhere(const QString &path)
{
    g_heldElsewhere = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    g_saidHeld = false;
}

QString heldElsewhereText(const QString &path)
{
    return QStringLiteral("設定ファイル %1 は別のコピーが使っているため、設定を保存しませんでした。")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

void WriteIniFile(const QString &path)
{
    TakeError();
    if (!g_heldElsewhere.isEmpty() && QFileInfo(path).absoluteFilePath() == g_heldElsewhere) {
        if (!std::exchange(g_saidHeld, true))
            MsgBox::show(nullptr, heldElsewhereText(path));
        return;
    }
    SettingsRecord &rec = Record();
    collectFromWindows(rec);
    // After a read that stopped at a bad value, what it never applied is still the file's.
    RestoreUnapplied(rec);

    const SettingsCodec::Serialized out = SettingsCodec::serialize(rec);
    if (std::optional<IniError> e = writeFileAtomically(path, out.bytes)) {
        report(*e);
        return;
    }
    if (!out.problems.isEmpty())
        report({ErrorNumber::UnrepresentableText, problemText(out.problems, rec)});
}

} // namespace mdlIniIoEx
