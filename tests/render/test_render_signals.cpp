// SPDX-License-Identifier: MIT
// ved4-render stopped in the middle of a recording: INT, TERM and HUP end it with 128 + the signal,
// one line saying so and nothing of the recording left; after a KILL, which no program can catch,
// the next render to the same place is not refused and removes what the killed one left.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "RenderTestSupport.h"

namespace {

QStringList everything(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A ved4-render whose error output is a terminal, so that it shows its progress line, which the
// test reads to know how far the recording has come.
class WatchedRender
{
public:
    explicit WatchedRender(const QStringList &args)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_process.setStandardErrorFile(QString::fromLocal8Bit(::ptsname(m_master)));
        m_process.start(QStringLiteral(VED4_BIN_DIR "/ved4-render"), args);
        m_started = m_process.waitForStarted();
    }
    ~WatchedRender()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        if (m_master >= 0)
            ::close(m_master);
    }
    bool started() const { return m_started; }

    // Reads the progress until the recording's own clock has reached `seconds`; false when the tool
    // ended before.
    bool reached(int seconds)
    {
        static const QRegularExpression clock(QStringLiteral("(\\d+):(\\d\\d) / "));
        for (;;) {
            if (!readSome())
                return false;
            const qsizetype line = m_printed.lastIndexOf(u'\r');
            const QRegularExpressionMatch m = clock.match(m_printed, line < 0 ? 0 : line);
            if (m.hasMatch() && m.captured(1).toInt() * 60 + m.captured(2).toInt() >= seconds)
                return true;
        }
    }
    void send(int signal) const { ::kill(pid_t(m_process.processId()), signal); }
    // Waits for the end: the exit code, or -1 when a signal ended it.
    int exitCode()
    {
        while (readSome()) {
        }
        m_process.waitForFinished(-1);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Its lines, without the progress.
    QStringList lines() const
    {
        QStringList out;
        for (const QString &line : QString(m_printed).replace(u'\r', u'\n').split(u'\n', Qt::SkipEmptyParts))
            if (!line.startsWith(u'['))
                out << line;
        return out;
    }

private:
    // False once the terminal has nothing more to give: the tool has ended.
    bool readSome()
    {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 100) == 0)
            return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(0);
        char chunk[4096];
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            return true;
        if (n <= 0)
            return false;
        m_printed += QString::fromUtf8(chunk, n);
        return true;
    }

    QProcess m_process;
    int m_master = -1;
    bool m_started = false;
    QString m_printed;
};

class Interrupted : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_settings = new QString(RenderTest::makeSettings(*s_dir, QStringLiteral("s"), {}));
    }
    static void TearDownTestSuite()
    {
        delete s_settings;
        delete s_dir;
    }
    void SetUp() override { ASSERT_FALSE(s_settings->isEmpty()) << "ved4-in4 builds the settings"; }

    // A recording far longer than the test waits for.
    static QStringList longRecording(const QStringList &output)
    {
        return QStringList{"--settings", *s_settings, "--route", "21", "--duration", "600"} + output;
    }

    static QTemporaryDir *s_dir;
    static QString *s_settings;
};

QTemporaryDir *Interrupted::s_dir = nullptr;
QString *Interrupted::s_settings = nullptr;

TEST_F(Interrupted, ByIntTermOrHupEndsAsKilledAndLeavesNothing)
{
    const struct
    {
        int signal;
        const char *name;
        const char *output; // the option, and the file or folder it makes
        const char *file;
    } cases[] = {
        {SIGINT, "SIGINT", "--video", "out.webm"},  {SIGTERM, "SIGTERM", "--video", "out.webm"},
        {SIGHUP, "SIGHUP", "--video", "out.webm"},  {SIGINT, "SIGINT", "--frames", "frames"},
        {SIGTERM, "SIGTERM", "--frames", "frames"}, {SIGHUP, "SIGHUP", "--frames", "frames"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.output);
        const QTemporaryDir folder;
        WatchedRender render(longRecording({c.output, QDir(folder.path()).filePath(c.file)}));
        ASSERT_TRUE(render.started());
        ASSERT_TRUE(render.reached(4)) << render.lines().join(u'\n').toStdString();
        ASSERT_FALSE(everything(folder.path()).isEmpty()) << "the recording is on its way";
        render.send(c.signal);
        EXPECT_EQ(render.exitCode(), 128 + c.signal);
        EXPECT_EQ(render.lines(), QStringList{QStringLiteral("ved4-render: stopped by %1; the unfinished recording "
                                                             "is removed")
                                                  .arg(QLatin1StringView(c.name))});
        EXPECT_EQ(everything(folder.path()), QStringList());
    }
}

TEST_F(Interrupted, AfterAKillTheNextRenderIsNotRefusedAndSweepsTheLeftovers)
{
    const QTemporaryDir folder;
    const QString webm = QDir(folder.path()).filePath("out.webm");
    const QString frames = QDir(folder.path()).filePath("frames");
    // A folder that is there with a file of the user's: the frames join it.
    ASSERT_TRUE(QDir().mkdir(frames) && TestSupport::writeAll(QDir(frames).filePath("notes.txt"), "mine"));
    for (const QStringList &output : {QStringList{"--video", webm}, QStringList{"--frames", frames}}) {
        WatchedRender render(longRecording(output));
        ASSERT_TRUE(render.started());
        ASSERT_TRUE(render.reached(4)) << render.lines().join(u'\n').toStdString();
        render.send(SIGKILL);
        EXPECT_EQ(render.exitCode(), -1);
    }
    ASSERT_EQ(everything(folder.path()).size(), 3) << "frames/ and what the two killed renders left";

    const TestSupport::ToolRun again =
        TestSupport::runTool(QStringLiteral("ved4-render"), {"--settings", *s_settings, "--route", "21", "--duration",
                                                             "0.5", "--video", webm, "--frames", frames});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(everything(folder.path()), (QStringList{"frames", "out.webm"}));
    const QStringList inFrames = everything(frames);
    EXPECT_EQ(inFrames.size(), 15 + 2) << "15 frames, audio.wav and notes.txt";
    EXPECT_EQ(inFrames.filter(QRegularExpression(QStringLiteral("^frame-\\d{3}\\.png$"))).size(), 15);
    EXPECT_EQ(TestSupport::readAll(QDir(frames).filePath("notes.txt")), "mine");
}

} // namespace
