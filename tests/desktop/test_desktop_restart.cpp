// SPDX-License-Identifier: MIT
// The real program, a copy of it named "fare" in a folder of its own, started and closed as a user
// does (the window manager's close, "はい" by the keyboard) three times over: each run writes back
// the bytes it read, and the copy keeps its settings in fare.in4 under its own name.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include "Desktop.h"
#include "common/TestSupport.h"
#include "settings/SettingsRecord.h"

using Desktop::setup;
using Desktop::waitUntil;
using Desktop::x11;

namespace {

class RealProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString program = m_dir.filePath(QStringLiteral("fare"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VED4_BIN_DIR "/ved4"), program));
        ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    }

    QString settingsFile() const { return m_dir.filePath(QStringLiteral("fare.in4")); }

    // One run, from start-up to the confirmed close; the frame position the control panel was seen
    // at (device pixels) once it stood where `ctlAt` says.
    void run(const std::function<bool(QRect panel, QRect screen)> &settled)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), setup().display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(m_dir.filePath(QStringLiteral("fare")), {});
        ASSERT_TRUE(p.waitForStarted());
        auto ended = [&p] { return p.state() == QProcess::NotRunning; };

        xcb_window_t panel = XCB_WINDOW_NONE, main = XCB_WINDOW_NONE;
        ASSERT_TRUE(waitUntil(
            [&] {
                const QList<xcb_window_t> panels = x11().windowsNamed(QStringLiteral("集中操作盤"));
                const QList<xcb_window_t> mains = x11().windowsNamed(QStringLiteral("ミチシルベ - 型番:fare"));
                panel = panels.value(0);
                main = mains.value(0);
                return panel && main && x11().viewable(panel) && x11().viewable(main);
            },
            60000))
            << "the windows of the copy named fare came up";
        const QRect screen(QPoint(0, 0), x11().screenSize());
        EXPECT_TRUE(waitUntil([&] { return settled(x11().frameOf(panel), screen); }))
            << "control panel frame at " << x11().frameOf(panel).x() << "," << x11().frameOf(panel).y() << " size "
            << x11().frameOf(panel).width() << "x" << x11().frameOf(panel).height() << ", client "
            << x11().areaOf(panel).x() << "," << x11().areaOf(panel).y() << " " << x11().areaOf(panel).width() << "x"
            << x11().areaOf(panel).height();

        // Closed as a user closes it: the window manager's close, then "はい" on the question.
        x11().requestClose(panel, setup().windowManager);
        xcb_window_t question = XCB_WINDOW_NONE;
        ASSERT_TRUE(waitUntil([&] {
            question = x11().windowsNamed(QStringLiteral("ミチシルベの終了確認")).value(0);
            return question && x11().viewable(question);
        })) << "the exit question";
        ASSERT_TRUE(Desktop::xdotool({QStringLiteral("windowfocus"), QString::number(question), QStringLiteral("key"),
                                      QStringLiteral("Return")}));
        ASSERT_TRUE(waitUntil(ended, 30000)) << "the program ended";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(RealProgram, UnchangedRunsWriteBackTheSameBytes)
{
    // First run: no settings file; the control panel at the bottom right corner, framed.
    ASSERT_NO_FATAL_FAILURE(run([](QRect panel, QRect screen) { return Desktop::inBottomRightCorner(panel, screen); }));
    const QByteArray first = TestSupport::readAll(settingsFile());
    ASSERT_FALSE(first.isEmpty()) << "fare.in4 written beside the copy";
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("ved4.in4"))));
    const SettingsRecord r = SettingsCodec::parse(first, SettingsRecord{}).record;
    EXPECT_EQ(r.Form.FormLeft, 0);
    EXPECT_EQ(r.Form.FormTop, 0);

    for (int again = 2; again <= 3; ++again) {
        SCOPED_TRACE("run " + std::to_string(again));
        ASSERT_NO_FATAL_FAILURE(
            run([](QRect panel, QRect screen) { return Desktop::inBottomRightCorner(panel, screen); }));
        EXPECT_EQ(TestSupport::readAll(settingsFile()).toHex(), first.toHex());
    }

    // A file with the preview open and positions that are not whole pixels, as another program
    // may write them.
    SettingsRecord stored = r;
    stored.CtrlData.PreviewOpen = 1;
    stored.CtrlData.CtlLeft = 15 * 200 + 4;
    stored.CtrlData.CtlTop = 15 * 300 - 2;
    stored.Form.FormLeft = 15 * 30 + 7;
    stored.Form.FormTop = 15 * 5 - 7;
    const QByteArray bytes = SettingsCodec::serialize(stored).bytes;
    for (int again = 1; again <= 3; ++again) {
        SCOPED_TRACE("stored, run " + std::to_string(again));
        ASSERT_TRUE(TestSupport::writeAll(settingsFile(), again == 1 ? bytes : TestSupport::readAll(settingsFile())));
        ASSERT_NO_FATAL_FAILURE(
            run([](QRect panel, QRect) { return Desktop::atLogical(panel.topLeft(), QPoint(200, 300)); }));
        EXPECT_EQ(TestSupport::readAll(settingsFile()).toHex(), bytes.toHex());
    }
}
