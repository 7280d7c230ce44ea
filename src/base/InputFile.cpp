// SPDX-License-Identifier: MIT
#include "base/InputFile.h"

#include "base/OutputFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace InputFile {

namespace {

// Reading grows the buffer by what arrives; this much is asked for at first at most.
constexpr qint64 kFirstChunk = 1 << 20;

// Builds a result that carries no bytes. Only the pointer what is kept, so callers pass string
// literals.
Result refused(Status status, int sysError = 0, const char *what = nullptr)
{
    Result r;
    r.status = status;
    r.sysError = sysError;
    r.what = what;
    return r;
}

Result fromErrno(int e)
{
    switch (e) {
    // A name too long for the system, or one that leads through a plain file, cannot name an
    // existing file either.
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return refused(Status::NotFound, e);
    case ELOOP:
        return refused(Status::LinkLoop, e);
    case EACCES:
    case EPERM:
        return refused(Status::NoPermission, e);
    case ENXIO: // a socket, or a device with nothing behind it
        return refused(Status::Special, e, "a device or socket");
    default:
        return refused(Status::ReadError, e);
    }
}

// The kernel's interfaces that show themselves as regular files.
bool isKernelFileSystem(const struct statfs &fs)
{
    // Some of these numbers, BPF_FS_MAGIC for one, use the top bit of 32, and f_type is signed;
    // unsigned values match on either word size.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC:
        return true;
    default:
        return false;
    }
}

// Refuses what stat describes unless it is a regular file.
std::optional<Result> refuseKind(const struct stat &st)
{
    if (S_ISREG(st.st_mode))
        return std::nullopt;
    if (S_ISDIR(st.st_mode))
        return refused(Status::Folder);
    if (S_ISFIFO(st.st_mode))
        return refused(Status::Special, 0, "a pipe");
    if (S_ISSOCK(st.st_mode))
        return refused(Status::Special, 0, "a socket");
    // Character and block devices are what is left: stat() and fstat() follow links and never
    // report one.
    return refused(Status::Special, 0, "a device");
}

// Closes its descriptor when the scope ends, which covers the early returns. Setting fd to -1
// gives up ownership.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens path as open() does; the descriptor, or the refusal.
int openChecked(const QString &path, Result &refusal)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) {
        refusal = refused(Status::NotFound, ENOENT);
        return -1;
    }
    // A file of ours whose write was cut short is put right before anyone reads it.
    OutputFile::recoverInterrupted(path);
    // A device or pipe is refused before it is opened: opening one may have effects of its own.
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        refusal = fromErrno(errno);
        return -1;
    }
    if (auto r = refuseKind(st)) {
        refusal = *r;
        return -1;
    }
    // O_NONBLOCK: were it replaced by a pipe meanwhile, the open must not wait for a writer.
    Fd fd{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (fd.fd < 0) {
        refusal = fromErrno(errno);
        return -1;
    }
    struct statfs fs;
    if (::fstat(fd.fd, &st) != 0 || ::fstatfs(fd.fd, &fs) != 0) {
        refusal = refused(Status::ReadError, errno);
        return -1;
    }
    if (auto r = refuseKind(st)) {
        refusal = *r;
        return -1;
    }
    if (isKernelFileSystem(fs)) {
        refusal = refused(Status::Special, 0, "a kernel file");
        return -1;
    }
    // A regular file on disk: reads may block as reads of a file do (network file systems).
    const int flags = ::fcntl(fd.fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        refusal = refused(Status::ReadError, errno);
        return -1;
    }
    const int out = fd.fd;
    fd.fd = -1;
    return out;
}

// Reads until the end of the file or one byte past limit, whichever comes first. The descriptor
// must stand at the start, and limit must be below the largest qint64.
Result readFrom(int fd, qint64 limit, Beyond beyond)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return refused(Status::ReadError, errno);
    // A regular file gives at least what it says it holds: one that says more than the limit is
    // refused at once. The size is no bound of what is read.
    if (beyond == Beyond::Refuse && st.st_size > limit)
        return refused(Status::TooLarge);

    const qint64 cap = limit + 1; // one byte more tells whether the file goes on
    QByteArray buffer;
    // One byte of room beyond the reported size lets the read that meets the end go without
    // growing: a 300-byte file gets 301. A reported size of 0 starts with 64 KiB, and cap bounds
    // both.
    buffer.resize(qsizetype(qMin(cap, st.st_size > 0 ? qMin<qint64>(st.st_size + 1, kFirstChunk) : 64 * 1024)));
    qint64 have = 0;
    for (;;) {
        // A read into a full buffer would ask for 0 bytes and get 0 back, which looks like the end
        // of the file. So the buffer grows first: from 301 to 65536, then by doubling up to cap.
        if (have == buffer.size()) {
            if (have >= cap)
                break;
            buffer.resize(qsizetype(qMin(cap, qMax<qint64>(have * 2, 64 * 1024))));
        }
        const ssize_t got = ::read(fd, buffer.data() + have, size_t(buffer.size() - have));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // O_NONBLOCK is already cleared here, so a file that still answers this way is refused
            // rather than asked again in a busy loop.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return refused(Status::Special, errno, "a file that waits for data");
            return refused(Status::ReadError, errno);
        }
        have += got;
    }
    Result r;
    // With a limit of 100, a file of exactly 100 bytes ends with have at 100 and passes; a longer
    // one stops at 101. That extra byte is never handed on.
    if (have > limit) {
        if (beyond == Beyond::Refuse)
            return refused(Status::TooLarge);
        r.truncated = true;
        have = limit;
    }
    buffer.truncate(qsizetype(have));
    // Doubling can leave much unused room, which would stay allocated as long as the caller keeps
    // the bytes.
    buffer.squeeze();
    r.bytes = std::move(buffer);
    return r;
}

} // namespace

int open(const QString &path, Result *refusal)
{
    Result r;
    const int fd = openChecked(path, r);
    // On success *refusal is left untouched, so callers must go by the returned descriptor.
    if (fd < 0 && refusal)
        *refusal = std::move(r);
    return fd;
}

Result read(const QString &path, qint64 limit, Beyond beyond)
{
    Result refusal;
    Fd fd{openChecked(path, refusal)};
    if (fd.fd < 0)
        return refusal;
    return readFrom(fd.fd, limit, beyond);
}

bool onKernelFileSystem(const QString &path)
{
    struct statfs fs;
    // A path that cannot be examined, such as one that does not exist yet, gives false; OutputFile
    // therefore asks about the folder as well.
    return ::statfs(QFile::encodeName(path).constData(), &fs) == 0 && isKernelFileSystem(fs);
}

// error must not be null and is set only on failure. The truncated flag is not passed on, so with
// Beyond::Ignore a shortened result looks like a whole one.
std::optional<QByteArray> read(const QString &path, qint64 limit, QString *error, Beyond beyond)
{
    Result r = read(path, limit, beyond);
    if (!r.ok()) {
        *error = QStringLiteral("%1: %2").arg(path, describe(r, limit));
        return std::nullopt;
    }
    return std::move(r.bytes);
}

std::optional<Identity> identify(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    struct statfs fs;
    // The order matters: st holds nothing until stat() succeeds. The file is not opened, so one we
    // may not read still gets an identity.
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::statfs(name.constData(), &fs) != 0 || isKernelFileSystem(fs))
        return std::nullopt;
    // Widened before multiplying, so the product is 64-bit whatever time_t is: 2 s and 5 ns give
    // 2000000005. Device and inode tell apart a replacement with equal size and time.
    return Identity{path, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    quint64(st.st_dev), quint64(st.st_ino)};
}

QString describe(const Result &result, qint64 limit)
{
    switch (result.status) {
    case Status::Ok:
        return {};
    case Status::NotFound:
        return QStringLiteral("no such file");
    case Status::Folder:
        return QStringLiteral("a folder, not a regular file");
    case Status::Special:
        return QStringLiteral("not a regular file (%1)").arg(QLatin1StringView(result.what ? result.what : "special"));
    case Status::LinkLoop:
        return QStringLiteral("its links lead round in a loop");
    case Status::NoPermission:
        return QStringLiteral("permission denied");
    case Status::TooLarge:
        return QStringLiteral("larger than %1").arg(describeSize(limit));
    case Status::ReadError:
        break;
    }
    // Without an errno, EIO stands in, as strerror(0) would describe a success.
    return QStringLiteral("input/output error (%1)")
        .arg(QString::fromLocal8Bit(std::strerror(result.sysError ? result.sysError : EIO)));
}

// Unlike describe(), names neither the limit nor the system's reason.
QString explain(const Result &result)
{
    switch (result.status) {
    case Status::Ok:
        return {};
    case Status::NotFound:
        return QStringLiteral("ファイルが見つかりません。");
    case Status::Folder:
        return QStringLiteral("ファイルではなくフォルダーです。");
    case Status::Special:
        return QStringLiteral("通常のファイルではありません（パイプ、デバイスなど）。");
    case Status::LinkLoop:
        return QStringLiteral("リンクが循環しています。");
    case Status::NoPermission:
        return QStringLiteral("読み取りが許可されていません。");
    case Status::TooLarge:
        return QStringLiteral("ファイルが大きすぎます。");
    case Status::ReadError:
        break;
    }
    return QStringLiteral("デバイス I/O エラーです。");
}

QString describeSize(qint64 bytes)
{
    // Units are used only when they divide evenly, so nothing is rounded: 1572864 gives "1536
    // KiB", 1500 gives "1500 bytes".
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes >= (1 << 10) && bytes % (1 << 10) == 0)
        return QStringLiteral("%1 KiB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace InputFile
