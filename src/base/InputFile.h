// SPDX-License-Identifier: MIT
#pragma once

// InputFile: every file that comes from outside (fare data, announcements, settings, speech
// settings, ticket plug-ins, panel pictures, CSV, GTFS feeds, JSON) is opened and read here, so
// that none of them can block the program, exhaust its memory or turn out to be something other
// than a file. A path is opened without blocking, links followed; anything that is not a regular
// file is refused before a byte is read: a folder, a pipe, a device, a socket, and the kernel's
// own files under /proc and /sys, which say they are regular but may wait for data or take what
// they give (/proc/kmsg). What is read is counted as it is read: the size stat reports is never
// what bounds a read. Before a file is opened, a write of ours to it that was killed half-way is
// put right (OutputFile::recoverInterrupted), so no reader ever sees half of one.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace InputFile {

enum class Status {
    Ok,
    NotFound,     // nothing there (a link that leads nowhere too), or a folder on the way is missing
    Folder,       // a folder, not a file
    Special,      // a pipe, a device, a socket or a kernel file: nothing to read as data
    LinkLoop,     // links that lead round in a circle (or too many of them)
    NoPermission, // we may not read it
    TooLarge,     // more bytes than the reader's limit
    ReadError,    // the system failed while opening or reading it
};

struct Result
{
    Status status = Status::Ok;
    int sysError = 0; // errno, where the system said why
    // For Special: what it is, in words ("a pipe", "a device", "a socket", "a kernel file").
    const char *what = nullptr;
    QByteArray bytes;
    // Only with Beyond::Ignore: the file goes on after the limit.
    bool truncated = false;
    bool ok() const { return status == Status::Ok; }
};

// What a read does with a file longer than its limit: refuse it (most formats), or keep the first
// limit bytes for a format whose bytes after its layout are ignored (fare data, settings).
enum class Beyond { Refuse, Ignore };

// The bytes of the regular file at path, at most limit of them.
Result read(const QString &path, qint64 limit, Beyond beyond = Beyond::Refuse);
// The same for the tools: the bytes, or nothing with "PATH: why" in *error (describe()'s words).
std::optional<QByteArray> read(const QString &path, qint64 limit, QString *error, Beyond beyond = Beyond::Refuse);

// A descriptor of the regular file at path, opened for reading as read() opens it (blocking reads
// from here on); the caller closes it. -1 on refusal, which is then in *refusal when given.
int open(const QString &path, Result *refusal = nullptr);

// Which file a path names now, links followed: a reader keeps what it made of a file until this
// changes. Nothing for a path that names no regular file.
struct Identity
{
    QString path;
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time, nanoseconds since the epoch
    quint64 device = 0, inode = 0;
    bool operator==(const Identity &) const = default;
};
std::optional<Identity> identify(const QString &path);

// True for a path on one of the kernel's own file systems (/proc, /sys, …), or in a folder there.
bool onKernelFileSystem(const QString &path);

// In plain words for the tools' messages: "not a regular file (a pipe)", "larger than 16 MiB", …
QString describe(const Result &result, qint64 limit);
// The same in the program's own words, for its message boxes ("読み取りが許可されていません。").
QString explain(const Result &result);
// "512 MiB", "16 KiB", "300 bytes": a limit as a message says it.
QString describeSize(qint64 bytes);

} // namespace InputFile
