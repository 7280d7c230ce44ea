// SPDX-License-Identifier: MIT
// One copy per settings file: two holders of the lock, the lock's place, the writes a second copy
// leaves out, and the real program started twice on one file and once after a killed copy.
#include <gtest/gtest.h>

#include "app/IniFileWindows.h"
#include "app/SettingsCopy.h"
#include "base/SettingsLock.h"
#include "common/TestSupport.h"
#include "settings/mdlIniIoEx.h"
#include "supportlib/MsgBox.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace mdlIniIoEx;

// Checks that one settings file has one writer at a time, on three levels. SettingsLock objects in
// this process compete for a lock file, with a live holder, an old lock and a dead owner.
// WriteIniFile and SettingsCopy::settle are then tried with the file marked as held elsewhere and
// with scripted answers to the box. Last, the real program is started as separate processes that
// meet over one file. The mark set by setHeldElsewhere belongs to the whole process, so TearDown
// clears it, or writes to that path would still be left out.
class SettingsLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("ved4.in4"));
    }
    void TearDown() override { setHeldElsewhere(QString()); }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(SettingsLockTest, SecondHolderFindsTheFileHeldUntilTheFirstLetsGo)
{
    // Held by pointer so that the test can end the first holder while the second lives on.
    auto first = std::make_unique<SettingsLock>(m_path);
    SettingsLock second(m_path);
    ASSERT_EQ(first->acquire(), SettingsLock::State::Held);
    EXPECT_EQ(first->lockPath(), m_dir.filePath(QStringLiteral(".ved4.in4.lock")));
    EXPECT_EQ(second.acquire(), SettingsLock::State::HeldByOther);
    ASSERT_TRUE(second.holder().has_value());
    // Both holders live in this process, so the pid found is our own.
    EXPECT_EQ(second.holder()->pid, qint64(::getpid()));
    const QString text = second.heldText();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::number(::getpid()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("書き込みません"))) << text.toStdString();

    first.reset();
    EXPECT_FALSE(QFileInfo::exists(second.lockPath())) << "the lock goes with its holder";
    // The same object may try again after a refusal; it need not be made anew.
    EXPECT_EQ(second.acquire(), SettingsLock::State::Held);
}

TEST_F(SettingsLockTest, ACopyThatHasRunForHoursStillHoldsTheFile)
{
    SettingsLock first(m_path);
    ASSERT_EQ(first.acquire(), SettingsLock::State::Held);
    QFile lock(first.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    // Set back five hours, far beyond the 30 seconds after which QLockFile by default takes a lock
    // for stale. Age alone must not cost a running copy its file.
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-5 * 3600), QFileDevice::FileModificationTime));
    lock.close();
    SettingsLock second(m_path);
    EXPECT_EQ(second.acquire(), SettingsLock::State::HeldByOther) << "an old lock of a live copy is not stale";
}

TEST_F(SettingsLockTest, ALockLeftByADeadProcessIsTakenOver)
{
    // A lock file as a killed copy leaves it: its pid is gone (a child that has ended and been reaped).
    const pid_t deadPid = ::fork();
    ASSERT_GE(deadPid, 0);
    // The child leaves by _exit, which runs no destructors: a normal way out would let its copy of
    // the fixture delete the temporary folder the parent still uses.
    if (deadPid == 0)
        ::_exit(0);
    // Until it is reaped, an ended child keeps its pid and would still look alive.
    ASSERT_EQ(::waitpid(deadPid, nullptr, 0), deadPid);
    SettingsLock probe(m_path);
    // The path is known before acquire(), so the leftover lock can be put in its place first. It
    // must carry this machine's name, because a pid says nothing about processes on another host.
    const QString lockPath = probe.lockPath();
    // QLockFile's own layout: pid, program, host.
    ASSERT_TRUE(TestSupport::writeAll(lockPath, QByteArray::number(qint64(deadPid)) + "\nved4\n" +
                                                    QSysInfo::machineHostName().toUtf8() + "\n"));
    EXPECT_EQ(probe.acquire(), SettingsLock::State::Held);
}

// A case gives lockPathFor all it needs: the writable flag is passed in, not looked up, so the
// folders named here need not exist.
struct PathCase
{
    const char *name;
    bool writable;
    const char *runtime;
    const char *expected; // with %1 for the 16 hex digits of the path's hash, empty for none
};

TEST(SettingsLockPath, BesideTheFileOrInTheRuntimeFolder)
{
    const PathCase cases[] = {
        {"writable folder", true, "/run/user/1000", "/home/u/ved4/.ved4.in4.lock"},
        {"read-only folder", false, "/run/user/1000", "/run/user/1000/ved4-ved4.in4-%1.lock"},
        {"read-only folder, runtime folder with a slash", false, "/run/user/1000/",
         "/run/user/1000/ved4-ved4.in4-%1.lock"},
        {"read-only folder, no runtime folder", false, "", ""},
    };
    for (const PathCase &c : cases) {
        // The trailing slash case expects the same path as the one without, so no double slash may
        // appear.
        const QString got = SettingsLock::lockPathFor(QStringLiteral("/home/u/ved4/ved4.in4"), c.writable,
                                                      QString::fromUtf8(c.runtime));
        QString expected = QString::fromUtf8(c.expected);
        // The hash is not worked out again here. The 16 characters after the last dash of the
        // result are put into the expected path, so folder, prefix, name and ending are compared
        // exactly, and the length check catches a hash that is too short.
        if (expected.contains(QStringLiteral("%1"))) {
            const qsizetype at = got.lastIndexOf(QLatin1Char('-')) + 1;
            expected = expected.arg(got.mid(at, 16));
            EXPECT_EQ(got.mid(at, 16).size(), 16) << c.name;
        }
        EXPECT_EQ(got, expected) << c.name;
    }
    // Two settings files in read-only folders never share a lock.
    EXPECT_NE(SettingsLock::lockPathFor(QStringLiteral("/a/ved4.in4"), false, QStringLiteral("/run")),
              SettingsLock::lockPathFor(QStringLiteral("/b/ved4.in4"), false, QStringLiteral("/run")));
}

TEST_F(SettingsLockTest, WritesToAFileHeldElsewhereAreLeftOutAndSaidOnce)
{
    ASSERT_TRUE(TestSupport::writeAll(m_path, "the other copy's"));
    const QString other = m_dir.filePath(QStringLiteral("other.in4"));
    // No lock is taken in this test; the mark alone decides whether WriteIniFile writes.
    setHeldElsewhere(m_path);
    TestSupport::MessageBoxRecorder boxes;
    WriteIniFile(m_path); // the options dialog's OK
    WriteIniFile(m_path); // the confirmed close
    ASSERT_EQ(boxes.requests().size(), 1) << "said once";
    EXPECT_EQ(boxes.requests().first().text, heldElsewhereText(m_path));
    EXPECT_TRUE(boxes.requests().first().text.contains(QFileInfo(m_path).absoluteFilePath()));
    EXPECT_EQ(TestSupport::readAll(m_path), QByteArray("the other copy's"));
    // Leaving out a write is a choice, not a failure, so no error is stored.
    EXPECT_FALSE(HasError());

    WriteIniFile(other);
    EXPECT_EQ(TestSupport::readAll(other).size(), kEmptyRecordSize) << "another file is written as ever";

    setHeldElsewhere(QString());
    WriteIniFile(m_path);
    // The size shows that a settings record has replaced the other copy's text once the mark is
    // gone.
    EXPECT_EQ(TestSupport::readAll(m_path).size(), kEmptyRecordSize);
}

// The second copy's choice: the answers to its box, one after another (the first copy let go at
// the first box when said), and what the copy then does.
TEST_F(SettingsLockTest, TheSecondCopyChoosesToWaitToRunWithoutWritingOrToEnd)
{
    using B = QMessageBox;
    // Closing the box without a button counts as ignore. Only a retry that finds the file free
    // gives this copy the lock and the right to write.
    const struct
    {
        const char *name;
        QList<B::StandardButton> answers;
        bool firstLetsGo; // at the first box
        bool goesOn;
        SettingsLock::State state;
        bool writes; // the file is written by this copy
    } cases[] = {
        {"abort", {B::Abort}, false, false, SettingsLock::State::HeldByOther, false},
        {"ignore", {B::Ignore}, false, true, SettingsLock::State::HeldByOther, false},
        {"box closed", {B::NoButton}, false, true, SettingsLock::State::HeldByOther, false},
        {"retry once the first has ended", {B::Retry}, true, true, SettingsLock::State::Held, true},
        {"retry while still held, then ignore",
         {B::Retry, B::Ignore},
         false,
         true,
         SettingsLock::State::HeldByOther,
         false},
        {"retry while still held, then abort",
         {B::Retry, B::Abort},
         false,
         false,
         SettingsLock::State::HeldByOther,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A mark left by the case before would hold back the write in the retry case.
        setHeldElsewhere(QString());
        ASSERT_TRUE(TestSupport::writeAll(m_path, "the first copy's"));
        auto first = std::make_unique<SettingsLock>(m_path);
        ASSERT_EQ(first->acquire(), SettingsLock::State::Held);
        SettingsLock second(m_path);
        QList<MsgBox::Request> boxes;
        // Stands in for the user. The box is stored before the answer is looked up, so the first
        // box has size 1 and takes answer 0. Past the end of the list the answer is NoButton,
        // which ends the asking, and the count below then shows the surplus box.
        const MsgBox::Hook previous = MsgBox::setHook([&](const MsgBox::Request &r) {
            boxes << r;
            // The first copy lets go before the answer goes back, so the retry that follows finds
            // the file free.
            if (c.firstLetsGo)
                first.reset();
            return c.answers.value(boxes.size() - 1, B::NoButton);
        });
        const bool goesOn = SettingsCopy::settle(second);
        // Put back before the checks, because the hook refers to variables of this turn.
        MsgBox::setHook(previous);
        EXPECT_EQ(goesOn, c.goesOn);
        EXPECT_EQ(second.state(), c.state);
        // One box for each answer: a retry while the file is held brings the box up again, so
        // retry and then ignore makes two.
        ASSERT_EQ(boxes.size(), std::max<qsizetype>(1, c.answers.size()));
        for (const MsgBox::Request &box : boxes) {
            EXPECT_EQ(box.buttons, B::Retry | B::Ignore | B::Abort);
            EXPECT_EQ(box.icon, B::Warning);
            for (const QString &said : {QStringLiteral("再試行"), QStringLiteral("無視"), QStringLiteral("中止"),
                                        QStringLiteral("書き込みません"), QString::number(::getpid())})
                EXPECT_TRUE(box.text.contains(said)) << said.toStdString();
        }
        if (c.goesOn) {
            // Catches the box that a left-out write may show.
            const TestSupport::MessageBoxRecorder quiet;
            WriteIniFile(m_path);
            // WriteIniFile is given only the path, so an unchanged file means that settle() marked
            // it as held elsewhere.
            EXPECT_EQ(TestSupport::readAll(m_path) != QByteArray("the first copy's"), c.writes);
        }
    }
}

// --- The real program ---------------------------------------------------------------------------

bool waitFor(const std::function<bool()> &done)
{
    // A guard against a hang, not a measure of speed.
    QDeadlineTimer deadline(120000);
    // The condition is tried before the clock, so one that already holds returns at once. It is
    // called again about every 20 ms for up to two minutes, so it must bear being repeated.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Runs up to three copies of the program from one temporary folder. The folder is declared before
// the processes, so it is deleted after them.
class RealCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("ved4"));
        // The program looks for its settings beside itself, so a copy in the temporary folder
        // keeps the test away from the settings in the build folder.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VED4_BIN_DIR "/ved4"), m_program));
        ASSERT_TRUE(QFile::setPermissions(m_program, QFile::permissions(m_program) | QFileDevice::ExeOwner));
        m_settings = m_dir.filePath(QStringLiteral("ved4.in4"));
        m_lock = m_dir.filePath(QStringLiteral(".ved4.in4.lock"));
    }
    // Also runs after a failed ASSERT, so no copy outlives the test. Waiting for the end matters,
    // as the folder is deleted next.
    void TearDown() override
    {
        for (QProcess *p : {&m_a, &m_b, &m_c}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    void start(QProcess &p)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the program run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.start(m_program, {});
        // A failed ASSERT leaves only this function, and the calling test goes on to its own
        // checks.
        ASSERT_TRUE(p.waitForStarted());
    }
    // The pid is the first line of the lock file. With no lock file the text is empty and the
    // result is 0, so this can be asked before the program has made its lock.
    qint64 lockOwner() const { return TestSupport::readAll(m_lock).split('\n').value(0).toLongLong(); }
    // Meant to be called again and again: the message may come in pieces, so they are gathered in
    // err, which the caller keeps between calls.
    static bool saysHeld(QProcess &p, QByteArray &err)
    {
        p.waitForReadyRead(20);
        err += p.readAllStandardError();
        return err.contains("が使っています");
    }

    QTemporaryDir m_dir;
    QString m_program, m_settings, m_lock;
    QProcess m_a, m_b, m_c;
};

TEST_F(RealCopies, TheSecondCopySaysWhoHoldsTheFileAndAKilledCopyDoesNotBlock)
{
    start(m_a);
    // The second copy may start only after this, or it could win the file itself.
    ASSERT_TRUE(waitFor([&] { return lockOwner() == m_a.processId(); })) << "the first copy holds the file";
    // Noted once the first copy has the lock, as the settings file may or may not exist by then.
    // The state after the second copy must match either way.
    const bool existed = QFileInfo::exists(m_settings);
    const QByteArray before = TestSupport::readAll(m_settings);

    start(m_b);
    QByteArray err;
    // Also stops when the second copy ends, so that an early exit fails at once and not after two
    // minutes.
    ASSERT_TRUE(waitFor([&] { return saysHeld(m_b, err) || m_b.state() == QProcess::NotRunning; }));
    const QString said = QString::fromUtf8(err);
    EXPECT_TRUE(said.contains(QStringLiteral("が使っています"))) << err.toStdString();
    EXPECT_TRUE(said.contains(m_settings)) << err.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("プロセス %1").arg(m_a.processId()))) << err.toStdString();
    EXPECT_EQ(m_b.state(), QProcess::Running) << "it runs on, showing its box";
    EXPECT_EQ(lockOwner(), m_a.processId()) << "the second copy took nothing over";
    m_b.kill();
    m_b.waitForFinished();
    EXPECT_EQ(QFileInfo::exists(m_settings), existed);
    EXPECT_EQ(TestSupport::readAll(m_settings), before) << "the second copy wrote nothing";

    // The first copy killed: its lock stays behind, and the next copy takes it over without a word.
    m_a.kill();
    m_a.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(m_lock));
    start(m_c);
    // The lock now names the third copy, so it found the old owner's pid dead and replaced the
    // file.
    EXPECT_TRUE(waitFor([&] { return lockOwner() == m_c.processId(); })) << "the next copy holds the file";
    // Gives a message up to 200 ms to arrive before its absence is checked.
    m_c.waitForReadyRead(200);
    EXPECT_FALSE(m_c.readAllStandardError().contains("が使っています"));
}

} // namespace
