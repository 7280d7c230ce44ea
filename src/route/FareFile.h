// SPDX-License-Identifier: MIT
#pragma once

// The fare data file (<route>.hy3): a little-endian 16-bit count N, then N stop records, each a
// 16-bit name length L, L bytes of Shift-JIS name, a 16-bit ticket number and 150 16-bit fares.
// No header, no padding; bytes after the last record are ignored. Qt Core only: the unit (DataIo),
// the route (Route), ved4-hy3 and the importers read and write it here, with the same refusals.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

class QIODevice;

// Number of fare columns of a stop.
inline constexpr int kFareColumns = 150;
// Rows of the unit's fare table, indexed 1…kFareRows: a file of more records is refused.
inline constexpr int kFareRows = 301;

// StopRecord: one stop of a route.
struct StopRecord
{
    QString Chimei;      // stop name
    qint16 SeiriNum = 0; // ticket number of this stop
    // Fare columns, indexed 1…kFareColumns as in the file; Fare[0] is unused and stays 0.
    std::array<qint16, kFareColumns + 1> Fare{};

    friend bool operator==(const StopRecord &, const StopRecord &) = default;
};

namespace FareFile {

enum class ReadStatus {
    Ok,
    NoCountField, // the file ends inside the 2-byte count (a 0-byte file reads as count 0)
    Truncated,    // the file ends before its last record
    ReadError,    // the device reported an error
};

struct ReadResult
{
    ReadStatus status = ReadStatus::Ok;
    qint16 count = 0;          // N as stored (may be 0 or negative)
    QList<StopRecord> records; // max(N, 0) records when status is Ok; those before the end when Truncated
    int truncatedRecord = 0;   // 1-based record the file ended in (Truncated)
    // Control characters dropped from the names (PlainText): a file that held them is written
    // back without them.
    int dropped = 0;
};

// Reads the count and then max(count, 0) records. Only the bytes needed are read.
ReadResult read(QIODevice &device);
ReadResult parse(const QByteArray &bytes);

// Reads only the count (for a refusal before the records are read). Returns false when the file
// ends inside it; a 0-byte device gives count 0.
bool readCount(QIODevice &device, qint16 &count);

struct EncodeResult
{
    QByteArray bytes;
    int badRecord = -1;     // 0-based record whose name cannot be written, or -1
    qsizetype badChar = -1; // index in that name of the first character the code page lacks
    QString error;          // empty when ok
    bool ok() const { return error.isEmpty(); }
};

// The file's bytes for records (at most 32767, names representable in code page 932 and at most
// 65535 bytes long). Names are written in the code page's canonical bytes.
EncodeResult encode(const QList<StopRecord> &records);

// Writes the file through OutputFile (the old one stays on any failure). Returns false with error set.
bool write(const QString &path, const QList<StopRecord> &records, QString *error = nullptr);

// The largest fare data file the table can take: the count, then kFareRows records whose names
// all have the longest length. The checked read goes no further (bytes after the last record are
// ignored).
inline constexpr qint64 kMaxFileBytes = 2 + qint64(kFareRows) * (2 + 0xFFFF + 2 + 2 * kFareColumns);

// What the unit's reading of a fare data file gave.
struct Loaded
{
    QString refusal;           // empty on success, else the message the unit shows
    QList<StopRecord> records; // on success; for a file that ends early, the records before its end
    int dropped = 0;           // control characters dropped from the names
    QString path;              // the file found
    QByteArray bytes;          // as read, at most kMaxFileBytes
    bool ok() const { return refusal.isEmpty(); }
};

// The unit's reading of a fare data file at wanted (exact name first, then without regard to case),
// with its refusals. With sectionTest, a route of no more stops than startSection is refused too
// (route setting).
Loaded load(const QString &wanted, bool sectionTest = false, qint16 startSection = 0);

// Message texts of the unit's load step.
QString msgNoData();    // "指定した系統のデータがありません..."
QString msgCountZero(); // "指定した系統はデータの数が0(未登録)の可能性があります..."
QString
msgSectionTooLarge(); // "指定した区間はデータの数よりも多いです..." CR LF "  解決法：正しい区間を入力して下さい."

// Descriptions of the other errors, in the platform's words.
QString errPathNotFound();    // the folder does not exist
QString errOverflow();        // N = -32768
QString errIndexOutOfRange(); // more than 301 records
QString errTypeMismatch();
QString errFileAccess(); // the file cannot be opened (a folder of that name, no permission)
QString errDeviceIo();   // reading failed
// Ours: the file ends inside record `record` of `count` (0: inside the count itself).
QString msgShortFile(int count, int record);
// Ours, for the tools (the unit refuses a negative count with the section message).
QString msgNegativeCount(int count);

} // namespace FareFile
