// SPDX-License-Identifier: MIT
#include "InputFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InputFile {

// Returns a descriptor the caller must close, or -1 with the error set. The type is checked on the
// open descriptor, not on the path, so the answer is about the very file that will be read.
int open(const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return -1;
    };
    // O_NONBLOCK stays set: it changes nothing for a regular file on disk, and a /proc file that
    // would wait for data then fails at once instead of hanging the import.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st
    {
    };
    // An empty text means the file passed. The reason is put into words before the descriptor is
    // closed, as close may change errno.
    QString why;
    if (::fstat(fd, &st) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(st.st_mode))
        why = QStringLiteral("a folder, not a file");
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("not a regular file (a device, pipe or socket)");
    if (why.isEmpty())
        return fd;
    ::close(fd);
    return fail(why);
}

std::optional<QByteArray> read(const QString &path, qint64 limit, QString *error)
{
    auto fail = [&](const QString &why) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return std::nullopt;
    };
    const int fd = open(path, error);
    if (fd < 0)
        return std::nullopt;
    // Closes the descriptor on every way out of the function, the failures inside the loop
    // included.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st
    {
    };
    ::fstat(fd, &st);
    QByteArray bytes;
    // Capped by the limit, so a huge file does not claim its full size in memory before it is
    // refused.
    if (st.st_size > 0)
        bytes.reserve(qsizetype(qMin<qint64>(st.st_size, limit))); // a hint only: the loop counts
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0)
            break;
        // A read interrupted by a signal is simply tried again.
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return fail(QStringLiteral("not a regular file (it would wait for data)"));
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
        // Checked before appending, so the result does not grow past the limit; a file of exactly
        // the limit is accepted.
        if (bytes.size() + got > limit)
            return fail(QStringLiteral("larger than %1").arg(describeSize(limit)));
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
}

// Uses the largest unit that divides evenly, so nothing is rounded: 1048576 is "1 MiB", 1572864 is
// "1536 KiB" and 1500 is "1500 bytes".
QString describeSize(qint64 bytes)
{
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes >= (1 << 10) && bytes % (1 << 10) == 0)
        return QStringLiteral("%1 KiB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace InputFile
