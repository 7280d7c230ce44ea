// SPDX-License-Identifier: MIT
#include "DataIo.h"

#include "base/FileLookup.h"
#include "base/InputFile.h"
#include "supportlib/MsgBox.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <limits>

namespace DataIo {

qint16 StopCount = 0;
qint16 CurStop = 0;
qint16 StartSection = 0;
QString RouteNo;
int DroppedControls = 0;

namespace {

// Row 0 is never used; it doubles as the empty record handed out for a row out of range.
std::array<StopRecord, kFareRows + 1> &table()
{
    static std::array<StopRecord, kFareRows + 1> rows;
    return rows;
}

const StopRecord &emptyRecord()
{
    static const StopRecord empty;
    return empty;
}

QString describe(StoreResult r)
{
    switch (r) {
    case StoreResult::Stored:
        return {};
    case StoreResult::IndexOutOfRange:
        return errIndexOutOfRange();
    case StoreResult::Overflow:
        return errOverflow();
    case StoreResult::TypeMismatch:
        return errTypeMismatch();
    }
    return {};
}

// The reading part of the load step; sectionTest is false for the tools. Fills records on success.
QString readChecked(const QString &wanted, bool sectionTest, qint16 startSection, QList<StopRecord> &records,
                    int *dropped)
{
    const FileLookup::Result found = FileLookup::lookup(wanted);
    switch (found.status) {
    case FileLookup::Status::Found:
    case FileLookup::Status::NotAFile: // the reader says what it is
        break;
    case FileLookup::Status::NoFile:
        return msgNoData();
    case FileLookup::Status::NoFolder:
        return errPathNotFound();
    }

    // Read once, no further than the largest file the table can take: bytes after the last record
    // are ignored, and a pipe or a device is refused without blocking.
    const InputFile::Result file = InputFile::read(found.path, kMaxFileBytes, InputFile::Beyond::Ignore);
    switch (file.status) {
    case InputFile::Status::Ok:
        break;
    case InputFile::Status::NotFound: // a link that leads nowhere
        return msgNoData();
    case InputFile::Status::Folder:
        return errFileAccess();
    default:
        return InputFile::explain(file);
    }
    if (file.bytes.size() < 2)
        return file.bytes.isEmpty() ? msgCountZero() : msgShortFile(0, 0); // an empty file holds no stops
    const qint16 n = qFromLittleEndian<qint16>(file.bytes.constData());
    if (n == 0)
        return msgCountZero();
    if (n == std::numeric_limits<qint16>::min())
        return errOverflow(); // N - 1 does not fit 16 bits
    if (sectionTest && n - 1 < startSection)
        return msgSectionTooLarge();
    if (n < 0)
        return msgNegativeCount(n);
    if (n > kFareRows)
        return errIndexOutOfRange(); // storing record 302 would fail: no need to read it

    FareFile::ReadResult read = FareFile::parse(file.bytes);
    switch (read.status) {
    case FareFile::ReadStatus::Ok:
        break;
    case FareFile::ReadStatus::NoCountField:
    case FareFile::ReadStatus::Truncated:
        return msgShortFile(n, read.truncatedRecord);
    case FareFile::ReadStatus::ReadError:
        return errDeviceIo();
    }
    records = std::move(read.records);
    if (dropped)
        *dropped = read.dropped;
    return {};
}

} // namespace

const StopRecord &FareTable(int row)
{
    if (row < 1 || row > kFareRows)
        return emptyRecord();
    return table()[row];
}

StoreResult SetFareData(int row, int item, const QVariant &value)
{
    if (row < 1 || row > kFareRows || item < 1 || item > kFareColumns + 2)
        return StoreResult::IndexOutOfRange;
    StopRecord &rec = table()[row];
    if (item == 1) {
        rec.Chimei = value.toString();
        return StoreResult::Stored;
    }
    qint64 v = 0;
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d < -32768.5 || d >= 32767.5)
            return StoreResult::Overflow;
        v = static_cast<qint64>(std::nearbyint(d)); // rounds half to even
    } else {
        bool ok = false;
        v = value.toLongLong(&ok);
        if (!ok) {
            // A number too long for 64 bits still is a number: it overflows.
            bool isNumber = false;
            value.toString().toDouble(&isNumber);
            return isNumber ? StoreResult::Overflow : StoreResult::TypeMismatch;
        }
    }
    if (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
        return StoreResult::Overflow;
    if (item == 2)
        rec.SeiriNum = static_cast<qint16>(v);
    else
        rec.Fare[item - 2] = static_cast<qint16>(v);
    return StoreResult::Stored;
}

void ClearFareData()
{
    for (int row = 1; row <= kFareRows; ++row)
        table()[row] = StopRecord{};
}

QString loadFareDataQuietly(const QString &folder, const QString &fareFileName, qint16 startSection)
{
    QList<StopRecord> records;
    int dropped = 0;
    const QString refused =
        readChecked(folder + fareFileName + QStringLiteral(".hy3"), true, startSection, records, &dropped);
    if (!refused.isEmpty())
        return refused;

    // A failure while storing puts the previous route's rows back, so the route that stays set
    // (StopCount, CurStop) still shows its own stops.
    const auto previous = table();
    ClearFareData();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const StopRecord &rec = records[i];
        const int row = int(i) + 1;
        StoreResult r = SetFareData(row, 1, rec.Chimei);
        if (r == StoreResult::Stored)
            r = SetFareData(row, 2, rec.SeiriNum);
        for (int k = 3; k <= kFareColumns + 2 && r == StoreResult::Stored; ++k)
            r = SetFareData(row, k, rec.Fare[k - 2]);
        if (r != StoreResult::Stored) {
            table() = previous;
            return describe(r);
        }
    }
    StopCount = static_cast<qint16>(records.size());
    CurStop = static_cast<qint16>(startSection - 1);
    DroppedControls = dropped;
    return {};
}

bool LoadFareData(const QString &folder, const QString &fareFileName, qint16 startSection, QWidget *parent)
{
    const QString message = loadFareDataQuietly(folder, fareFileName, startSection);
    if (message.isEmpty())
        return true;
    MsgBox::show(parent, message, QString(), QMessageBox::NoIcon, QMessageBox::Ok);
    return false;
}

QString readFareFile(const QString &path, QList<StopRecord> &records, int *dropped)
{
    return readChecked(path, false, 0, records, dropped);
}

QString normaliseFolder(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

namespace {
// The leading decimal digits after leading blanks, as a number reads a text ("12a" → "12").
QStringView leadingDigits(const QString &text)
{
    qsizetype from = 0;
    while (from < text.size() && (text[from] == QLatin1Char(' ') || text[from] == QLatin1Char('\t')))
        ++from;
    qsizetype to = from;
    while (to < text.size() && text[to] >= QLatin1Char('0') && text[to] <= QLatin1Char('9'))
        ++to;
    return QStringView(text).sliced(from, to - from);
}
} // namespace

QString fareFileName(const QString &routeText)
{
    QStringView digits = leadingDigits(routeText);
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits = digits.sliced(1);
    return digits.isEmpty() ? QStringLiteral("0") : digits.toString();
}

qint16 startSectionFromText(const QString &sectionText)
{
    QStringView digits = leadingDigits(sectionText);
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits = digits.sliced(1);
    if (digits.size() > 3)
        return 300;
    const int v = digits.isEmpty() ? 0 : digits.toInt();
    return static_cast<qint16>(v == 0 ? 1 : qMin(v, 300));
}

QString msgNoData()
{
    return QStringLiteral("指定した系統のデータがありません...");
}

QString msgCountZero()
{
    return QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
}

QString msgSectionTooLarge()
{
    return QStringLiteral("指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.");
}

QString msgShortFile(int count, int record)
{
    if (record <= 0)
        return QStringLiteral("指定した系統のデータファイルが壊れています（データの数が読めません）...");
    return QStringLiteral("指定した系統のデータファイルが壊れています（%1 件中 %2 件目の途中で終わっています）...")
        .arg(count)
        .arg(record);
}

QString msgNegativeCount(int count)
{
    return QStringLiteral("指定した系統のデータファイルが壊れています（データの数が %1 です）...").arg(count);
}

QString errPathNotFound()
{
    return QStringLiteral("パスが見つかりません。");
}

QString errOverflow()
{
    return QStringLiteral("オーバーフローしました。");
}

QString errIndexOutOfRange()
{
    return QStringLiteral("インデックスが有効範囲にありません。");
}

QString errTypeMismatch()
{
    return QStringLiteral("型が一致しません。");
}

QString errFileAccess()
{
    return QStringLiteral("パス名が無効です。");
}

QString errDeviceIo()
{
    return QStringLiteral("デバイス I/O エラーです。");
}

} // namespace DataIo
