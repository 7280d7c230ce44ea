// SPDX-License-Identifier: MIT
// The one writer: the old file survives every failure byte for byte, nothing temporary is left,
// and the cause comes back as it is.
#include <gtest/gtest.h>

#include "base/InputFile.h"
#include "base/OutputFile.h"
#include "base/ViewSettings.h"
#include "common/FileFaults.h"
#include "common/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using OutputFile::Cause;
using TestSupport::readAll;
using TestSupport::writeAll;

// Hidden and system entries are asked for on purpose: the temporaries and the journal start with a
// dot, and Qt counts pipes and links that lead nowhere as system files. QDir sorts by name unless
// told otherwise, so the tests can compare the result with a list written in that order. A folder
// that does not exist gives an empty list, the same as one with nothing in it.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
}

// 23 bytes against the 3000 of kNew. The difference matters to the tests that write in place: once
// more than 23 bytes have gone through, nothing of the old content is left in the file itself, and
// it can only come back from the copy.
const QByteArray kOld = "the old file, as it was";
const QByteArray kNew = QByteArray(3000, 'n');

// Each case gets a state folder of its own, which every write in place must leave empty.
class Writer : public ::testing::Test
{
protected:
    // QTemporaryDir makes its folders for their owner alone, so both are opened to everybody:
    // several tests go on as an ordinary user who must still create files here. Pointing
    // XDG_STATE_HOME at m_state keeps the copies of these tests apart from the real state folder
    // and lets stateLeft() see them.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid() && m_state.isValid());
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
        ::chmod(QFile::encodeName(m_state.path()).constData(), 0777);
        m_oldState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
    }
    void TearDown() override
    {
        qputenv("XDG_STATE_HOME", m_oldState);
        ::chmod(QFile::encodeName(path("closed")).constData(), 0777); // so the folder can go
    }
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // A child writes bytes to f as an ordinary user and dies after dieAfter of them.
    void killedWritingInPlace(const QString &f, const QByteArray &bytes, qint64 dieAfter)
    {
        // A process of its own is needed because the write has to stop with no clean-up at all.
        // _exit runs no destructors, so the half-written file and its copy stay on disk just as a
        // kill would leave them.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Root passes over permission bits. Without this switch a run as root could create a
            // new file in the closed folder, and the write would not have to go in place.
            const TestSupport::AsOrdinaryUser user;
            qint64 passed = 0;
            OutputFile::setWriteHook([&](int fd, const char *data, size_t size) -> ssize_t {
                // Cuts the request down to what is still allowed. With dieAfter 2 and a request of
                // 3000 bytes, 2 bytes reach the file, passed becomes 2 and the process ends inside
                // the hook, before OutputFile learns how the write went.
                const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(qint64(size), dieAfter - passed)));
                passed += n;
                if (passed >= dieAfter)
                    ::_exit(9);
                return n;
            });
            OutputFile::write(f, bytes);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Status 9 comes from the hook alone. A status of 0 would mean that OutputFile::write
        // returned before dieAfter bytes had passed, so the file would not be in the state the
        // test is about.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "the write was cut short";
    }
    // A folder that lets f be rewritten but forbids new files, f holding bytes.
    void closedFolderWith(const QString &f, const QByteArray &bytes)
    {
        // mkpath also succeeds when the folder is already there, which lets the loops call this
        // helper once per case. The folder was closed by the previous case, so its owner gets the
        // write permission back before the file is written and loses it again at the end.
        ASSERT_TRUE(QDir().mkpath(path("closed")));
        ASSERT_TRUE(QFile::setPermissions(path("closed"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther));
        ASSERT_TRUE(writeAll(f, bytes));
        // The ordinary user is not the owner when the tests run as root, so others need read and
        // write permission on the file, while the folder gives them no right to add or rename
        // entries.
        ASSERT_TRUE(
            QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
        ASSERT_TRUE(QFile::setPermissions(path("closed"),
                                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    }
    // Empty both when the folder was never made and when it was emptied, so a test that expects
    // leftovers has to check for them before it checks that they are gone.
    QStringList stateLeft() const { return entries(m_state.filePath(QStringLiteral("ved4"))); }

    QTemporaryDir m_dir, m_state;
    QByteArray m_oldState;
};

TEST_F(Writer, ReplacesTheFileKeepingItsPermissionsAndLinks)
{
    ASSERT_TRUE(writeAll(path("f"), kOld));
    ASSERT_TRUE(QFile::setPermissions(path("f"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    ASSERT_TRUE(QFile::link(path("f"), path("link")));

    // The write goes through the link: its target gets the new bytes. Renaming a temporary file
    // over the link's own name would turn the link into a plain file and leave f old.
    EXPECT_FALSE(OutputFile::write(path("link"), kNew).has_value());
    EXPECT_EQ(readAll(path("f")), kNew);
    EXPECT_TRUE(QFileInfo(path("link")).isSymLink()) << "the link stays a link";
    // Qt reports the rights of the current user as well as those of the owner, so the three bits
    // set above come back as five. The new file must carry them although it is another file than
    // the one they were set on.
    EXPECT_EQ(QFile::permissions(path("f")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadOther);
    EXPECT_FALSE(OutputFile::write(path("new"), "x").has_value());
    EXPECT_EQ(readAll(path("new")), QByteArray("x"));
    EXPECT_EQ(entries(m_dir.path()), (QStringList{"f", "link", "new"}));
}

TEST_F(Writer, AWriteThatFailsPartOfTheWayKeepsTheOldFile)
{
    // The limits stand for nothing written, a first byte written, and all but the last of the 3000
    // bytes of kNew.
    for (const qint64 limit : {0, 1, 2999}) {
        SCOPED_TRACE(limit);
        ASSERT_TRUE(writeAll(path("f"), kOld));
        const TestSupport::FailingWrites failing(limit, ENOSPC);
        const std::optional<OutputFile::Error> e = OutputFile::write(path("f"), kNew);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->cause, Cause::DiskFull);
        // The error names the file the caller asked for, not the temporary file in which the write
        // really failed.
        EXPECT_EQ(e->path, path("f"));
        // Shows that the failure came at the intended byte. Were the writer to stop earlier for
        // another reason, the checks on the old file would pass without testing a partial write.
        EXPECT_EQ(failing.passed(), limit);
        EXPECT_EQ(readAll(path("f")), kOld);
        EXPECT_EQ(entries(m_dir.path()), QStringList{"f"});
    }
}

TEST_F(Writer, WhatStandsInTheWayIsNeverReplaced)
{
    const TestSupport::SpecialFiles special;
    ASSERT_TRUE(special.ok());
    for (const char *kind : {"a pipe", "a folder"}) {
        SCOPED_TRACE(kind);
        const QString at = path(kind);
        ASSERT_TRUE(special.makeAt(QString::fromLatin1(kind), at));
        const std::optional<OutputFile::Error> e = OutputFile::write(at, kNew);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->cause, Cause::NotAFile);
    }
    EXPECT_TRUE(QFileInfo(path("a pipe")).isFile() == false && QFileInfo(path("a folder")).isDir());
    // QFileInfo can say that this is no regular file, but not that it is still a pipe, so the mode
    // is read directly.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path("a pipe")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still the pipe";

    // A kernel file takes what is written as an order: this one would rename this thread.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/thread-self/comm"), path("comm")));
    EXPECT_EQ(OutputFile::write(path("comm"), "renamed")->cause, Cause::NotAFile);
    // The kernel ends the name with a newline when it is read, hence the one in the expected text.
    // Without it the comparison could not notice a renamed thread.
    EXPECT_NE(readAll(QStringLiteral("/proc/thread-self/comm")), QByteArray("renamed\n"));

    ASSERT_TRUE(special.makeAt(QStringLiteral("a loop of links"), path("loop")));
    // Links that lead round in a circle have no file at their end, so the fault lies in the name.
    // That is told apart from a path whose folder is missing, which is the next check.
    EXPECT_EQ(OutputFile::write(path("loop"), kNew)->cause, Cause::BadName);
    EXPECT_EQ(OutputFile::write(path("no/such/folder/f"), kNew)->cause, Cause::NoFolder);
    // Also proves that the refused write did not make the missing folders on its way. The loop is
    // listed because entries() asks for system files.
    EXPECT_EQ(entries(m_dir.path()), (QStringList{"a folder", "a pipe", "comm", "loop"}));
}

TEST_F(Writer, AFullDiskKeepsTheOldFile)
{
    TestSupport::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no full-disk test: " << disk.why().toStdString();
    ASSERT_TRUE(disk.put(QStringLiteral("f"), kOld));
    // The old file has to be on the disk before this, since afterwards there is no room for it.
    ASSERT_TRUE(disk.fill());
    // One name exists and the other does not. Both must fail alike, and the failed write of the
    // second must not leave an empty file under its name, which the list at the end checks.
    for (const char *name : {"f", "new"}) {
        SCOPED_TRACE(name);
        const std::optional<OutputFile::Error> e = OutputFile::write(disk.path(QString::fromLatin1(name)), kNew);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->cause, Cause::DiskFull);
        EXPECT_EQ(e->sysError, ENOSPC);
    }
    EXPECT_EQ(readAll(disk.path(QStringLiteral("f"))), kOld);
    EXPECT_EQ(entries(disk.path()), (QStringList{".filler", "f"}));
}

TEST_F(Writer, ReadOnlyDiskFileAndFolderSayWhichTheyAre)
{
    TestSupport::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no read-only disk test: " << disk.why().toStdString();
    ASSERT_TRUE(disk.put(QStringLiteral("f"), kOld));
    ASSERT_TRUE(disk.readOnly());
    EXPECT_EQ(OutputFile::write(disk.path(QStringLiteral("f")), kNew)->cause, Cause::ReadOnlyFileSystem);
    EXPECT_EQ(OutputFile::write(disk.path(QStringLiteral("new")), kNew)->cause, Cause::ReadOnlyFileSystem);
    EXPECT_EQ(readAll(disk.path(QStringLiteral("f"))), kOld);

    // A file marked read-only stays so, though its folder would let it be replaced.
    ASSERT_TRUE(writeAll(path("ro"), kOld));
    // The folder above is open to everybody, so a rename over this file would succeed. The refusal
    // must therefore come from looking at the permissions of the file itself.
    ASSERT_TRUE(QFile::setPermissions(path("ro"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QDir().mkdir(path("closed")));
    ASSERT_TRUE(
        QFile::setPermissions(path("closed"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    {
        // The block ends the switch of user before the file is read back. Inside it, the first
        // write meets a file that forbids writing and the second a folder that forbids new files,
        // and the two causes must differ.
        const TestSupport::AsOrdinaryUser user;
        EXPECT_EQ(OutputFile::write(path("ro"), kNew)->cause, Cause::ReadOnlyFile);
        EXPECT_EQ(OutputFile::write(path("closed/new"), kNew)->cause, Cause::NoPermission);
    }
    EXPECT_EQ(readAll(path("ro")), kOld);
}

TEST_F(Writer, AFolderWithoutRoomForANewFileIsWrittenInPlaceWithTheOldKeptAside)
{
    ASSERT_TRUE(QDir().mkdir(path("closed")));
    const QString f = path("closed/f");
    // 46 bytes, so that the 5 of the first write below leave 41 to be cut off. A write in place
    // does not shorten a file by itself.
    ASSERT_TRUE(writeAll(f, kOld + kOld));
    ASSERT_TRUE(QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    ASSERT_TRUE(
        QFile::setPermissions(path("closed"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // Stays in force to the end of the test body and is gone before TearDown runs, which opens the
    // folder again with the rights of its owner.
    const TestSupport::AsOrdinaryUser user;

    // Shorter than before: the rest of the old bytes go.
    EXPECT_FALSE(OutputFile::write(f, "short").has_value());
    EXPECT_EQ(readAll(f), QByteArray("short"));
    EXPECT_TRUE(stateLeft().isEmpty()) << stateLeft().join(u' ').toStdString();

    // A failure half-way puts the old bytes back and takes the copy away.
    for (const qint64 limit : {0, 100}) {
        SCOPED_TRACE(limit);
        ASSERT_TRUE(writeAll(f, kOld));
        // A limit of 0 fails before f is changed by new bytes. A limit of 100 is past the 23 old
        // bytes, so all of them have been overwritten and the copy is the one source they can come
        // back from.
        const TestSupport::FailingWrites failing(limit, EIO);
        const std::optional<OutputFile::Error> e = OutputFile::write(f, kNew);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->cause, Cause::IoError);
        // keptCopy tells the user where the old bytes can still be found. Here they are back in f
        // and the copy is deleted, so a path would lead to nothing.
        EXPECT_TRUE(e->keptCopy.isEmpty());
        EXPECT_EQ(readAll(f), kOld);
        EXPECT_TRUE(stateLeft().isEmpty());
    }
    EXPECT_EQ(entries(path("closed")), QStringList{"f"});

    // Nowhere to keep the copy: nothing is written.
    qputenv("XDG_STATE_HOME", QFile::encodeName(f));
    // The state folder is now named as something beneath f, which is a file, so no folder can be
    // made there. Losing the copy must stop the write before the first byte: with no copy, a later
    // failure could not be undone.
    const std::optional<OutputFile::Error> e = OutputFile::write(f, kNew);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(readAll(f), kOld);
}

// The program killed while it writes a file in place: the next read finds the copy and puts the old
// file back, unless the write had got as far as leaving all the new bytes.
TEST_F(Writer, AWriteInPlaceCutShortIsPutRightBeforeTheNextRead)
{
    const QString f = path("closed/f");
    // After 2 bytes the file holds \"nn\" followed by the last 21 old bytes, which is neither
    // version. After all 3000 the new content is complete though the writer never finished, and
    // going back to the old file would throw away a good save.
    const struct
    {
        const char *name;
        QByteArray written;
        qint64 dieAfter; // bytes the write gets through before the process ends
        QByteArray expected;
    } cases[] = {
        {"killed two bytes in", kNew, 2, kOld},
        {"killed with every new byte written", kNew, kNew.size(), kNew},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        closedFolderWith(f, kOld);
        killedWritingInPlace(f, c.written, c.dieAfter);
        // Without a copy at this point the recovery would have nothing to do, and the second case
        // would pass untested.
        EXPECT_FALSE(stateLeft().isEmpty()) << "the copy is there";

        OutputFile::recoverInterrupted(f);
        EXPECT_EQ(readAll(f), c.expected);
        EXPECT_TRUE(stateLeft().isEmpty()) << stateLeft().join(u' ').toStdString();
        // The first call has used up and removed the copy, so this one must find nothing to act on
        // and leave the file alone.
        OutputFile::recoverInterrupted(f);
        EXPECT_EQ(readAll(f), c.expected) << "once only";
    }
}

// Every reader reads through InputFile, which puts such a file right first: none of them sees the
// new bytes over the old file's tail.
TEST_F(Writer, EveryReaderPutsRightAWriteInPlaceCutShort)
{
    // None of these values is a default. ViewSettings::load falls back to the defaults when it
    // cannot read a file, so a reader that missed the recovery could not pass by giving default
    // settings.
    ViewSettings old;
    old.scale = 3;
    old.englishNames = true;
    old.backdrop = ViewSettings::Backdrop::Blue;
    const QByteArray oldJson = old.toJson();
    const QByteArray newJson = ViewSettings{}.toJson().left(8); // shorter than the old
    const struct
    {
        const char *name;
        std::function<QByteArray(const QString &)> read;
    } readers[] = {
        {"InputFile::read", [](const QString &f) { return InputFile::read(f, 1 << 20).bytes; }},
        {"InputFile::open",
         [](const QString &f) {
             const int fd = InputFile::open(f);
             // A QFile opened on a descriptor does not close it by default, so the lambda closes
             // it itself after the bytes have been read.
             QFile file;
             const QByteArray bytes = fd >= 0 && file.open(fd, QIODevice::ReadOnly) ? file.readAll() : QByteArray();
             ::close(fd);
             return bytes;
         }},
        {"ViewSettings::load", [](const QString &f) { return ViewSettings::load(f).toJson(); }},
    };
    const QString f = path("closed/ved4-view.json");
    for (const auto &r : readers) {
        SCOPED_TRACE(r.name);
        // Repeated for each reader, because the one before has already put the file right and
        // removed the copy.
        closedFolderWith(f, oldJson);
        killedWritingInPlace(f, newJson, 4);
        ASSERT_EQ(readAll(f).left(4), newJson.left(4)) << "the file is half new";
        EXPECT_EQ(r.read(f), oldJson);
        EXPECT_EQ(readAll(f), oldJson);
        EXPECT_TRUE(stateLeft().isEmpty()) << stateLeft().join(u' ').toStdString();
    }
}

// A reader that comes while another process still writes leaves the files to it: neither the copy
// of a write in place nor the journal of a batch is acted on while its writer holds them.
TEST_F(Writer, AWriteStillRunningIsLeftToItsWriter)
{
    ASSERT_TRUE(writeAll(path("a"), "old a"));
    ASSERT_TRUE(
        QFile::setPermissions(path("a"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    const QString b = path("closed/b");
    closedFolderWith(b, kOld);
    // held carries the word from the child that it is half-way, go carries the word from the
    // parent to continue. Both pipes are made before the fork so that the two processes share
    // them.
    int held[2], go[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TestSupport::AsOrdinaryUser user;
        qint64 passed = 0;
        // a's new bytes into its temporary file, then b's two, in place, once a has replaced its old
        // file: there the writer waits.
        OutputFile::setWriteHook([&](int fd, const char *data, size_t size) -> ssize_t {
            const ssize_t n = ::write(fd, data, size);
            passed += n;
            // \"new a\" is 5 bytes and b gets 2, so the total is 7 right after b's bytes are in
            // the file and before the writer can cut off its old tail. The sum counts new content
            // alone, which means that neither the journal nor the copy may pass through the hook.
            if (passed == 5 + 2) {
                char c = 0;
                (void)!::write(held[1], "h", 1);
                (void)!::read(go[0], &c, 1);
            }
            return n;
        });
        OutputFile::Batch batch;
        batch.add(path("a"), "new a");
        batch.add(b, kNew.left(2));
        ::_exit(batch.commit() ? 1 : 0);
    }
    char c = 0;
    // Blocks until the child is inside the hook. The checks that follow depend on it: read any
    // earlier, the files could still be as they were.
    ASSERT_EQ(::read(held[0], &c, 1), 1) << "the writer is half-way";
    EXPECT_EQ(InputFile::read(path("a"), 1 << 20).bytes, QByteArray("new a"));
    // The expected text is \"nn\" and the old content from its third byte on. A reader that took
    // the writer for dead would have put the old bytes back, and the running write would then
    // finish on a file changed beneath it.
    EXPECT_EQ(InputFile::read(b, 1 << 20).bytes, kNew.left(2) + kOld.mid(2)) << "not put back under its writer";
    EXPECT_TRUE(QFileInfo::exists(path(".ved4-batch"))) << "the journal stays with its writer";
    EXPECT_FALSE(stateLeft().isEmpty()) << "and the copy";
    // Lets the child's read return. The writer then cuts b to its 2 bytes and removes the journal
    // and the copy, which the checks after waitpid look for.
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // commit() returns an error or nothing, and the child turns nothing into 0. A status of 0
    // therefore says that the readers did not disturb the batch.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readAll(path("a")), QByteArray("new a"));
    EXPECT_EQ(readAll(b), kNew.left(2));
    EXPECT_FALSE(QFileInfo::exists(path(".ved4-batch")));
    EXPECT_TRUE(stateLeft().isEmpty());
    for (int fd : {held[0], held[1], go[0], go[1]})
        ::close(fd);
}

TEST_F(Writer, ABatchReplacesAllItsFilesOrNone)
{
    ASSERT_TRUE(writeAll(path("a"), "old a"));
    ASSERT_TRUE(writeAll(path("b"), "old b"));
    const auto batch = [&] {
        OutputFile::Batch b;
        b.add(path("a"), "new a");
        b.add(path("b"), "new b");
        b.add(path("c"), "new c");
        return b;
    };
    {
        // The last file fails: the first two are not replaced, the third not created.
        const TestSupport::FailingWrites failing(12, ENOSPC);
        // The limit of 12 is 5 bytes for a, 5 for b and 2 of the 5 for c. The error must name c,
        // and a and b must be untouched, so no file may be replaced until the new content of all
        // three has been written.
        const std::optional<OutputFile::Error> e = batch().commit();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->path, path("c"));
        EXPECT_EQ(readAll(path("a")), QByteArray("old a"));
        EXPECT_EQ(readAll(path("b")), QByteArray("old b"));
        EXPECT_EQ(entries(m_dir.path()), (QStringList{"a", "b"}));
    }
    EXPECT_FALSE(batch().commit().has_value());
    EXPECT_EQ(readAll(path("a")), QByteArray("new a"));
    EXPECT_EQ(readAll(path("c")), QByteArray("new c"));
    EXPECT_EQ(entries(m_dir.path()), (QStringList{"a", "b", "c"}));
}

// A batch of many files is flushed a group at a time: a failure in a later group still leaves every
// file as it was, and the whole batch otherwise replaces them all.
TEST_F(Writer, ALargeBatchReplacesAllItsFilesOrNone)
{
    constexpr int kFiles = 150;
    // Three digits with leading zeros make the names sort in the order of their numbers, f000 to
    // f149, as entries() returns them. They also give each file the same 8 bytes of content, \"new
    // \" and four characters, which the failure point below is worked out from.
    const auto name = [](int k) { return QStringLiteral("f%1").arg(k, 3, 10, QLatin1Char('0')); };
    const auto at = [&](int k) { return m_dir.filePath(name(k)); };
    QStringList names;
    for (int k = 0; k < kFiles; ++k) {
        names << name(k);
        ASSERT_TRUE(writeAll(at(k), "old"));
    }
    const auto batch = [&] {
        OutputFile::Batch b;
        for (int k = 0; k < kFiles; ++k)
            b.add(at(k), "new " + name(k).toLatin1());
        return b;
    };
    for (const int failsAt : {3, 70, 140}) {
        SCOPED_TRACE(failsAt);
        // For file 3 the limit is 3 * 8 + 2 = 26: files 0 to 2 are whole, and the failure comes
        // two bytes into f003. For 140 it is 1122.
        const TestSupport::FailingWrites failing(qint64(failsAt) * 8 + 2, ENOSPC); // two bytes into that file
        const std::optional<OutputFile::Error> e = batch().commit();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->path, at(failsAt));
        EXPECT_EQ(entries(m_dir.path()), names);
        for (int k = 0; k < kFiles; ++k)
            ASSERT_EQ(readAll(at(k)), QByteArray("old")) << k;
    }
    EXPECT_FALSE(batch().commit().has_value());
    EXPECT_EQ(entries(m_dir.path()), names);
    for (int k = 0; k < kFiles; ++k)
        ASSERT_EQ(readAll(at(k)), "new " + name(k).toLatin1()) << k;
}

TEST_F(Writer, ABatchThatFailsWhileReplacingPutsBackWhatItReplaced)
{
    // The second file can only be written in place, after the first has replaced its old one.
    ASSERT_TRUE(writeAll(path("a"), "old a"));
    ASSERT_TRUE(
        QFile::setPermissions(path("a"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    ASSERT_TRUE(QDir().mkdir(path("closed")));
    const QString b = path("closed/b");
    ASSERT_TRUE(writeAll(b, "old b"));
    ASSERT_TRUE(QFile::setPermissions(b, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    ASSERT_TRUE(
        QFile::setPermissions(path("closed"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const TestSupport::AsOrdinaryUser user;
    OutputFile::Batch batch;
    batch.add(path("a"), "new a");
    batch.add(b, "new b");
    // Since b can only be written in place, its bytes come after a has been replaced. The failure
    // therefore hits a batch that is already half done, and a has to be taken back as well.
    const TestSupport::FailingWrites failing(5 + 2, EIO); // all of a, two bytes of b
    const std::optional<OutputFile::Error> e = batch.commit();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->path, b);
    EXPECT_EQ(readAll(path("a")), QByteArray("old a"));
    EXPECT_EQ(readAll(b), QByteArray("old b"));
    // No journal and no temporary file may remain, or a later reader would try to undo a batch
    // that has already been undone.
    EXPECT_EQ(entries(m_dir.path()), (QStringList{"a", "closed"}));
    EXPECT_TRUE(stateLeft().isEmpty());
}

TEST_F(Writer, AStreamTakesTheNameOnlyWhenWholeWithWhatItWroteAgain)
{
    ASSERT_TRUE(writeAll(path("f"), kOld));
    ASSERT_TRUE(QFile::setPermissions(path("f"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    OutputFile::Stream stream;
    ASSERT_FALSE(stream.open(path("f")).has_value());
    ASSERT_FALSE(stream.write("head").has_value());
    ASSERT_FALSE(stream.write(kNew).has_value());
    EXPECT_EQ(readAll(path("f")), kOld) << "the old file stays until the stream is whole";
    // The temporary file sits in the folder of its target, where a rename can put it in place in
    // one step. Its name starts with a dot, so it comes before f in the list.
    EXPECT_EQ(entries(m_dir.path()), (QStringList{QFileInfo(stream.temporaryPath()).fileName(), "f"}));
    // Goes back to overwrite bytes already written. \"HEAD\" is as long as \"head\", so the 3000
    // bytes behind it stay and the file is still 3004 bytes long, although the last write ended at
    // 4.
    ASSERT_FALSE(stream.seek(0).has_value());
    ASSERT_FALSE(stream.write("HEAD").has_value());
    ASSERT_FALSE(stream.commit().has_value());
    EXPECT_EQ(readAll(path("f")), "HEAD" + kNew);
    EXPECT_EQ(QFile::permissions(path("f")),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadOther);
    EXPECT_EQ(entries(m_dir.path()), QStringList{"f"});
}

TEST_F(Writer, AStreamThatFailsOrIsDroppedLeavesTheOldFileAndNothingElse)
{
    const struct
    {
        const char *name;
        qint64 failAfter; // -1: every write passes, and the stream goes uncommitted
    } cases[] = {{"full at once", 0}, {"full part of the way", 1000}, {"dropped", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(path("f"), kOld));
        // Optional, so that the dropped case runs with no failing writes at all and its stream
        // ends merely because it goes out of scope.
        std::optional<TestSupport::FailingWrites> failing;
        if (c.failAfter >= 0)
            failing.emplace(c.failAfter, ENOSPC);
        {
            // The block makes the stream's destructor run before the folder is looked at, since it
            // is what removes the temporary file.
            OutputFile::Stream stream;
            ASSERT_FALSE(stream.open(path("f")).has_value());
            std::optional<OutputFile::Error> e;
            // Stops at the first error. Both limits are below the 3000 bytes of one write, so it
            // comes in the first round; the dropped stream goes through all three.
            for (int k = 0; k < 3 && !e; ++k)
                e = stream.write(kNew);
            EXPECT_EQ(e.has_value(), c.failAfter >= 0);
            if (e) {
                EXPECT_EQ(e->cause, Cause::DiskFull);
                EXPECT_EQ(e->path, path("f"));
            }
        }
        EXPECT_EQ(readAll(path("f")), kOld);
        EXPECT_EQ(entries(m_dir.path()), QStringList{"f"});
    }
}

// What a process killed while it wrote leaves: the next stream to the same file removes it, and
// leaves alone what is another live process's or not ours.
TEST_F(Writer, AStreamSweepsTheTemporariesOfKilledProcesses)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputFile::Stream stream;
        if (stream.open(path("video.webm")) || stream.write(kNew))
            ::_exit(1);
        ::mkdir(QFile::encodeName(OutputFile::temporaryName(path("video.webm"), QStringLiteral(".part"))).constData(),
                0700);
        ::_exit(0); // as if killed: no destructor runs
    }
    // The child must be waited for before the sweep is tried: until then its pid still belongs to
    // a process, and its files would count as those of a live writer.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QStringList killed = entries(m_dir.path());
    // The two are the stream's own file and the folder made under the next temporary name. The
    // sweep has to remove both.
    ASSERT_EQ(killed.size(), 2) << killed.join(u' ').toStdString();
    // Carries the pid of this process, which is alive, so it must survive the stream opened below.
    const QString live = OutputFile::temporaryName(path("video.webm"), QStringLiteral(".part"));
    ASSERT_TRUE(writeAll(live, "this process's own"));
    ASSERT_TRUE(writeAll(path(".video.webm.ved4-pxyz-1.part"), "not a pid"));
    // The pid is the dead child's, but the target is another file. A stream clears up after its
    // own target and leaves this to a stream for that one.
    const QString otherFile = QStringLiteral(".other.webm.ved4-p%1-1.part").arg(child);
    ASSERT_TRUE(writeAll(m_dir.filePath(otherFile), "another file's"));
    // As an older release named them.
    const QString older = QStringLiteral(".video.webm.ved4-p%1-%1-3k9x.part").arg(child);
    ASSERT_TRUE(writeAll(m_dir.filePath(older), "an older release's"));

    OutputFile::Stream stream;
    ASSERT_FALSE(stream.open(path("video.webm")).has_value());
    const QStringList left = entries(m_dir.path());
    for (const QString &name : killed)
        EXPECT_FALSE(left.contains(name)) << name.toStdString();
    EXPECT_TRUE(left.contains(QFileInfo(live).fileName()));
    EXPECT_TRUE(left.contains(".video.webm.ved4-pxyz-1.part"));
    EXPECT_TRUE(left.contains(otherFile));
    EXPECT_FALSE(left.contains(older));
}

// What killed writers left is swept by the next write to that folder: only files named as ours,
// and only those whose writer is gone.
TEST_F(Writer, TheNextWriteSweepsTheLeftoversOfWritersThatAreGone)
{
    // Started just to obtain a pid that no longer belongs to a process once waitpid has returned.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const QString gone = QString::number(child); // that pid is free now
    const struct
    {
        QString name;
        bool swept;
        // Tells for names without a pid, whose writer cannot be looked up. Two hours old counts as
        // left behind, while one minute old may belong to a write still running.
        qint64 age = 0; // seconds before now
    } cases[] = {
        {".a.ved4-" + gone + "-3k9x.tmp", true},
        {".b.ved4-" + gone + "-zz01.old", true},
        {".a.ved4-1-3k9x.tmp", false}, // pid 1 runs
        {".a.ved4-" + QString::number(::getpid()) + "-3k9x.tmp", false},
        {".a.ved4-3k9x.tmp", true, 7200}, // named before the pid went in, long ago
        {".a.ved4-3k9x.old", false, 60},
        {".a.someone-" + gone + "-3k9x.tmp", false},
        {"a.ved4-" + gone + "-3k9x.tmp", false},
        {".a.ved4-" + gone + "-3k9x.tmp.keep", false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(writeAll(m_dir.filePath(c.name), "left"));
        QFile f(m_dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Sets the age through the modification time, which needs the file open for writing.
        // Entries with age 0 get the present time, so those that are swept go because of their pid
        // and not their age.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-c.age), QFileDevice::FileModificationTime));
    }
    // The write is to a, yet the leftover of b must go too: a write clears the whole folder,
    // unlike a stream, which looks at its own target.
    ASSERT_FALSE(OutputFile::write(path("a"), kNew).has_value());
    const QStringList left = entries(m_dir.path());
    for (const auto &c : cases)
        EXPECT_EQ(left.contains(c.name), !c.swept) << c.name.toStdString();
    EXPECT_TRUE(left.contains("a"));
}

TEST(OutputFileWords, EachCauseHasItsWords)
{
    const OutputFile::Error full{Cause::DiskFull, ENOSPC, QStringLiteral("/x"), {}};
    EXPECT_EQ(OutputFile::describe(full), QStringLiteral("disk full (No space left on device)"));
    EXPECT_EQ(OutputFile::explain(full), QStringLiteral("ディスクの空き容量が不足しています。"));
    // The fourth value is the path of a copy that could not be put back. Both texts must show it,
    // as it is the user's way to the old content.
    const OutputFile::Error lost{Cause::IoError, EIO, QStringLiteral("/x"), QStringLiteral("/state/x.old")};
    EXPECT_TRUE(OutputFile::describe(lost).contains(QStringLiteral("/state/x.old")));
    EXPECT_TRUE(OutputFile::explain(lost).contains(QStringLiteral("/state/x.old")));
}

} // namespace
