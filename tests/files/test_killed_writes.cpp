// SPDX-License-Identifier: MIT
// Writers killed at each of their renames and flushes (strace injects the kill): whichever reader
// comes next sees the whole old set of files or the whole new one, and the next writer of that
// folder leaves nothing hidden behind.
#include <gtest/gtest.h>

#include "common/TestSupport.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::readAll;
using TestSupport::writeAll;

const QString kFeed = QStringLiteral(VED4_SOURCE_ROOT "/data/gtfs/donanbus");

QStringList importArgs(const QString &out, bool child)
{
    QStringList args{"from-gtfs", kFeed, "--route", "100310", "--route-no", "310", "-o", out};
    if (child)
        args << "--child-columns";
    return args;
}

QMap<QString, QByteArray> visible(const QString &folder)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        out.insert(name, readAll(QDir(folder).filePath(name)));
    return out;
}

QStringList hidden(const QString &folder)
{
    return QDir(folder).entryList(QStringList{QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// The program run under strace, killed at the nth call of syscall; its exit code (137 when killed).
// asNobody: root runs it as the user nobody, for whom a closed folder is closed.
int killedAt(const QString &syscall, int nth, const QString &tool, const QStringList &args, bool asNobody = false)
{
    QProcess p;
    // LeakSanitizer cannot run under ptrace: a sanitizer build's child would end with its error instead.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(env);
    const QStringList user = asNobody && ::geteuid() == 0 ? QStringList{"-u", "nobody"} : QStringList{};
    p.start(QStringLiteral("strace"),
            user +
                QStringList{"-f", "-o", "/dev/null", "-e",
                            QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(syscall).arg(nth),
                            QStringLiteral(VED4_BIN_DIR "/") + tool} +
                args);
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitStatus() == QProcess::CrashExit ? 137 : p.exitCode();
}

class KilledWrites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            FAIL() << "strace is missing: bash scripts/install-deps.sh installs it";
        // Where tracing is not allowed (a container without ptrace), no kill can be placed.
        QProcess probe;
        probe.start(QStringLiteral("strace"), {"-f", "-o", "/dev/null", "true"});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "strace cannot trace here";
        ASSERT_TRUE(m_dir.isValid() && m_state.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
        // The old set: an import with other fare columns, its extras changed as a hand would.
        const QString seed = m_dir.filePath(QStringLiteral("seed"));
        ASSERT_TRUE(QDir().mkpath(seed));
        const TestSupport::ToolRun run = TestSupport::runTool(QStringLiteral("ved4-hy3"), importArgs(seed, true));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        m_old = visible(seed);
        for (auto it = m_old.begin(); it != m_old.end(); ++it)
            if (it.key().endsWith(QLatin1String(".json")))
                it.value() += "\n";
        const QString fresh = m_dir.filePath(QStringLiteral("fresh"));
        ASSERT_TRUE(QDir().mkpath(fresh));
        ASSERT_EQ(TestSupport::runTool(QStringLiteral("ved4-hy3"), importArgs(fresh, false)).exitCode, 0);
        m_new = visible(fresh);
        ASSERT_EQ(m_old.keys(), m_new.keys());
        ASSERT_NE(m_old, m_new);
    }
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }

    QString freshOld()
    {
        const QString out = m_dir.filePath(QStringLiteral("out%1").arg(++m_round));
        EXPECT_TRUE(QDir().mkpath(out));
        for (auto it = m_old.cbegin(); it != m_old.cend(); ++it)
            EXPECT_TRUE(writeAll(QDir(out).filePath(it.key()), it.value()));
        return out;
    }

    QTemporaryDir m_dir, m_state;
    QMap<QString, QByteArray> m_old, m_new;
    int m_round = 0;
};

TEST_F(KilledWrites, AnImportKilledAnywhereLeavesTheOldSetOrTheNew)
{
    const struct
    {
        const char *name;
        QString tool;
        QStringList args; // %1: the folder
    } readers[] = {
        {"the fare file dumped", QStringLiteral("ved4-hy3"), {"dump", "%1/310.hy3"}},
        {"the next import", QStringLiteral("ved4-hy3"), importArgs(QStringLiteral("%1"), false)},
    };
    for (const QString &syscall :
         {QStringLiteral("rename"), QStringLiteral("fsync"), QStringLiteral("syncfs"), QStringLiteral("link")}) {
        for (const auto &reader : readers) {
            int kills = 0;
            for (int nth = 1; nth < 60; ++nth) {
                SCOPED_TRACE(QStringLiteral("%1 #%2, then %3").arg(syscall).arg(nth).arg(reader.name).toStdString());
                const QString out = freshOld();
                const int code = killedAt(syscall, nth, QStringLiteral("ved4-hy3"), importArgs(out, false));
                if (code == 0) {
                    EXPECT_EQ(visible(out), m_new) << "not killed: the import ran to its end";
                    break;
                }
                ASSERT_EQ(code, 137);
                ++kills;
                QStringList args = reader.args;
                for (QString &a : args)
                    a.replace(QLatin1String("%1"), out);
                const TestSupport::ToolRun next = TestSupport::runTool(reader.tool, args);
                EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
                const QMap<QString, QByteArray> seen = visible(out);
                EXPECT_TRUE(seen == m_old || seen == m_new) << QStringList(seen.keys()).join(u' ').toStdString();
                EXPECT_FALSE(hidden(out).contains(QStringLiteral(".ved4-batch"))) << "the batch was put right";
                // And the writer after that sweeps what the killed one left.
                ASSERT_EQ(TestSupport::runTool(QStringLiteral("ved4-hy3"), importArgs(out, false)).exitCode, 0);
                EXPECT_EQ(visible(out), m_new);
                EXPECT_EQ(hidden(out), QStringList()) << hidden(out).join(u' ').toStdString();
            }
            EXPECT_GE(kills, 1) << syscall.toStdString() << ": every call of it was reached";
        }
    }
}

// A settings file in a folder that forbids new files is written in place, its old bytes kept aside:
// killed at any step, the next reader finds the old file or the new one, never a mix, and after the
// next write no copy stays behind.
TEST_F(KilledWrites, AWriteInPlaceKilledAnywhereIsPutRightByTheNextReader)
{
    const QString in = m_dir.filePath(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(in));
    ASSERT_TRUE(writeAll(in + "/a.json", "{}"));
    ASSERT_TRUE(writeAll(in + "/b.json", R"({"FareDataDir": "/運賃"})"));
    const auto build = [&](const char *json) {
        const QString out = in + "/" + json + ".in4";
        EXPECT_EQ(TestSupport::runTool("ved4-in4", {"build", in + "/" + json, "-o", out}).exitCode, 0);
        return readAll(out);
    };
    // The new file is the shorter: cut short before its end, the file would hold the old one's tail.
    const QByteArray oldBytes = build("b.json"), newBytes = build("a.json");
    ASSERT_LT(newBytes.size(), oldBytes.size());
    const QString closed = m_dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(closed));
    const QString file = closed + "/ved4.in4";
    for (const QString &open : {m_dir.path(), m_state.path(), in})
        ::chmod(QFile::encodeName(open).constData(), 0777);
    const QString copies = m_state.filePath(QStringLiteral("ved4"));
    for (const QString &syscall :
         {QStringLiteral("write"), QStringLiteral("ftruncate"), QStringLiteral("fsync"), QStringLiteral("rename")}) {
        int kills = 0;
        for (int nth = 1; nth < 200; ++nth) {
            SCOPED_TRACE(QStringLiteral("%1 #%2").arg(syscall).arg(nth).toStdString());
            ::chmod(QFile::encodeName(closed).constData(), 0777);
            ASSERT_TRUE(writeAll(file, oldBytes));
            ::chmod(QFile::encodeName(file).constData(), 0666);
            ::chmod(QFile::encodeName(closed).constData(), 0555);
            const int code = killedAt(syscall, nth, "ved4-in4", {"build", in + "/a.json", "-o", file}, true);
            if (code == 0) {
                EXPECT_EQ(readAll(file), newBytes);
                break;
            }
            ASSERT_EQ(code, 137);
            ++kills;
            const TestSupport::ToolRun dump = TestSupport::runTool("ved4-in4", {"dump", file}, 60000, true);
            EXPECT_EQ(dump.exitCode, 0) << dump.err.toStdString();
            const QByteArray seen = readAll(file);
            EXPECT_TRUE(seen == oldBytes || seen == newBytes) << seen.size() << " bytes";
            // The next write leaves no copy nor anything temporary behind.
            ASSERT_EQ(TestSupport::runTool("ved4-in4", {"build", in + "/a.json", "-o", file}, 60000, true).exitCode, 0);
            EXPECT_EQ(readAll(file), newBytes);
            EXPECT_EQ(QDir(copies).entryList(QDir::Files | QDir::Hidden), QStringList());
            EXPECT_EQ(QDir(closed).entryList(QDir::Files | QDir::Hidden), QStringList{"ved4.in4"});
        }
        EXPECT_GE(kills, 1) << syscall.toStdString();
    }
}

} // namespace
