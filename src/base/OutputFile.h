// SPDX-License-Identifier: MIT
#pragma once

// OutputFile: every file the program and its tools write goes through here, so that no failure
// ever loses the file that was there before. The new bytes go to a temporary file beside the
// target; every write, the flush to the disk and the close are checked, and the temporary file
// must have exactly the size written before it is renamed over the target. Any failure removes
// the temporary file and leaves the old file as it was, byte for byte, and says why: a full disk,
// no permission, a read-only file or file system, a missing folder.
//
// Where the folder lets us rewrite the file but not create one beside it, the file is written in
// place; a copy of the old file is kept first in the user's state folder ($XDG_STATE_HOME/ved4/,
// by default ~/.local/state/ved4/) and put back when the write fails, or, when the write never
// ended, by recoverInterrupted before the file is next read.
//
// A link is followed: its target is written and the link stays. A target that exists but is no
// regular file (a folder, a pipe, a device) is refused and never replaced.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace OutputFile {

enum class Cause {
    DiskFull,           // no room left (or the quota is used up)
    NoPermission,       // we may not write there
    ReadOnlyFile,       // the file is marked read-only
    ReadOnlyFileSystem, // the disk is mounted read-only
    NoFolder,           // the folder does not exist
    NotAFile,           // a folder, a pipe or a device stands where the file would go
    BadName,            // no valid file name (too long, links in a circle)
    IoError,            // the device failed, or wrote less than it was given
};

struct Error
{
    Cause cause = Cause::IoError;
    int sysError = 0; // errno, where the system said why
    QString path;     // the file that could not be written
    // Set only when the old file could not be put back after a direct write failed: where its
    // copy is.
    QString keptCopy;
};

// Writes bytes to path; nothing when it is done.
std::optional<Error> write(const QString &path, QByteArrayView bytes);

// Several files that belong together (a route's fare data, announcements and extras): either all
// of them are replaced, or none is. The new files are all written and checked before the first
// one replaces its old file; a failure while they replace the old ones puts back those already
// replaced. Against a kill between the renames, a journal (".ved4-batch" in the folder, locked while
// its writer lives) names every file; the next writer or reader of that folder finishes the batch,
// or undoes it where a new file is missing, before it goes on.
//
// The temporary files carry their writer's pid (".name.ved4-PID-xxxx.tmp" or ".old"): the next
// write to a folder removes those whose writer is gone, and never any other file.
class Batch
{
public:
    void add(const QString &path, QByteArray bytes);
    std::optional<Error> commit();

private:
    QList<std::pair<QString, QByteArray>> m_files;
};

// A file written piece by piece as it is made (a recording from its encoder): into a temporary
// file of this process beside path, which takes the name only at commit, whole and checked. A
// stream that goes before its commit takes its temporary file with it; one left by a process that
// was killed is removed when the next stream to the same file opens.
class Stream
{
public:
    Stream() = default;
    ~Stream();
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    std::optional<Error> open(const QString &path);
    // At the current position, which then moves past the bytes.
    std::optional<Error> write(QByteArrayView bytes);
    // Where the next write goes, from the start of the file (a header written again at the end).
    std::optional<Error> seek(qint64 offset);
    std::optional<Error> commit();
    // Removes the temporary file; the old file stays.
    void discard();
    bool isOpen() const { return m_fd >= 0; }
    QString temporaryPath() const { return m_temp; }

private:
    QString m_path, m_target, m_temp;
    int m_fd = -1;
    qint64 m_position = 0, m_size = 0;
};

// A new name for a temporary file or folder of this process beside path, ending in tag:
// ".<name>.ved4-<pid>-<random><tag>", so that a later run knows whose it was.
QString temporaryName(const QString &path, const QString &tag);
// Removes the temporary files and folders beside path, named so with tag, of processes that are
// gone (killed before they could remove them): the same sweep as the next write of a batch makes
// of its own temporaries.
void sweepTemporaries(const QString &path, const QString &tag);

// In plain words for the tools' messages: "disk full (No space left on device)".
QString describe(const Error &error);

// The same in the program's own words, for its message boxes ("ディスクの空き容量が不足しています。").
QString explain(const Error &error);

// After a write in place that never ended (the program was killed): puts the old file back from its
// copy, unless the file holds what that write was to leave; and a batch of that folder cut short
// (see Batch). Nothing when neither is there (two stats). A copy whose write still runs is left to
// it. InputFile calls it before it opens any file.
void recoverInterrupted(const QString &path);

// Where the copies of the direct-write fallback go: $XDG_STATE_HOME/ved4/ or ~/.local/state/ved4/.
QString stateFolder();

// Test seam: every write of file data goes through this instead of ::write (a test makes it fail
// after n bytes). An empty function restores ::write; the previous one comes back.
using WriteHook = std::function<ssize_t(int fd, const char *data, size_t size)>;
WriteHook setWriteHook(WriteHook hook);

} // namespace OutputFile
