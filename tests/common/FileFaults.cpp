// SPDX-License-Identifier: MIT
#include "FileFaults.h"

#include "base/OutputFile.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Produces real file failures through a write hook, tmpfs mounts, changed file-system ids and a
// folder of special files. For the first three, the constructor sets the fault up and the
// destructor takes it away, so the object's scope bounds it. Mounting and changing ids happen only
// as root; otherwise SmallDisk keeps a reason and AsOrdinaryUser does nothing. The hook is
// cleared, not restored, at the end, so two FailingWrites must not overlap.
QByteArray nameOf(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

FailingWrites::FailingWrites(qint64 limit, int error) : m_limit(limit), m_error(error)
{
    OutputFile::setWriteHook([this](int fd, const char *data, size_t size) -> ssize_t {
        const qint64 room = m_limit - m_passed;
        if (room <= 0) {
            errno = m_error;
            return -1;
        }
        // The write that crosses the limit is cut short instead of refused. With a limit of 100
        // and writes of 64 bytes, the first passes whole, the second passes 36, and the next call
        // finds no room and returns -1 with the chosen errno.
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(room, qint64(size))));
        if (n > 0)
            m_passed += n;
        return n;
    });
}

FailingWrites::~FailingWrites()
{
    OutputFile::setWriteHook({});
}

SmallDisk::SmallDisk(qint64 bytes)
{
    if (::geteuid() != 0) {
        m_why = QStringLiteral("mounting a small tmpfs needs root (the suite runs as root in CI)");
        return;
    }
    // Mode 0777 lets a user other than root create files in the mount too.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tmpfs", nameOf(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_why = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the mount out of the tree even while a file on it is open. It has to happen
    // in this body, because m_dir removes its folder afterwards, when the members are destroyed.
    if (m_mounted)
        ::umount2(nameOf(m_dir.path()).constData(), MNT_DETACH);
}

QString SmallDisk::path(const QString &name) const
{
    return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
}

bool SmallDisk::put(const QString &name, const QByteArray &bytes) const
{
    QFile f(path(name));
    // The flush pushes out QFile's buffer, so a full disk shows up in the result here.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

bool SmallDisk::fill() const
{
    const int fd = ::open(nameOf(path(QStringLiteral(".filler"))).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    static const char chunk[4096] = {};
    bool full = false;
    for (;;) {
        const ssize_t n = ::write(fd, chunk, sizeof chunk);
        if (n > 0)
            continue;
        // Only ENOSPC counts as full; any other end of the loop makes fill() return false. A short
        // write is progress, and the loop tries again.
        full = n < 0 && errno == ENOSPC;
        break;
    }
    // What a page does not hold, byte by byte.
    while (full && ::write(fd, chunk, 1) == 1) {
    }
    ::close(fd);
    return full;
}

bool SmallDisk::readOnly() const
{
    // A remount goes by the mount point and ignores source and type, hence the null pointers.
    return ::mount(nullptr, nameOf(m_dir.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

AsOrdinaryUser::AsOrdinaryUser()
{
    if (::geteuid() != 0)
        return;
    // The file-system ids of this thread alone; root's overriding capabilities go with them.
    ::setfsgid(65534);
    ::setfsuid(65534);
    m_switched = true;
}

// Goes back to id 0, which fits because the constructor switches only under effective user 0. It
// must run on the thread that constructed the object, as the ids belong to that thread.
AsOrdinaryUser::~AsOrdinaryUser()
{
    if (!m_switched)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
}

SpecialFiles::SpecialFiles()
{
    if (!m_dir.isValid())
        return;
    // Everyone may pass through, so that an ordinary user meets the file itself.
    ::chmod(nameOf(m_dir.path()).constData(), 0755);
    m_ok = true;
    for (const char *kind : {"a pipe", "a link to /dev/zero", "a folder", "a link to nowhere", "a loop of links",
                             "an unreadable file", "a 2 GiB sparse file", "a file of /proc"}) {
        const QString name = QString::fromLatin1(kind);
        // Numbered names, special-0 to special-7, because some kinds contain slashes.
        const QString path = m_dir.filePath(QStringLiteral("special-%1").arg(m_files.size()));
        // makeAt() stands first so that it still runs after an earlier failure; with the operands
        // swapped, the remaining kinds would be listed but not made.
        m_ok = makeAt(name, path) && m_ok;
        m_files.append({name, path});
    }
}

bool SpecialFiles::makeAt(const QString &kind, const QString &path) const
{
    const QByteArray at = nameOf(path);
    if (kind == u"a pipe")
        return ::mkfifo(at.constData(), 0666) == 0;
    if (kind == u"a link to /dev/zero")
        return ::symlink("/dev/zero", at.constData()) == 0;
    if (kind == u"a folder")
        return QDir().mkdir(path);
    if (kind == u"a link to nowhere")
        return ::symlink(nameOf(m_dir.filePath(QStringLiteral("nowhere"))).constData(), at.constData()) == 0;
    if (kind == u"a loop of links")
        return ::symlink(at.constData(), at.constData()) == 0;
    if (kind == u"an unreadable file") {
        QFile f(path);
        // The permissions are dropped last, through the file already open for writing.
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray(600, '\x01')) == 600 &&
               f.setPermissions(QFileDevice::Permissions());
    }
    if (kind == u"a 2 GiB sparse file") {
        QFile f(path);
        // Resizing sets the length to 2147483648 bytes, one more than a signed 32-bit integer
        // holds, without writing data.
        return f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 30);
    }
    if (kind == u"a file of /proc")
        return ::symlink("/proc/self/status", at.constData()) == 0;
    return false;
}

} // namespace TestSupport
