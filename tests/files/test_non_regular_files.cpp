// SPDX-License-Identifier: MIT
// Every reader of the program and its tools against each file that is not what it should be: a
// pipe, a link to /dev/zero, a folder, a link to nowhere, a loop of links, a file we may not read,
// a 2 GiB sparse file and a file of /proc. Each ends in the reader's own refusal (the message the
// program gives, its silence, the tool's message and exit 1), never in a wait or a crash. Then the
// real program, its settings file pointing at such files, sets routes and steps through them.
#include <gtest/gtest.h>

#include "app/IniFileWindows.h"
#include "base/InputFile.h"
#include "base/Sjis.h"
#include "common/FileFaults.h"
#include "common/ProgramTest.h"
#include "common/TestSupport.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "panel/mdlModel.h"
#include "route/AnnounceFile.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "sound/SoundFileCheck.h"
#include "sound/SpeechSettings.h"
#include "supportlib/QVP4Res.h"

#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::runTool;

const char *const kKinds[] = {"a pipe",
                              "a link to /dev/zero",
                              "a folder",
                              "a link to nowhere",
                              "a loop of links",
                              "an unreadable file",
                              "a 2 GiB sparse file",
                              "a file of /proc"};

// What the program's own words are for each kind, where its reader says them.
QString programWords(const QString &kind)
{
    if (kind == u"a link to nowhere")
        return QStringLiteral("ファイルが見つかりません。");
    if (kind == u"a loop of links")
        return QStringLiteral("リンクが循環しています。");
    if (kind == u"an unreadable file")
        return QStringLiteral("読み取りが許可されていません。");
    if (kind == u"a folder")
        return QStringLiteral("ファイルではなくフォルダーです。");
    return QStringLiteral("通常のファイルではありません（パイプ、デバイスなど）。");
}

class SpecialFileTable : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_special.ok() && m_dir.isValid());
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777);
    }
    QString kind() const { return QString::fromLatin1(GetParam()); }
    bool unreadable() const { return kind() == u"an unreadable file"; }
    // The special file of this kind under name, in a folder of the test's own.
    QString at(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(m_special.makeAt(kind(), path)) << name.toStdString();
        return path;
    }
    QString folder() const { return m_dir.path(); }
    TestSupport::ToolRun tool(const QString &name, const QStringList &args)
    {
        return runTool(name, args, 60000, unreadable());
    }

    TestSupport::SpecialFiles m_special;
    QTemporaryDir m_dir;
};

TEST_P(SpecialFileTable, FareDataFile)
{
    const QString fareFile = at(QStringLiteral("1.hy3"));
    DataIo::RouteState route;
    route.StopCount = 4;
    route.CurStop = 2;
    QString said;
    {
        const TestSupport::AsOrdinaryUser user;
        said = route.loadFareDataQuietly(DataIo::normaliseFolder(folder()), QStringLiteral("1"), 1);
    }
    const QHash<QString, QString> expected{
        {QStringLiteral("a folder"), FareFile::errFileAccess()},
        {QStringLiteral("a link to nowhere"), FareFile::msgNoData()},
        {QStringLiteral("a 2 GiB sparse file"), FareFile::msgCountZero()},
    };
    EXPECT_EQ(said, expected.value(kind(), programWords(kind())));
    EXPECT_EQ(route.StopCount, 4) << "the route set before stays";
    EXPECT_EQ(route.CurStop, 2);

    const TestSupport::ToolRun check = tool(QStringLiteral("ved4-hy3"), {QStringLiteral("check"), folder(), "1", "1"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.out.trimmed(), said);
    // dump is handed the file itself: one that is there but no regular file is said as what it is.
    InputFile::Result refusal;
    {
        const TestSupport::AsOrdinaryUser user;
        const int fd = InputFile::open(fareFile, &refusal);
        if (fd >= 0)
            ::close(fd);
    }
    const bool routeWords = refusal.ok() || refusal.status == InputFile::Status::NotFound;
    const QString dumpSays =
        routeWords ? said : fareFile + QStringLiteral(": ") + InputFile::describe(refusal, DataIo::kMaxFileBytes);
    if (kind() == u"a folder") {
        EXPECT_EQ(dumpSays, fareFile + QStringLiteral(": a folder, not a regular file"));
    }
    const TestSupport::ToolRun dump = tool(QStringLiteral("ved4-hy3"), {QStringLiteral("dump"), fareFile});
    EXPECT_EQ(dump.exitCode, 1);
    EXPECT_TRUE(dump.out.isEmpty());
    EXPECT_EQ(dump.err.trimmed(), dumpSays);
}

TEST_P(SpecialFileTable, AnnouncementFile)
{
    const QString path = at(QStringLiteral("1tp.csv"));
    {
        const TestSupport::AsOrdinaryUser user;
        InputFile::Result refusal;
        EXPECT_FALSE(AnnounceFile::read(path, &refusal).has_value());
        EXPECT_FALSE(refusal.ok());
    }
    const TestSupport::ToolRun check = tool(QStringLiteral("ved4-hy3"), {QStringLiteral("check-tape"), folder(), "1"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(check.out.contains(QStringLiteral("which the program does not read")) ||
                check.out.startsWith(QStringLiteral("no announcement file")))
        << check.out.toStdString();
    const TestSupport::ToolRun say =
        tool(QStringLiteral("ved4-say"), {QStringLiteral("--route"), folder(), "1", QStringLiteral("--reading")});
    EXPECT_EQ(say.exitCode, 1);
    EXPECT_TRUE(say.err.contains(QStringLiteral("ved4-say: "))) << say.err.toStdString();
}

TEST_P(SpecialFileTable, SpeechSettingsAndRouteReadings)
{
    const QString path = at(QStringLiteral("ved4-speech.json"));
    {
        const TestSupport::AsOrdinaryUser user;
        QString why;
        EXPECT_FALSE(SpeechSettings::read(path, &why).has_value());
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(SpeechSettings::load(path), SpeechSettings{}) << "the defaults, in silence";
        EXPECT_FALSE(SpeechSettings::readOverrides(path, &why).has_value());
    }
    const TestSupport::ToolRun say =
        tool(QStringLiteral("ved4-say"), {QStringLiteral("--settings"), path, QStringLiteral("--reading"), "駅"});
    EXPECT_EQ(say.exitCode, 1);
    EXPECT_TRUE(say.err.contains(QStringLiteral("cannot read the speech settings"))) << say.err.toStdString();
}

TEST_P(SpecialFileTable, TicketPlugin)
{
    const QByteArray path = Sjis::encode(at(QStringLiteral("t.4SP"))).bytes;
    const TestSupport::AsOrdinaryUser user;
    PlgInfo info{};
    EXPECT_EQ(QV4_GetPlgInfo(path, &info), 0);
    QImage ticket(200, 100, QImage::Format_RGB32);
    ticket.fill(Qt::gray);
    const QImage before = ticket;
    QV4_DrawSeiriken(path, &ticket, "a", "01-02-2024", "10:00:00", 1, 1, 1, -1);
    EXPECT_EQ(ticket, before) << "nothing drawn";
}

TEST_P(SpecialFileTable, PanelPicture)
{
    const QString path = at(QStringLiteral("p.bmp"));
    const TestSupport::AsOrdinaryUser user;
    const QHash<QString, int> expected{
        {QStringLiteral("a link to nowhere"), ErrorNumber::FileNotFound},
        {QStringLiteral("a 2 GiB sparse file"), ErrorNumber::OutOfMemory},
    };
    EXPECT_EQ(mdlModel::loadPanelPicture(path).error, expected.value(kind(), ErrorNumber::PathFileAccessError));
    // What the backlight switch passes over in silence: no file there.
    EXPECT_EQ(mdlModel::FileExists(path),
              kind() != u"a link to nowhere" && kind() != u"a folder" && kind() != u"a loop of links");
}

TEST_P(SpecialFileTable, SoundFile)
{
    const QString path = at(QStringLiteral("s.wav"));
    const TestSupport::AsOrdinaryUser user;
    EXPECT_EQ(SoundFileCheck::check(path), SoundFileCheck::Kind::None);
}

TEST_P(SpecialFileTable, ToolInputs)
{
    const QString path = at(QStringLiteral("input"));
    const QString out = folder() + QStringLiteral("/out");
    struct Run
    {
        const char *tool;
        QStringList args;
    };
    const Run runs[] = {
        {"ved4-hy3", {"build", path, "-o", out}},
        {"ved4-hy3", {"from-gtfs", path, "--route", "1", "-o", folder()}},
        {"ved4-in4", {"build", path, "-o", out}},
        {"ved4-say", {"--readings", path, "--reading", "駅"}},
        {"ved4-render", {"--settings", path, "--route", "1", "-o", out}},
    };
    for (const Run &r : runs) {
        SCOPED_TRACE(r.args.join(u' ').toStdString());
        const TestSupport::ToolRun run = tool(QString::fromLatin1(r.tool), r.args);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        // The path and why, the program's own message (a sparse settings file is read: all zeros), or
        // what a feed folder lacks.
        EXPECT_TRUE(run.err.contains(path) || run.err.contains(QStringLiteral("エラー Code:")) ||
                    run.err.contains(QStringLiteral("missing from the feed")))
            << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // The settings file itself: nothing beyond its layout is read, so a sparse one is all zeros.
    const TestSupport::ToolRun dump = tool(QStringLiteral("ved4-in4"), {QStringLiteral("dump"), path});
    EXPECT_EQ(dump.exitCode, kind() == u"a 2 GiB sparse file" ? 0 : 1) << dump.err.toStdString();
}

TEST_P(SpecialFileTable, GtfsFeedFile)
{
    QDir(folder()).mkdir(QStringLiteral("feed"));
    const QString stops = at(QStringLiteral("feed/stops.txt"));
    const TestSupport::ToolRun run =
        tool(QStringLiteral("ved4-hy3"), {QStringLiteral("from-gtfs"), folder() + QStringLiteral("/feed"),
                                          QStringLiteral("--route"), "1", QStringLiteral("-o"), folder()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith(stops + QStringLiteral(": "))) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFileTable, ::testing::ValuesIn(kKinds), [](const auto &info) {
    QString name = QString::fromLatin1(info.param);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return name.toStdString();
});

// The real program with a settings file that points at such files: a route whose announcements,
// sounds, ticket plug-in and ON1 picture are special files is set and stepped, then a route whose
// fare data file is one.
class SpecialFilesInTheProgram : public TestSupport::ProgramTest, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_special.ok() && m_dir.isValid());
        const QString kind = QString::fromLatin1(GetParam());
        const QString routes = m_dir.path() + u'/';
        // Route 2: a real fare file; its announcements and everything else are the special file.
        QList<StopRecord> stops(5);
        for (int i = 0; i < 5; ++i)
            stops[i].Chimei = QStringLiteral("停留所%1").arg(i + 1);
        ASSERT_TRUE(FareFile::write(routes + QStringLiteral("2.hy3"), stops));
        for (const char *name : {"2tp.csv", "1.hy3", "1tp.csv", "sound.wav", "ticket.4SP", "panel.bmp"})
            ASSERT_TRUE(m_special.makeAt(kind, routes + QLatin1StringView(name))) << name;

        SettingsRecord r = SettingsCodec::defaults({QStringLiteral("2024/01/02"), 0, 0});
        r.Option.FareDataDir = routes;
        r.Option.AnnounceDataDir = routes;
        r.Option.RouteSetSound = r.Option.ResetSound = r.Option.StepSound = routes + QStringLiteral("sound.wav");
        r.Option.AnnounceSound = routes + QStringLiteral("sound.wav");
        r.Option.UseSeiriPrev = 1;
        r.Option.SeiriPlgPath = routes + QStringLiteral("ticket.4SP");
        r.Option.PanelAuto = 0, r.Option.PanelIndividual = -1;
        r.Option.PanelOn1BuiltIn = 0, r.Option.PanelOn1User = -1;
        r.Option.PanelOn1File = routes + QStringLiteral("panel.bmp");
        m_settings = m_dir.filePath(QStringLiteral("ved4.in4"));
        ASSERT_TRUE(TestSupport::writeAll(m_settings, SettingsCodec::serialize(r).bytes));
        useSettingsFile(m_settings);
        startProgram();
    }

    TestSupport::SpecialFiles m_special;
    QTemporaryDir m_dir;
    QString m_settings;
};

TEST_P(SpecialFilesInTheProgram, RoutesAreSetAndSteppedAndTheSettingsWritten)
{
    const QString kind = QString::fromLatin1(GetParam());
    TestSupport::MessageBoxRecorder boxes;
    setRouteByKeypad(QStringLiteral("2"), QString());
    ASSERT_EQ(Windows::ctl()->route().StopCount, 5) << boxes.texts().join(u' ').toStdString();
    EXPECT_FALSE(ctl->grpM_Tape->isEnabled()) << "no announcements from " << GetParam();
    for (int i = 0; i < 3; ++i)
        click(QStringLiteral("Command2(1)"));
    EXPECT_EQ(Windows::ctl()->route().CurStop, 3);
    click(QStringLiteral("Command2(0)"));
    EXPECT_EQ(Windows::ctl()->route().CurStop, 2);

    // The ON1 picture: the backlight's own error box, or nothing for a file that is not there. (The
    // program runs as root here: it reads the unreadable file, which is no picture.)
    EXPECT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u' ').toStdString();
    ctl->Option4_Click(1);
    const bool missing = kind == u"a link to nowhere" || kind == u"a folder" || kind == u"a loop of links";
    ASSERT_EQ(boxes.requests().size(), missing ? 0 : 1) << boxes.texts().join(u' ').toStdString();
    const QHash<QString, int> number{{QStringLiteral("a 2 GiB sparse file"), ErrorNumber::OutOfMemory},
                                     {QStringLiteral("an unreadable file"), ::geteuid() == 0
                                                                                ? ErrorNumber::InvalidPicture
                                                                                : ErrorNumber::PathFileAccessError}};
    if (!missing) {
        EXPECT_TRUE(boxes.texts().first().contains(
            QStringLiteral("エラーコード：%1").arg(number.value(kind, ErrorNumber::PathFileAccessError))))
            << boxes.texts().first().toStdString();
    }

    // Route 1, whose fare data file is the special file: refused with its message, route 2 stays.
    setRouteByKeypad(QStringLiteral("1"), QString());
    EXPECT_EQ(Windows::ctl()->route().StopCount, 5);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 2);
    click(QStringLiteral("Command2(1)"));
    EXPECT_EQ(Windows::ctl()->route().CurStop, 3);

    const qsizetype before = boxes.requests().size();
    mdlIniIoEx::WriteIniFile();
    EXPECT_EQ(boxes.requests().size(), before) << boxes.texts().join(u' ').toStdString();
    const SettingsCodec::ParseResult p = SettingsCodec::parse(TestSupport::readAll(m_settings), SettingsRecord{});
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(p.record.Option.SeiriPlgPath, m_dir.filePath(QStringLiteral("ticket.4SP")));
}

// The settings file itself is the special file: read in silence or with the message, and the close
// writes no file over what is there unless it is the target a link names.
TEST_P(SpecialFilesInTheProgram, TheSettingsFileItself)
{
    const QString kind = QString::fromLatin1(GetParam());
    stopProgram();
    const QString settings = m_dir.filePath(QStringLiteral("special.in4"));
    ASSERT_TRUE(m_special.makeAt(kind, settings));
    useSettingsFile(settings);
    TestSupport::MessageBoxRecorder boxes;
    startProgram();
    // Silent where no file is there; else the message (a sparse file reads as zeros, which the
    // scroll bar refuses; the program runs as root here and reads the unreadable file). A folder,
    // which no write can replace, is told at once.
    const bool silent = kind == u"a link to nowhere";
    EXPECT_EQ(boxes.requests().size(), silent ? 0 : 1) << boxes.texts().join(u' ').toStdString();
    if (kind == u"a folder" && !boxes.requests().isEmpty()) {
        EXPECT_TRUE(boxes.texts().first().contains(settings)) << boxes.texts().first().toStdString();
    }
    setRouteByKeypad(QStringLiteral("2"), QString());
    EXPECT_EQ(Windows::ctl()->route().StopCount, 0) << "no fare folder was read";

    // The close: a pipe, a device, a folder, a loop or a file of /proc is never written over.
    const qsizetype before = boxes.requests().size();
    mdlIniIoEx::WriteIniFile();
    const bool replaced = kind == u"a link to nowhere" || kind == u"a 2 GiB sparse file" ||
                          (kind == u"an unreadable file" && ::geteuid() == 0); // root may write it
    ASSERT_EQ(boxes.requests().size(), before + (replaced ? 0 : 1)) << boxes.texts().join(u' ').toStdString();
    if (replaced) {
        EXPECT_TRUE(SettingsCodec::parse(TestSupport::readAll(settings), SettingsRecord{}).complete);
        return;
    }
    EXPECT_TRUE(boxes.texts().last().startsWith(QStringLiteral("エラー Code:"))) << boxes.texts().last().toStdString();
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(settings).constData(), &st), 0);
    if (kind != u"an unreadable file") {
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "what was there is still there";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFilesInTheProgram, ::testing::ValuesIn(kKinds), [](const auto &info) {
    QString name = QString::fromLatin1(info.param);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return name.toStdString();
});

} // namespace
