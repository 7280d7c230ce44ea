// SPDX-License-Identifier: MIT
// The one reader of outside files: what it refuses, and that it counts what it reads.
#include <gtest/gtest.h>

#include "base/InputFile.h"
#include "common/FileFaults.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using InputFile::Status;

// Runs the reader against plain files in temporary folders and against the special files that the
// test support makes. What read returns is checked by status, bytes and the truncated flag, what
// open returns by using the descriptor, which the caller has to close, and what identify returns
// by comparing it before and after the file is written again. The table of expected results is
// keyed by the names the support code gives its special files, so both must keep the same wording.
TEST(InputFile, SpecialFilesAreRefusedBeforeAByteIsRead)
{
    const TestSupport::SpecialFiles special;
    ASSERT_TRUE(special.ok());
    const QHash<QString, std::pair<Status, bool>> expected{
        // status, and whether it is a regular file after all (which a read still refuses)
        {QStringLiteral("a pipe"), {Status::Special, false}},
        {QStringLiteral("a link to /dev/zero"), {Status::Special, false}},
        {QStringLiteral("a folder"), {Status::Folder, false}},
        {QStringLiteral("a link to nowhere"), {Status::NotFound, false}},
        {QStringLiteral("a loop of links"), {Status::LinkLoop, false}},
        {QStringLiteral("an unreadable file"), {Status::NoPermission, true}},
        {QStringLiteral("a 2 GiB sparse file"), {Status::TooLarge, true}},
        {QStringLiteral("a file of /proc"), {Status::Special, false}},
    };
    for (const TestSupport::SpecialFile &f : special.all()) {
        SCOPED_TRACE(f.name.toStdString());
        // Root may read a file whatever its permission bits say, so the unreadable file gives
        // NoPermission only to an ordinary user.
        const TestSupport::AsOrdinaryUser user;
        // A name without a row gives a default pair, the zero status and false, so a new special
        // file needs a row above.
        const auto [status, regular] = expected.value(f.name);
        const InputFile::Result r = InputFile::read(f.path, 1 << 20);
        EXPECT_EQ(r.status, status);
        EXPECT_TRUE(r.bytes.isEmpty());
        EXPECT_FALSE(InputFile::describe(r, 1 << 20).isEmpty());
        EXPECT_FALSE(InputFile::explain(r).isEmpty());
        // The unreadable file and the sparse one have an identity although read refuses both:
        // identify needs neither the bytes nor a limit.
        EXPECT_EQ(InputFile::identify(f.path).has_value(), regular);
        const int fd = InputFile::open(f.path);
        EXPECT_EQ(fd >= 0, status == Status::TooLarge) << "only the sparse file opens";
        if (fd >= 0)
            ::close(fd);
    }
}

TEST(InputFile, TheLimitCountsWhatIsRead)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(TestSupport::writeAll(small, "0123456789"));
    const QString sparse = dir.filePath(QStringLiteral("sparse"));
    QFile f(sparse);
    // Resizing sets the length without writing data; bytes never written read back as zeros.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 30));
    f.close();

    // The small file has ten bytes: limit 10 gives them all, limit 9 refuses and gives none. With
    // Ignore, limit 4 gives 0123 and sets truncated, while limit 10 leaves it false, so reaching
    // the limit is not the same as going beyond it.
    const struct
    {
        const char *name;
        QString path;
        qint64 limit;
        InputFile::Beyond beyond;
        Status status;
        QByteArray bytes;
        bool truncated;
    } cases[] = {
        {"exactly the limit", small, 10, InputFile::Beyond::Refuse, Status::Ok, "0123456789", false},
        {"one byte beyond", small, 9, InputFile::Beyond::Refuse, Status::TooLarge, {}, false},
        {"beyond, kept up to the limit", small, 4, InputFile::Beyond::Ignore, Status::Ok, "0123", true},
        {"within, nothing cut", small, 10, InputFile::Beyond::Ignore, Status::Ok, "0123456789", false},
        {"a sparse file, read only to the limit", sparse, 3, InputFile::Beyond::Ignore, Status::Ok, QByteArray(3, '\0'),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const InputFile::Result r = InputFile::read(c.path, c.limit, c.beyond);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(r.truncated, c.truncated);
    }
}

TEST(InputFile, ADescriptorReadsOnAndBlocks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(TestSupport::writeAll(path, "abc"));
    const int fd = InputFile::open(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "a regular file is read as files are";
    char b[4] = {};
    // The count of 3 also shows that the descriptor comes back standing at the start of the file.
    EXPECT_EQ(::read(fd, b, sizeof b), 3);
    ::close(fd);
}

TEST(InputFile, IdentityChangesWithTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(TestSupport::writeAll(path, "abc"));
    // An hour ago: the clock of file times moves in steps of milliseconds.
    const struct timespec past[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), past, 0), 0);
    const std::optional<InputFile::Identity> first = InputFile::identify(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size, 3);
    EXPECT_EQ(InputFile::identify(path), first);

    ASSERT_TRUE(TestSupport::writeAll(path, "abd")); // same size, written again
    const std::optional<InputFile::Identity> rewritten = InputFile::identify(path);
    ASSERT_TRUE(rewritten.has_value());
    // The size is 3 both times, so the modification time has to tell the two apart.
    EXPECT_NE(rewritten->modifiedNs, first->modifiedNs);
    EXPECT_NE(rewritten, first);

    ASSERT_TRUE(QFile::link(path, dir.filePath(QStringLiteral("link"))));
    // Size and time are those of the same file, reached through the link, so the path asked for
    // must count in the comparison.
    EXPECT_NE(InputFile::identify(dir.filePath(QStringLiteral("link"))), rewritten) << "another path";
}

TEST(InputFile, ToolsGetThePathAndTheReason)
{
    QTemporaryDir dir;
    QString error;
    // This form of read returns an optional and puts the path and the reason into one string.
    EXPECT_FALSE(InputFile::read(dir.path(), 10, &error).has_value());
    EXPECT_EQ(error, dir.path() + QStringLiteral(": a folder, not a regular file"));
    EXPECT_EQ(InputFile::describeSize(512ll << 20), QStringLiteral("512 MiB"));
    // 16 << 10 is 16384 bytes, a whole number of KiB; 300 is less than one KiB and stays in bytes.
    EXPECT_EQ(InputFile::describeSize(16 << 10), QStringLiteral("16 KiB"));
    EXPECT_EQ(InputFile::describeSize(300), QStringLiteral("300 bytes"));
}

} // namespace
