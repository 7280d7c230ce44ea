// SPDX-License-Identifier: MIT
#include "base/OutputFile.h"

#include "base/InputFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace OutputFile {

namespace {

WriteHook g_hook;

QByteArray nameOf(const QString &path)
{
    return QFile::encodeName(path);
}

// What a check of the written size gives instead of an errno: the file is shorter than the bytes.
constexpr int kShortFile = -1;

Error errorOf(int e, const QString &path)
{
    if (e == kShortFile)
        return Error{Cause::IoError, 0, path, {}};
    Cause c = Cause::IoError;
    switch (e) {
    case ENOSPC:
    case EDQUOT:
        c = Cause::DiskFull;
        break;
    case EACCES:
    case EPERM:
        c = Cause::NoPermission;
        break;
    case EROFS:
        c = Cause::ReadOnlyFileSystem;
        break;
    case ENOENT:
    case ENOTDIR:
        c = Cause::NoFolder;
        break;
    case EISDIR:
        c = Cause::NotAFile;
        break;
    case ENAMETOOLONG:
    case ELOOP:
        c = Cause::BadName;
        break;
    default:
        break;
    }
    return Error{c, e, path, {}};
}

struct Fd
{
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    // Closes now; the close's own error (a delayed write failing) comes back as errno.
    int reset()
    {
        int e = 0;
        if (fd >= 0 && ::close(fd) != 0)
            e = errno;
        fd = -1;
        return e;
    }
};

// 0, or the errno of the write that failed.
int writeAll(int fd, const char *data, qint64 size, bool hooked)
{
    while (size > 0) {
        const ssize_t n = hooked && g_hook ? g_hook(fd, data, size_t(size)) : ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno ? errno : EIO;
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

// Copies what remains of from into to; 0 or the errno.
int copyAll(int from, int to)
{
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (const int e = writeAll(to, chunk, n, false))
            return e;
    }
}

void syncFolder(const QString &folder)
{
    Fd dir{::open(nameOf(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0)
        ::fsync(dir.fd); // the renames last; a file system that cannot say so loses nothing more
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

// The writer's pid goes into the name, so that the next writer can tell a leftover of a killed one
// from the file of a write still running.
QString randomSuffix()
{
    return QString::number(::getpid()) + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36);
}

// A new file beside path that no one else has: ".name.ved4-PID-xxxx" + tag. -1 and errno on failure.
int createBeside(const QString &path, const char *tag, mode_t mode, QString *created)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = temporaryName(path, QLatin1StringView(tag));
        const int fd = ::open(nameOf(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            *created = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Removes what killed writers left in folder, ours by the name createBeside and temporaryName
// give (".<name>.ved4-<pid>-<random><tag>"; an older release wrote "ved4-p<pid>-<pid>-"), and only
// those whose writer is gone: a write of another process still running keeps its files. Only the
// leftovers of the file called name where one is given, and only those ending in one of tags.
void sweepLeftovers(const QString &folder, const QString &name, const QStringList &tags)
{
    static const QRegularExpression ours(
        QStringLiteral("^\\.(.+)\\.ved4-(?:p(\\d+)-\\d+-|(\\d+)-)?[0-9a-z]+(\\.[a-z]+)$"));
    DIR *dir = ::opendir(nameOf(folder).constData());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(dir)) {
        const QString entryName = QFile::decodeName(entry->d_name);
        const QRegularExpressionMatch match = ours.match(entryName);
        struct stat st;
        if (!match.hasMatch() || (!name.isEmpty() && match.captured(1) != name) || !tags.contains(match.captured(4)) ||
            ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            continue;
        const QString pidText = match.hasCaptured(2) ? match.captured(2) : match.captured(3);
        bool gone = false;
        if (pidText.isEmpty()) {
            // Named before writers put their pid in (a batch's files only): an hour is ample.
            gone = S_ISREG(st.st_mode) && st.st_mtime < now - 3600 &&
                   (match.captured(4) == u".tmp" || match.captured(4) == u".old");
        } else {
            bool ok = false;
            const qint64 pid = pidText.toLongLong(&ok);
            // A process that is still there (or a pid taken again) keeps its own.
            gone = ok && pid > 0 && pid <= INT_MAX && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        }
        if (!gone)
            continue;
        if (S_ISDIR(st.st_mode))
            QDir(folder + QLatin1Char('/') + entryName).removeRecursively();
        else
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A batch's temporaries: the new files and the old ones kept while they are replaced.
void sweep(const QString &folder)
{
    sweepLeftovers(folder, QString(), {QStringLiteral(".tmp"), QStringLiteral(".old")});
}

// Follows links from path to the file they lead to, which need not exist yet.
std::optional<QString> resolveLinks(const QString &path, Error *error)
{
    QString p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        const QByteArray name = nameOf(p);
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(name.constData(), buf, sizeof buf);
        if (n < 0) {
            *error = errorOf(errno, path);
            return std::nullopt;
        }
        const QString target = QFile::decodeName(QByteArray(buf, n));
        p = target.startsWith(QLatin1Char('/')) ? target : folderOf(p) + QLatin1Char('/') + target;
    }
    *error = errorOf(ELOOP, path);
    return std::nullopt;
}

// One file of a write, through its stages.
struct Plan
{
    QString path;   // as the caller named it
    QString target; // links followed
    QByteArray bytes;
    bool existed = false;
    struct stat old
    {
    };
    bool direct = false; // written in place; backup holds the old bytes
    QString temp;        // the new bytes beside the target
    QString backup;      // direct: the old bytes in the state folder
    QString kept;        // several files: the old file under a second name until all are in place
    int lock = -1;       // direct: held on the copy while the file is written in place
    int unsynced = -1;   // the temporary file, written but not yet flushed to the disk
};

// The temporary file of a plan removed, with the error that ends the plan.
Error dropTemporary(Plan &p, int e)
{
    if (p.unsynced >= 0)
        ::close(p.unsynced);
    p.unsynced = -1;
    ::unlink(nameOf(p.temp).constData());
    p.temp.clear();
    return errorOf(e, p.path);
}

// The temporary file on the disk (flushed: its file system was, with it), whole, and closed.
std::optional<Error> sealTemporary(Plan &p, bool flushed)
{
    if (p.unsynced < 0)
        return std::nullopt;
    struct stat st;
    if ((!flushed && ::fsync(p.unsynced) != 0) || ::fstat(p.unsynced, &st) != 0)
        return dropTemporary(p, errno);
    if (st.st_size != p.bytes.size())
        return dropTemporary(p, kShortFile);
    const int fd = std::exchange(p.unsynced, -1);
    if (::close(fd) != 0)
        return dropTemporary(p, errno);
    return std::nullopt;
}

// The new bytes, checked, in a temporary file beside the target; sealTemporary flushes it.
std::optional<Error> writeTemporary(Plan &p)
{
    const mode_t mode = p.existed ? (p.old.st_mode & 07777) : 0666;
    Fd fd{createBeside(p.target, ".tmp", mode, &p.temp)};
    if (fd.fd < 0) {
        const int e = errno;
        // A folder that forbids new files while the file itself may be rewritten.
        if ((e == EACCES || e == EPERM) && p.existed) {
            p.direct = true;
            return std::nullopt;
        }
        return errorOf(e, p.path);
    }
    p.unsynced = std::exchange(fd.fd, -1);
    if (p.existed) {
        // The new file takes the old one's place with its permissions and, where we may, owner.
        if (::fchmod(p.unsynced, mode) != 0)
            return dropTemporary(p, errno);
        if (p.old.st_uid != ::geteuid() || p.old.st_gid != ::getegid())
            (void)!::fchown(p.unsynced, p.old.st_uid, p.old.st_gid);
    }
    if (const int e = writeAll(p.unsynced, p.bytes.constData(), p.bytes.size(), true))
        return dropTemporary(p, e);
    return std::nullopt;
}

// Creates folder and the folders above it that are missing, private to the user; 0 or the errno.
int makeFolders(const QString &folder)
{
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        if (::mkdir(nameOf(path).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

QString backupPath(const QString &target)
{
    const QByteArray where =
        QCryptographicHash::hash(nameOf(QFileInfo(target).absoluteFilePath()), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    return stateFolder() + QFileInfo(target).fileName() + QLatin1Char('-') + QString::fromLatin1(where) +
           QStringLiteral(".old");
}

// Beside each copy, what the write in place was to leave: the SHA-1 of the new bytes. A copy found
// later belongs to a write that never ended; the file is then put back unless it holds them.
QString newBytesNote(const QString &copy)
{
    return copy + QStringLiteral(".new");
}

QByteArray sha1Of(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

void dropCopy(const QString &copy)
{
    ::unlink(nameOf(copy).constData());
    ::unlink(nameOf(newBytesNote(copy)).constData());
}

// A copy of the old file in the state folder, complete (and its note written) before it gets its
// name.
std::optional<Error> keepCopy(Plan &p)
{
    const QString folder = stateFolder();
    if (const int e = makeFolders(folder))
        return errorOf(e, folder);
    const QString copy = backupPath(p.target);
    Fd from{::open(nameOf(p.target).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (from.fd < 0)
        return errorOf(errno, p.path);
    sweep(folder);
    QString temp;
    Fd to{createBeside(copy, ".tmp", 0600, &temp)};
    if (to.fd < 0)
        return errorOf(errno, copy);
    // A reader that finds the copy while we still write in place must leave the file alone: the copy
    // is locked from before it has its name until the write ends.
    Fd lock{::dup(to.fd)};
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX) != 0)
        return errorOf(errno, copy);
    auto fail = [&](int e) {
        to.reset();
        ::unlink(nameOf(temp).constData());
        return errorOf(e, copy);
    };
    if (const int e = copyAll(from.fd, to.fd))
        return fail(e);
    struct stat st;
    if (::fsync(to.fd) != 0 || ::fstat(to.fd, &st) != 0)
        return fail(errno);
    if (st.st_size != p.old.st_size)
        return fail(kShortFile);
    if (const int e = to.reset())
        return fail(e);
    const QByteArray note = sha1Of(p.bytes);
    Fd noteFd{::open(nameOf(newBytesNote(copy)).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (noteFd.fd < 0)
        return fail(errno);
    if (const int e = writeAll(noteFd.fd, note.constData(), note.size(), false))
        return fail(e);
    if (::fsync(noteFd.fd) != 0)
        return fail(errno);
    if (const int e = noteFd.reset())
        return fail(e);
    if (::rename(nameOf(temp).constData(), nameOf(copy).constData()) != 0)
        return fail(errno);
    p.backup = copy;
    std::swap(p.lock, lock.fd);
    return std::nullopt;
}

// Writes into the file itself from its start, then cuts it to the new length: a file rewritten
// in place needs no room beyond the blocks it has while it is not longer than before.
int overwrite(const QString &target, int source, const char *data, qint64 size, bool hooked)
{
    Fd fd{::open(nameOf(target).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY)};
    if (fd.fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd.fd, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EISDIR;
    int e = source >= 0 ? copyAll(source, fd.fd) : writeAll(fd.fd, data, size, hooked);
    if (e)
        return e;
    const off_t end = ::lseek(fd.fd, 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(fd.fd, end) != 0 || ::fsync(fd.fd) != 0 || ::fstat(fd.fd, &st) != 0)
        return errno ? errno : EIO;
    if (source < 0 && st.st_size != size)
        return kShortFile;
    return fd.reset();
}

// The old bytes back into a file written in place; false when they could not be.
bool putBack(const Plan &p)
{
    Fd copy{::open(nameOf(p.backup).constData(), O_RDONLY | O_CLOEXEC)};
    return copy.fd >= 0 && overwrite(p.target, copy.fd, nullptr, 0, false) == 0;
}

std::optional<Error> writeDirect(Plan &p)
{
    const int e = overwrite(p.target, -1, p.bytes.constData(), p.bytes.size(), true);
    if (e == 0)
        return std::nullopt;
    Error error = errorOf(e, p.path);
    if (putBack(p))
        dropCopy(p.backup);
    else
        error.keptCopy = p.backup;
    p.backup.clear();
    return error;
}

// The journal of a batch: before its first file replaces an old one, what each file replaces and
// with what, beside every file of the batch where its next reader looks (the folder's journal, or
// beside a write in place's copy). It is locked while its writer lives; a journal found unlocked
// belongs to a batch that never ended, which is then finished or undone as a whole.
QString folderJournal(const QString &folder)
{
    return folder + QStringLiteral("/.ved4-batch");
}

QString copyJournal(const QString &copy)
{
    return copy + QStringLiteral(".batch");
}

QString absolute(const QString &path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(nameOf(path).constData(), &st) == 0;
}

QByteArray sha1OfFile(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex() : QByteArray();
}

struct Journal
{
    QStringList paths;
    QList<int> locks;
};

// An interrupted batch, put whole: finished where every new file is still there to put in place
// and none was written in place (those new bytes were never kept), undone otherwise.
void replay(const QByteArray &bytes)
{
    const QJsonObject journal = QJsonDocument::fromJson(bytes).object();
    const QJsonArray files = journal.value(QStringLiteral("files")).toArray();
    bool forward = !files.isEmpty();
    for (const QJsonValue &v : files) {
        const QJsonObject f = v.toObject();
        const QString temp = f.value(QStringLiteral("temp")).toString();
        if (!f.value(QStringLiteral("backup")).toString().isEmpty() ||
            (!(exists(temp) && !temp.isEmpty()) && sha1OfFile(f.value(QStringLiteral("target")).toString()) !=
                                                       f.value(QStringLiteral("sha1")).toString().toLatin1()))
            forward = false;
    }
    for (const QJsonValue &v : files) {
        const QJsonObject f = v.toObject();
        const QByteArray target = nameOf(f.value(QStringLiteral("target")).toString());
        const QString temp = f.value(QStringLiteral("temp")).toString();
        const QString kept = f.value(QStringLiteral("kept")).toString();
        const QString backup = f.value(QStringLiteral("backup")).toString();
        if (forward) {
            if (!temp.isEmpty() && exists(temp))
                ::rename(nameOf(temp).constData(), target.constData());
        } else if (!backup.isEmpty()) {
            Plan p;
            p.target = QFile::decodeName(target);
            p.backup = backup;
            if (exists(backup) && putBack(p))
                dropCopy(backup);
        } else if (!kept.isEmpty()) {
            if (exists(kept))
                ::rename(nameOf(kept).constData(), target.constData());
        } else if (temp.isEmpty() || !exists(temp)) {
            ::unlink(target.constData()); // there was no old file; the new one goes
        }
        for (const QString &left : {temp, kept})
            if (!left.isEmpty())
                ::unlink(nameOf(left).constData());
        syncFolder(folderOf(QFile::decodeName(target)));
    }
    for (const QJsonValue &v : journal.value(QStringLiteral("journals")).toArray()) {
        ::unlink(nameOf(v.toString()).constData());
        syncFolder(folderOf(v.toString()));
    }
}

// The journal at path locked for us, when it is there and its writer is gone (wait: until it is);
// -1 otherwise.
int lockStale(const QString &path, bool wait)
{
    const int fd = ::open(nameOf(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat held, named;
    if (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || held.st_nlink == 0 ||
        ::stat(nameOf(path).constData(), &named) != 0 || named.st_ino != held.st_ino) {
        ::close(fd); // still written, or ended while we waited
        return -1;
    }
    return fd;
}

void recoverJournal(const QString &path, bool wait = false)
{
    Fd fd{lockStale(path, wait)};
    if (fd.fd < 0)
        return;
    QByteArray bytes;
    char chunk[1 << 16];
    ssize_t n;
    while ((n = ::read(fd.fd, chunk, sizeof chunk)) > 0 && bytes.size() < (64 << 20))
        bytes.append(chunk, n);
    replay(bytes);
    ::unlink(nameOf(path).constData());
}

void recoverFolder(const QString &folder)
{
    recoverJournal(folderJournal(folder));
}

void removeJournal(Journal &journal)
{
    for (const QString &path : std::as_const(journal.paths)) {
        ::unlink(nameOf(path).constData());
        syncFolder(folderOf(path));
    }
    for (const int fd : std::as_const(journal.locks))
        ::close(fd);
    journal = {};
}

// Writes the batch's journal everywhere a reader of one of its files looks, each copy locked and
// complete before it has its name. A journal of another batch in the way is waited for while its
// writer lives, put right when it does not.
std::optional<Error> writeJournal(const QList<Plan> &plans, Journal &journal)
{
    QStringList paths;
    QJsonArray files;
    for (const Plan &p : plans) {
        const QString path = p.direct ? copyJournal(p.backup) : folderJournal(folderOf(absolute(p.target)));
        if (!paths.contains(path))
            paths << path;
        files.append(QJsonObject{{QStringLiteral("target"), absolute(p.target)},
                                 {QStringLiteral("temp"), absolute(p.temp)},
                                 {QStringLiteral("kept"), absolute(p.kept)},
                                 {QStringLiteral("backup"), p.backup},
                                 {QStringLiteral("sha1"), QString::fromLatin1(sha1Of(p.bytes))}});
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("files"), files},
                                                       {QStringLiteral("journals"), QJsonArray::fromStringList(paths)}})
                                 .toJson(QJsonDocument::Compact);
    for (const QString &path : std::as_const(paths)) {
        for (int attempt = 0;; ++attempt) {
            QString temp;
            Fd fd{createBeside(path, ".tmp", 0600, &temp)};
            int e = fd.fd < 0 ? errno : 0;
            if (!e && ::flock(fd.fd, LOCK_EX) != 0)
                e = errno;
            if (!e)
                e = writeAll(fd.fd, bytes.constData(), bytes.size(), false);
            if (!e && ::fsync(fd.fd) != 0)
                e = errno;
            if (!e && ::link(nameOf(temp).constData(), nameOf(path).constData()) != 0)
                e = errno;
            if (!temp.isEmpty())
                ::unlink(nameOf(temp).constData());
            if (!e) {
                syncFolder(folderOf(path));
                journal.paths << path;
                journal.locks << fd.fd;
                fd.fd = -1;
                break;
            }
            if (e != EEXIST || attempt == 100) {
                removeJournal(journal);
                return errorOf(e, path);
            }
            recoverJournal(path, true);
        }
    }
    return std::nullopt;
}

// What stands at the target, and whether it may be replaced.
std::optional<Error> checkTarget(Plan &p)
{
    Error error;
    const std::optional<QString> target = resolveLinks(p.path, &error);
    if (!target)
        return error;
    p.target = *target;
    const QByteArray name = nameOf(p.target);
    if (name.isEmpty())
        return Error{Cause::BadName, ENOENT, p.path, {}};
    // The kernel's files take what is written as orders (/proc/sysrq-trigger): never one of them.
    if (InputFile::onKernelFileSystem(p.target) || InputFile::onKernelFileSystem(folderOf(p.target)))
        return Error{Cause::NotAFile, 0, p.path, {}};
    if (::stat(name.constData(), &p.old) == 0) {
        if (!S_ISREG(p.old.st_mode))
            return Error{Cause::NotAFile, S_ISDIR(p.old.st_mode) ? EISDIR : 0, p.path, {}};
        p.existed = true;
        // A file marked read-only stays as it is, although its folder would let us replace it.
        if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
            const int e = errno;
            if (e == EROFS)
                return errorOf(e, p.path);
            return Error{Cause::ReadOnlyFile, e, p.path, {}};
        }
    } else if (errno != ENOENT) {
        return errorOf(errno, p.path);
    } else {
        struct stat folder;
        if (::stat(nameOf(folderOf(p.target)).constData(), &folder) != 0)
            return Error{Cause::NoFolder, errno, p.path, {}};
        if (!S_ISDIR(folder.st_mode))
            return Error{Cause::NoFolder, ENOTDIR, p.path, {}};
    }
    return std::nullopt;
}

// The target checked, its folder put right and swept (once for all the plans of a write: folders
// holds those done), and the new bytes ready beside it.
std::optional<Error> prepare(Plan &p, QSet<QString> &folders)
{
    if (auto e = checkTarget(p))
        return e;
    const QString folder = folderOf(p.target);
    if (!folders.contains(folder)) {
        recoverFolder(folder);
        sweep(folder);
        folders.insert(folder);
    }
    if (auto e = writeTemporary(p))
        return e;
    if (p.direct)
        return keepCopy(p);
    return std::nullopt;
}

// While the files of a batch replace their old ones, each old file keeps a second name.
std::optional<Error> keepOld(Plan &p)
{
    if (p.direct || !p.existed)
        return std::nullopt;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = temporaryName(p.target, QStringLiteral(".old"));
        if (::link(nameOf(p.target).constData(), nameOf(name).constData()) == 0) {
            p.kept = name;
            return std::nullopt;
        }
        if (errno != EEXIST)
            break;
    }
    // No hard links here: a copy does the same.
    Fd from{::open(nameOf(p.target).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (from.fd < 0)
        return errorOf(errno, p.path);
    QString name;
    Fd to{createBeside(p.target, ".old", p.old.st_mode & 07777, &name)};
    if (to.fd < 0)
        return errorOf(errno, p.path);
    int e = copyAll(from.fd, to.fd);
    if (!e && ::fsync(to.fd) != 0)
        e = errno;
    if (!e)
        e = to.reset();
    if (e) {
        ::unlink(nameOf(name).constData());
        return errorOf(e, p.path);
    }
    p.kept = name;
    return std::nullopt;
}

std::optional<Error> apply(Plan &p)
{
    if (p.direct)
        return writeDirect(p);
    if (::rename(nameOf(p.temp).constData(), nameOf(p.target).constData()) != 0)
        return errorOf(errno, p.path);
    p.temp.clear();
    return std::nullopt;
}

// Puts back the old file of a plan already applied; where its copy stays when that fails.
QString undo(Plan &p)
{
    QString stays;
    if (p.direct) {
        if (putBack(p))
            dropCopy(p.backup);
        else
            stays = p.backup;
        p.backup.clear();
    } else if (!p.kept.isEmpty()) {
        if (::rename(nameOf(p.kept).constData(), nameOf(p.target).constData()) != 0)
            stays = p.kept;
        p.kept.clear();
    } else {
        ::unlink(nameOf(p.target).constData()); // there was none
    }
    return stays;
}

// Removes the files. Many at once go on several threads: on a busy disk each removal can wait for
// the file system's journal, and removals side by side wait for it together.
void removeAll(const QList<QByteArray> &names)
{
    constexpr qsizetype kPerThread = 16;
    constexpr qsizetype kMaxThreads = 8;
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < names.size(); i = next++)
            ::unlink(names[i].constData());
    };
    std::vector<std::thread> threads;
    try {
        for (qsizetype t = 1; t < std::min(kMaxThreads, names.size() / kPerThread); ++t)
            threads.emplace_back(work);
    } catch (const std::system_error &) {
        // No more threads to be had: the ones there are, this one included, do the rest.
    }
    work();
    for (std::thread &t : threads)
        t.join();
}

void cleanUp(QList<Plan> &plans)
{
    QList<QByteArray> leftovers;
    for (Plan &p : plans) {
        if (p.unsynced >= 0)
            ::close(p.unsynced);
        p.unsynced = -1;
        for (QString *file : {&p.temp, &p.kept}) {
            if (!file->isEmpty())
                leftovers << nameOf(*file);
            file->clear();
        }
        if (!p.backup.isEmpty())
            dropCopy(p.backup);
        p.backup.clear();
        if (p.lock >= 0)
            ::close(p.lock);
        p.lock = -1;
    }
    removeAll(leftovers);
}

// Several temporary files to the disk at once: one flush of each file system they are on, through
// the first of them there, which stays open for it. That flush says whether any write on its file
// system failed since that file was opened (Linux 5.8 on), so the others are closed once written
// and none needs a flush of its own.
std::optional<Error> run(QList<Plan> &plans)
{
    QSet<QString> folders;
    const bool together = plans.size() > 1;
    QList<std::pair<dev_t, qsizetype>> flushers; // a file system, the plan whose file flushes it
    for (qsizetype i = 0; i < plans.size(); ++i) {
        Plan &p = plans[i];
        std::optional<Error> e = prepare(p, folders);
        struct stat st;
        if (!e && together && p.unsynced >= 0) {
            if (::fstat(p.unsynced, &st) != 0)
                e = dropTemporary(p, errno);
            else if (std::any_of(flushers.cbegin(), flushers.cend(),
                                 [&](const auto &f) { return f.first == st.st_dev; }))
                e = sealTemporary(p, true);
            else
                flushers.append({st.st_dev, i});
        }
        if (e) {
            cleanUp(plans);
            return e;
        }
    }
    // All written before any is flushed.
    for (const auto &[device, i] : std::as_const(flushers)) {
        Q_UNUSED(device);
        std::optional<Error> e;
        if (::syncfs(plans[i].unsynced) != 0)
            e = errorOf(errno, plans[i].path);
        if (!e)
            e = sealTemporary(plans[i], true);
        if (e) {
            cleanUp(plans);
            return e;
        }
    }
    if (!together && !plans.isEmpty()) {
        if (std::optional<Error> e = sealTemporary(plans[0], false)) {
            cleanUp(plans);
            return e;
        }
    }
    Journal journal;
    if (plans.size() > 1) {
        for (Plan &p : plans) {
            if (auto e = keepOld(p)) {
                cleanUp(plans);
                return e;
            }
        }
        if (auto e = writeJournal(plans, journal)) {
            cleanUp(plans);
            return e;
        }
    }
    for (qsizetype i = 0; i < plans.size(); ++i) {
        if (auto e = apply(plans[i])) {
            for (qsizetype j = i - 1; j >= 0; --j) {
                const QString stays = undo(plans[j]);
                if (e->keptCopy.isEmpty())
                    e->keptCopy = stays;
            }
            removeJournal(journal);
            cleanUp(plans);
            return e;
        }
    }
    for (const QString &folder : std::as_const(folders))
        syncFolder(folder);
    removeJournal(journal);
    for (const Plan &p : plans) {
        // A copy left by an earlier write in place that never ended is out of date now.
        dropCopy(backupPath(p.target));
    }
    cleanUp(plans);
    return std::nullopt;
}

} // namespace

std::optional<Error> write(const QString &path, QByteArrayView bytes)
{
    Batch batch;
    batch.add(path, bytes.toByteArray());
    return batch.commit();
}

void Batch::add(const QString &path, QByteArray bytes)
{
    m_files.append({path, std::move(bytes)});
}

std::optional<Error> Batch::commit()
{
    QList<Plan> plans;
    for (auto &[path, bytes] : m_files) {
        Plan p;
        p.path = path;
        p.bytes = bytes;
        plans.append(std::move(p));
    }
    return run(plans);
}

Stream::~Stream()
{
    discard();
}

std::optional<Error> Stream::open(const QString &path)
{
    discard();
    Plan p;
    p.path = path;
    if (auto e = checkTarget(p))
        return e;
    sweepTemporaries(p.target, QStringLiteral(".part"));
    const mode_t mode = p.existed ? (p.old.st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = temporaryName(p.target, QStringLiteral(".part"));
        m_fd = ::open(nameOf(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (m_fd < 0 && errno != EEXIST) {
            const int e = errno;
            m_temp.clear();
            return errorOf(e, path);
        }
    }
    if (m_fd < 0) {
        m_temp.clear();
        return errorOf(EEXIST, path);
    }
    m_path = path;
    m_target = p.target;
    m_position = m_size = 0;
    if (p.existed) {
        if (::fchmod(m_fd, mode) != 0) {
            const int e = errno;
            discard();
            return errorOf(e, path);
        }
        if (p.old.st_uid != ::geteuid() || p.old.st_gid != ::getegid())
            (void)!::fchown(m_fd, p.old.st_uid, p.old.st_gid);
    }
    return std::nullopt;
}

std::optional<Error> Stream::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        return errorOf(EBADF, m_path);
    if (const int e = writeAll(m_fd, bytes.data(), bytes.size(), true))
        return errorOf(e, m_path);
    m_position += bytes.size();
    m_size = std::max(m_size, m_position);
    return std::nullopt;
}

std::optional<Error> Stream::seek(qint64 offset)
{
    if (m_fd < 0)
        return errorOf(EBADF, m_path);
    if (::lseek(m_fd, off_t(offset), SEEK_SET) < 0)
        return errorOf(errno, m_path);
    m_position = offset;
    return std::nullopt;
}

std::optional<Error> Stream::commit()
{
    if (m_fd < 0)
        return errorOf(EBADF, m_path);
    auto fail = [this](int e) {
        const Error error = errorOf(e, m_path);
        discard();
        return error;
    };
    struct stat st;
    if (::fsync(m_fd) != 0 || ::fstat(m_fd, &st) != 0)
        return fail(errno);
    if (st.st_size != m_size)
        return fail(kShortFile);
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(nameOf(m_temp).constData(), nameOf(m_target).constData()) != 0)
        return fail(errno);
    m_temp.clear();
    syncFolder(folderOf(m_target));
    dropCopy(backupPath(m_target));
    return std::nullopt;
}

void Stream::discard()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_temp.isEmpty())
        ::unlink(nameOf(m_temp).constData());
    m_temp.clear();
}

QString temporaryName(const QString &path, const QString &tag)
{
    return folderOf(path) + QStringLiteral("/.") + QFileInfo(path).fileName() + QStringLiteral(".ved4-") +
           randomSuffix() + tag;
}

void sweepTemporaries(const QString &path, const QString &tag)
{
    sweepLeftovers(folderOf(path), QFileInfo(path).fileName(), {tag});
}

QString describe(const Error &error)
{
    QString why;
    switch (error.cause) {
    case Cause::DiskFull:
        why = QStringLiteral("disk full");
        break;
    case Cause::NoPermission:
        why = QStringLiteral("permission denied");
        break;
    case Cause::ReadOnlyFile:
        why = QStringLiteral("the file is read-only");
        break;
    case Cause::ReadOnlyFileSystem:
        why = QStringLiteral("read-only file system");
        break;
    case Cause::NoFolder:
        why = QStringLiteral("no such folder");
        break;
    case Cause::NotAFile:
        why = QStringLiteral("not a regular file");
        break;
    case Cause::BadName:
        why = QStringLiteral("not a valid file name");
        break;
    case Cause::IoError:
        why = error.sysError ? QStringLiteral("input/output error") : QStringLiteral("fewer bytes written than given");
        break;
    }
    if (error.sysError)
        why += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error.sysError)));
    if (!error.keptCopy.isEmpty())
        why += QStringLiteral("; the old file could not be put back, its copy is %1").arg(error.keptCopy);
    return why;
}

void recoverInterrupted(const QString &path)
{
    Error ignored;
    const std::optional<QString> target = resolveLinks(path, &ignored);
    if (!target)
        return;
    recoverFolder(folderOf(*target));
    Plan p;
    p.target = *target;
    p.backup = backupPath(p.target);
    if (!exists(p.backup))
        return; // the common case: no write was cut short
    recoverJournal(copyJournal(p.backup));
    // Its writer may still be at it: then the copy is locked and the file is left to it.
    Fd lock{::open(nameOf(p.backup).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0)
        return;
    QFile note(newBytesNote(p.backup));
    const QByteArray wanted = note.open(QIODevice::ReadOnly) ? note.read(64) : QByteArray();
    const bool finished = !wanted.isEmpty() && sha1OfFile(p.target) == wanted;
    if (finished || putBack(p))
        dropCopy(p.backup);
}

QString explain(const Error &error)
{
    QString why;
    switch (error.cause) {
    case Cause::DiskFull:
        why = QStringLiteral("ディスクの空き容量が不足しています。");
        break;
    case Cause::NoPermission:
        why = QStringLiteral("書き込みが許可されていません。");
        break;
    case Cause::ReadOnlyFile:
        why = QStringLiteral("読み取り専用のファイルです。");
        break;
    case Cause::ReadOnlyFileSystem:
        why = QStringLiteral("書き込み禁止のディスクです（読み取り専用でマウントされています）。");
        break;
    case Cause::NoFolder:
        why = QStringLiteral("パスが見つかりません。");
        break;
    case Cause::NotAFile:
        why = QStringLiteral("ファイルではないもの（フォルダー、パイプ、デバイスなど）があります。");
        break;
    case Cause::BadName:
        why = QStringLiteral("ファイル名が正しくありません。");
        break;
    case Cause::IoError:
        why = QStringLiteral("デバイス I/O エラーです。");
        break;
    }
    if (!error.keptCopy.isEmpty())
        why += QStringLiteral("元のファイルを戻せませんでした。元の内容は %1 にあります。").arg(error.keptCopy);
    return why;
}

QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/ved4/");
}

WriteHook setWriteHook(WriteHook hook)
{
    std::swap(g_hook, hook);
    return hook;
}

} // namespace OutputFile
