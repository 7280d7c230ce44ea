// SPDX-License-Identifier: MIT
#pragma once

// What a file can do to a reader or a writer, made real for a test: writes that fail part of the
// way, a full disk and a read-only disk (small tmpfs mounts, which need root: the suite runs as
// root in CI, and elsewhere the test skips with a note saying so), a file we may not read, and the
// special files every reader must refuse.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>

namespace TestSupport {

// Writes of file data through OutputFile pass until `limit` bytes have gone through, then fail
// with `error` (ENOSPC, EIO, …), part of the way into a write.
class FailingWrites
{
public:
    explicit FailingWrites(qint64 limit, int error = EIO);
    ~FailingWrites();
    FailingWrites(const FailingWrites &) = delete;
    FailingWrites &operator=(const FailingWrites &) = delete;
    qint64 passed() const { return m_passed; }

private:
    qint64 m_limit, m_passed = 0;
    int m_error;
};

// A small tmpfs of its own, unmounted when the object goes. Files put there before fill() are the
// old files a failed write must keep; fill() takes every byte left; readOnly() remounts it so.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes = 256 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // False when it could not be mounted (not root); why() says so, for GTEST_SKIP.
    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path(const QString &name = QString()) const;
    bool put(const QString &name, const QByteArray &bytes) const;
    bool fill() const;
    bool readOnly() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

// While it lives, this thread opens files as an ordinary user would (root reads everything): a
// file of mode 000 is then unreadable and a folder of mode 0555 forbids new files. Nothing for a
// test not run as root.
class AsOrdinaryUser
{
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;

private:
    bool m_switched = false;
};

// The files every reader must refuse, made in a folder of their own: a pipe, a link to /dev/zero,
// a folder, a link to nowhere, a loop of links, a file we may not read (read it under
// AsOrdinaryUser), a 2 GiB sparse file and a file of /proc.
struct SpecialFile
{
    QString name; // for the test's trace
    QString path;
};
class SpecialFiles
{
public:
    SpecialFiles();
    bool ok() const { return m_ok; }
    const QList<SpecialFile> &all() const { return m_files; }
    // Makes the special file `kind` (one of the names of all()) also under path, as a link to it
    // or, for the folder and the pipe, as one of its own; false when it could not.
    bool makeAt(const QString &kind, const QString &path) const;
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QList<SpecialFile> m_files;
    bool m_ok = false;
};

} // namespace TestSupport
