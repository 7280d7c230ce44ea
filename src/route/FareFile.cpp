// SPDX-License-Identifier: MIT
#include "route/FareFile.h"

#include "base/FileLookup.h"
#include "base/InputFile.h"
#include "base/OutputFile.h"
#include "base/PlainText.h"
#include "base/Sjis.h"

#include <QBuffer>
#include <QtEndian>

#include <limits>

namespace FareFile {

namespace {

// 2 + 2 * 150 = 302 bytes. With the two length bytes in front, a record with an empty name takes
// 304.
constexpr qsizetype kRecordTail = 2 + 2 * kFareColumns; // ticket number and fares after the name

// Reads exactly n bytes; false when the device ends or fails first.
bool readExactly(QIODevice &device, char *out, qsizetype n, bool &failed)
{
    // A device may hand over fewer bytes than asked, so the loop goes on from done until n bytes
    // are in.
    qsizetype done = 0;
    while (done < n) {
        const qint64 got = device.read(out + done, n - done);
        if (got < 0) {
            failed = true;
            return false;
        }
        // Zero bytes can mean "nothing yet" or the end. The zero timeout asks without waiting; a
        // false answer ends the read with failed untouched, which is how callers tell a short file
        // from a device error.
        if (got == 0 && !device.waitForReadyRead(0))
            return false;
        done += got;
    }
    return true;
}

void appendInt16(QByteArray &out, qint16 v)
{
    // The byte order is fixed here and not taken from the machine: 300 is stored as 2C 01.
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

} // namespace

bool readCount(QIODevice &device, qint16 &count)
{
    char b[2];
    bool failed = false;
    // The first byte is read on its own to tell an empty device (count 0, success) from one that
    // ends after a single byte (failure).
    if (!readExactly(device, b, 1, failed)) {
        count = 0; // an empty file holds no stops
        return !failed;
    }
    if (!readExactly(device, b + 1, 1, failed))
        return false;
    count = qFromLittleEndian<qint16>(b);
    return true;
}

ReadResult read(QIODevice &device)
{
    ReadResult r;
    if (!readCount(device, r.count)) {
        r.status = ReadStatus::NoCountField;
        return r;
    }
    bool failed = false;
    QByteArray name;
    char tail[kRecordTail];
    // A negative count reads no records, while r.count keeps the stored value for the caller.
    const int n = qMax<int>(r.count, 0);
    // Room for as many records as the bytes left can hold, whatever the count says.
    if (!device.isSequential())
        r.records.reserve(int(qMin<qint64>(n, (device.size() - device.pos()) / (2 + kRecordTail))));
    for (int i = 1; i <= n; ++i) {
        char lb[2];
        bool ok = readExactly(device, lb, 2, failed);
        // The length is unsigned: the bytes FF FF mean 65535, not -1. The buffer therefore never
        // grows past 65535 bytes, whatever the file says.
        const quint16 len = ok ? qFromLittleEndian<quint16>(lb) : 0;
        if (ok) {
            name.resize(len);
            ok = readExactly(device, name.data(), len, failed);
        }
        ok = ok && readExactly(device, tail, kRecordTail, failed);
        if (!ok) {
            r.status = failed ? ReadStatus::ReadError : ReadStatus::Truncated;
            r.truncatedRecord = i;
            // After a device error the records already read are discarded; after a mere early end
            // they stay, for callers that show what could be read.
            if (failed)
                r.records.clear();
            return r;
        }
        StopRecord rec;
        rec.Chimei = PlainText::cleaned(Sjis::decode(name), &r.dropped);
        rec.SeiriNum = qFromLittleEndian<qint16>(tail);
        // The ticket number fills bytes 0 and 1 of the tail, so fare k starts at 2 * k: fare 1 at
        // byte 2, fare 150 at byte 300, the last two of the 302.
        for (int k = 1; k <= kFareColumns; ++k)
            rec.Fare[k] = qFromLittleEndian<qint16>(tail + 2 * k);
        r.records.append(std::move(rec));
    }
    return r;
}

ReadResult parse(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer);
}

EncodeResult encode(const QList<StopRecord> &records)
{
    EncodeResult r;
    // 32767 is the largest count a signed 16-bit field holds; one more would be stored as a
    // negative count.
    if (records.size() > 32767) {
        r.error = QStringLiteral("%1 records do not fit the 16-bit count").arg(records.size());
        return r;
    }
    QByteArray out;
    // The 16 bytes per name are only an estimate for the reservation; longer names make the array
    // grow.
    out.reserve(2 + records.size() * (2 + 16 + kRecordTail));
    appendInt16(out, static_cast<qint16>(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        const StopRecord &rec = records[i];
        const Sjis::Encoded name = Sjis::encode(rec.Chimei);
        // Must come before the length is narrowed below: a longer name would store a wrapped
        // length, and the reader would lose its place in every record after it.
        if (!name.ok() || name.bytes.size() > 0xFFFF) {
            r.badRecord = int(i);
            r.badChar = name.badIndex;
            r.error = name.ok() ? QStringLiteral("the name of record %1 is longer than 65535 bytes").arg(i + 1)
                                : QStringLiteral("the name of record %1 has a character Shift-JIS cannot hold (U+%2)")
                                      .arg(i + 1)
                                      .arg(rec.Chimei.at(name.badIndex).unicode(), 4, 16, QLatin1Char('0'));
            return r;
        }
        // Keeps the bit pattern of the unsigned length: 40000 passes through as -25536 and read()
        // takes it back as 40000.
        appendInt16(out, static_cast<qint16>(static_cast<quint16>(name.bytes.size())));
        out.append(name.bytes);
        appendInt16(out, rec.SeiriNum);
        for (int k = 1; k <= kFareColumns; ++k)
            appendInt16(out, rec.Fare[k]);
    }
    r.bytes = std::move(out);
    return r;
}

// Encodes everything before the output is touched, so a name that cannot be written leaves the
// existing file alone. On success *error is not changed.
bool write(const QString &path, const QList<StopRecord> &records, QString *error)
{
    const EncodeResult encoded = encode(records);
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!encoded.ok())
        return fail(encoded.error);
    if (const std::optional<OutputFile::Error> e = OutputFile::write(path, encoded.bytes))
        return fail(OutputFile::describe(*e));
    return true;
}

Loaded load(const QString &wanted, bool sectionTest, qint16 startSection)
{
    Loaded out;
    const auto refuse = [&out](const QString &why) {
        out.refusal = why;
        // Returns a copy of out as it stands, so whatever should accompany a refusal has to be
        // stored in out before the call.
        return out;
    };
    const FileLookup::Result found = FileLookup::lookup(wanted);
    switch (found.status) {
    case FileLookup::Status::Found:
    case FileLookup::Status::NotAFile: // the reader says what it is
        break;
    case FileLookup::Status::NoFile:
        return refuse(msgNoData());
    case FileLookup::Status::NoFolder:
        return refuse(errPathNotFound());
    }

    // Read once, no further than the largest file the table can take: bytes after the last record
    // are ignored, and a pipe or a device is refused without blocking.
    const InputFile::Result file = InputFile::read(found.path, kMaxFileBytes, InputFile::Beyond::Ignore);
    switch (file.status) {
    case InputFile::Status::Ok:
        break;
    case InputFile::Status::NotFound: // a link that leads nowhere
        return refuse(msgNoData());
    case InputFile::Status::Folder:
        return refuse(errFileAccess());
    default:
        return refuse(InputFile::explain(file));
    }
    // Guards the two-byte read of the count below. One lone byte gives the "count unreadable"
    // text, since record 0 is passed.
    if (file.bytes.size() < 2)
        return refuse(file.bytes.isEmpty() ? msgCountZero() : msgShortFile(0, 0)); // an empty file holds no stops
    const qint16 n = qFromLittleEndian<qint16>(file.bytes.constData());
    if (n == 0)
        return refuse(msgCountZero());
    // In C++ n - 1 is computed as int and would not overflow, so this case needs its own test,
    // ahead of the section test that would otherwise catch it.
    if (n == std::numeric_limits<qint16>::min())
        return refuse(errOverflow()); // N - 1 does not fit 16 bits
    // With startSection 5, a file of 5 stops is refused (4 < 5) and one of 6 passes. Negative
    // counts are normally caught here too when sectionTest is on, so moving this test changes
    // which message they get.
    if (sectionTest && n - 1 < startSection)
        return refuse(msgSectionTooLarge());
    if (n < 0)
        return refuse(msgNegativeCount(n));
    if (n > kFareRows)
        return refuse(errIndexOutOfRange()); // storing record 302 would fail: no need to read it

    // From here n lies in 1…301. parse() reads the count again from the same bytes, so both agree.
    ReadResult read = parse(file.bytes);
    switch (read.status) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::NoCountField:
        return refuse(msgShortFile(n, read.truncatedRecord));
    case ReadStatus::Truncated:
        // The unit refuses it; an editor opens what can be read.
        out.records = std::move(read.records);
        out.dropped = read.dropped;
        return refuse(msgShortFile(n, read.truncatedRecord));
    case ReadStatus::ReadError:
        return refuse(errDeviceIo());
    }
    out.records = std::move(read.records);
    out.dropped = read.dropped;
    out.path = found.path;
    out.bytes = file.bytes;
    return out;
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

// A record of 0 or less selects the text about the unreadable count, and count is then ignored.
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

// load() gives this text for a folder; other failures to read the file, apart from a missing one,
// are worded by InputFile::explain.
QString errFileAccess()
{
    return QStringLiteral("パス名が無効です。");
}

QString errDeviceIo()
{
    return QStringLiteral("デバイス I/O エラーです。");
}

} // namespace FareFile
