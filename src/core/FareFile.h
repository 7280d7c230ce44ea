// SPDX-License-Identifier: MIT
#pragma once

// The fare data file (<route>.hy3): a little-endian 16-bit count N, then N stop records, each a
// 16-bit name length L, L bytes of Shift-JIS name, a 16-bit ticket number and 150 16-bit fares.
// No header, no padding; bytes after the last record are ignored. Pure bytes, no widgets: used by
// DataIo, ved4-hy3 and the importers.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

class QIODevice;

// Number of fare columns of a stop.
inline constexpr int kFareColumns = 150;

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
    QList<StopRecord> records; // max(N, 0) records when status is Ok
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

} // namespace FareFile
