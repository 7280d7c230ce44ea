// SPDX-License-Identifier: MIT
// ved4-in4: dump and build, driven as a user runs them.
#include <gtest/gtest.h>

#include "common/TableRows.h"
#include "common/TestSupport.h"
#include "settings/SettingsRecord.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtEndian>

#include <unistd.h>

namespace {

// What one run of the tool gave back. The exit code stays at -1 unless the process ended normally,
// so it cannot be mistaken for the 0 or 1 the tests expect.
struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool and waits for it. With unprivileged set, file permissions apply to the run even
// when the tests run as root; a stateFolder takes the place of the user's own state folder.
ToolRun in4(const QStringList &args, bool unprivileged = false, const QString &stateFolder = QString())
{
    QProcess p;
    // The rest of the environment is copied, since a process given only this one variable would
    // lose things such as PATH.
    if (!stateFolder.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), stateFolder);
        p.setProcessEnvironment(env);
    }
    // Without root the tool is already bound by the permissions and is started directly. setpriv
    // changes user and group and drops the extra groups, which could otherwise still grant access.
    if (unprivileged && geteuid() == 0) {
        // The superuser passes every permission check: run the tool as an ordinary user.
        p.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), QStringLiteral(VED4_BIN_DIR "/ved4-in4")} +
                    args);
    } else {
        p.start(QStringLiteral(VED4_BIN_DIR "/ved4-in4"), args);
    }
    // An ASSERT can be used only in a function that returns nothing, so this is an EXPECT and the
    // result is returned in any case.
    EXPECT_TRUE(p.waitForFinished(30000)) << "ved4-in4 did not finish";
    // A crash also has a number in exitCode, so it is turned into -1 here. A test that expects a
    // refusal with code 1 then cannot pass on a crash.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Gives each test a temporary folder of its own for input and output. The folder is removed with
// the fixture.
class Ved4In4 : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

// Checks the start of the file against bytes written out by hand, so an error shared by the tool's
// writer and the parser would still show. The other fields are then checked through the parser.
TEST_F(Ved4In4, HandBuiltFileHoldsWhatTheJsonSays)
{
    const ToolRun b = in4({QStringLiteral("build"), TestSupport::fixture(QStringLiteral("odd.json")),
                           QStringLiteral("-o"), path("odd.in4")});
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    const QByteArray bytes = TestSupport::readAll(path("odd.in4"));
    // 488 + the 23 bytes of "/home/運転士/運賃データ" + the 10 of "2009/01/05"
    const QByteArray dir = QByteArray("\x2f"
                                      "home"
                                      "\x2f") +
                           QByteArray("\x89\x5e\x93\x5d\x8e\x6d", 6) + QByteArray("\x2f") +
                           QByteArray("\x89\x5e\x92\xc0\x83\x66\x81\x5b\x83\x5e", 10);
    // The empty record has 488 bytes with the length fields of its strings included, so just the
    // text is added: 488 + 23 + 10 = 521.
    EXPECT_EQ(bytes.size(), kEmptyRecordSize + dir.size() + 10);
    // A string begins with its length in bytes, not characters, low byte first. The path has 15
    // characters but 23 bytes, as the Japanese ones take two each.
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData()), dir.size());
    EXPECT_EQ(bytes.mid(2, dir.size()).toHex(' '), dir.toHex(' '));

    const SettingsCodec::ParseResult p = SettingsCodec::parse(bytes, SettingsRecord{});
    ASSERT_TRUE(p.complete);
    const SettingsRecord &r = p.record;
    EXPECT_EQ(r.Option.FareDataDir, QStringLiteral("/home/運転士/運賃データ"));
    EXPECT_EQ(r.Option.SeiriNumMode, -1);
    EXPECT_EQ(r.Option.ChimeiFont, -1);
    EXPECT_EQ(r.Option.TsugiwaShowMode, 2);
    EXPECT_EQ(r.Option.TsugiwaFont, -1) << "a key left out takes its default";
    EXPECT_EQ(r.Option.SeiriNumShow, 1);
    EXPECT_EQ(r.Option.DigitLitColor, 0x72D2F8);
    EXPECT_EQ(r.CtrlData.ScrollSpeed, 2000);
    // A negative position and one far beyond 16 bits are both kept as they are; the tool does not
    // bring them onto a screen.
    EXPECT_EQ(r.CtrlData.CtlLeft, -1500);
    EXPECT_EQ(r.CtrlData.CtlTop, 300000);
    // The colour table has 17 entries, so this is the last one.
    EXPECT_EQ(r.CustColors[16], 0xFFFFFF);
    // The stored count is passed on as a plain number, even where it does not match the cells in
    // the record.
    EXPECT_EQ(r.CellCount, 99);
    EXPECT_TRUE(r.Cells == SettingsRecord{}.Cells);
}

// Sends one file through dump and build and expects the same bytes, so the JSON has to carry every
// field without loss.
TEST_F(Ved4In4, DumpThenBuildGivesTheSameBytes)
{
    // A file as the program writes it, every field different from its default.
    SettingsRecord r = SettingsCodec::defaults({});
    // The counter goes up for strings and numbers alike, so no two fields share a value.
    int i = 0;
    for (const FieldDesc &f : kFields) {
        ++i;
        // The text combines characters JSON must escape (quote, backslash, tab) with ones found
        // only in the extended Shift-JIS set, such as ① and 髙. Wide numbers go past 16 bits from
        // the first step of -70000; the others stay small and negative.
        if (f.kind == FieldKind::String)
            *f.string(r) = QStringLiteral("「%1」系統～①髙 \"quoted\\\" \t").arg(i);
        else
            f.setNumber(r, isWide(f.kind) ? -70000 * i : -i);
    }
    for (int c = 0; c < kCustColorCount; ++c)
        r.CustColors[c] = 0x010203 * c;
    for (int c = 0; c < kCellCount; ++c)
        r.Cells[c] = CellSetting{qint16(c % 3), qint16(c % 4), qint16(c % 5)};
    const QByteArray original = SettingsCodec::serialize(r).bytes;
    ASSERT_TRUE(TestSupport::writeAll(path("a.in4"), original));

    const ToolRun d = in4({QStringLiteral("dump"), path("a.in4")});
    ASSERT_EQ(d.exitCode, 0) << d.err.toStdString();
    // Checks the escapes in the JSON itself. If dump and build both left them out in the same way,
    // the bytes could still match.
    EXPECT_TRUE(d.out.contains("\"FareDataDir\": \"「1」系統～①髙 \\\"quoted\\\\\\\" \\t\""))
        << d.out.left(200).toStdString();
    EXPECT_TRUE(d.out.contains("\"CellSetting\": [\n    {\"Shift\": 0, \"ZeroMode\": 0, \"FillZero\": 0},"));
    ASSERT_TRUE(TestSupport::writeAll(path("a.json"), d.out));

    const ToolRun b = in4({QStringLiteral("build"), path("a.json"), QStringLiteral("-o"), path("b.in4")});
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    EXPECT_EQ(TestSupport::readAll(path("b.in4")).toHex(), original.toHex());
}

// A key that is left out takes its default, and some defaults depend on the run: today's date and
// a panel position worked out from the screen.
TEST_F(Ved4In4, EmptyObjectGivesTheDefaults)
{
    // The date is the one string whose default is not empty. Emptying it leaves only the fixed
    // part of the file, 488 bytes.
    ASSERT_TRUE(TestSupport::writeAll(path("e.json"), "{\"FixedDate\": \"\"}"));
    ToolRun b = in4({QStringLiteral("build"), path("e.json"), QStringLiteral("-o"), path("e.in4")});
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    EXPECT_EQ(TestSupport::readAll(path("e.in4")).size(), 488) << "every string empty";

    ASSERT_TRUE(TestSupport::writeAll(path("f.json"), "{}"));
    b = in4({QStringLiteral("build"), path("f.json"), QStringLiteral("-o"), path("f.in4")});
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    const SettingsRecord r = SettingsCodec::parse(TestSupport::readAll(path("f.in4")), SettingsRecord{}).record;
    DynamicDefaults dyn;
    dyn.fixedDate = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    // The tool runs on the same platform as this test: the panel's bottom-right placement there
    // (5385 × 190 pixels under a title bar of up to 30).
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    // Worked in twips at 15 to a pixel: 5385 is 359 pixels wide and 3300 is 190 + 30 = 220 high.
    // On a screen of 800 × 800 this gives 12000 - 5385 = 6615 and 12000 - 3300 = 8700.
    dyn.ctlLeft = (g.x() + g.width()) * 15 - 5385;
    dyn.ctlTop = (g.y() + g.height()) * 15 - 3300;
    EXPECT_TRUE(r == SettingsCodec::defaults(dyn));
    // The comparison above says only that the records differ. This one shows the numbers when the
    // position is the cause.
    EXPECT_EQ(r.CtrlData.CtlLeft, dyn.ctlLeft);

    // With the preview open the panel is 9000 wide, and still fits on the screen.
    ASSERT_TRUE(TestSupport::writeAll(path("o.json"), "{\"PreviewOpen\": 1}"));
    b = in4({QStringLiteral("build"), path("o.json"), QStringLiteral("-o"), path("o.in4")});
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    const SettingsRecord o = SettingsCodec::parse(TestSupport::readAll(path("o.in4")), SettingsRecord{}).record;
    // 9000 twips are 600 pixels, so the left edge moves further in while the top stays the same.
    // On 800 × 800 it is 12000 - 9000 = 3000.
    EXPECT_EQ(o.CtrlData.CtlLeft, (g.x() + g.width()) * 15 - 9000);
    EXPECT_EQ(o.CtrlData.CtlTop, dyn.ctlTop);
}

using TestSupport::PrintTo;

// One faulty input and a part of the message it must give. The name becomes part of the test's
// name.
struct BadJson
{
    const char *name;
    const char *json;
    const char *message; // part of the error text
};

class Ved4In4Refuses : public Ved4In4, public ::testing::WithParamInterface<BadJson>
{
};

// A refused input must end with code 1, say what is wrong and leave no output file, not even a
// partial one.
TEST_P(Ved4In4Refuses, BadInputWritesNothing)
{
    ASSERT_TRUE(TestSupport::writeAll(path("bad.json"), GetParam().json));
    const ToolRun b = in4({QStringLiteral("build"), path("bad.json"), QStringLiteral("-o"), path("bad.in4")});
    EXPECT_EQ(b.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(b.err).contains(QString::fromUtf8(GetParam().message))) << b.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("bad.in4")));
}

// 32768 is one more than a signed 16-bit field holds. The character position counts from 1: in the
// sound's path ú is the twelfth. The last row has one valid cell key and one that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ved4In4Refuses,
    ::testing::Values(BadJson{"not_json", "{\"FareDataDir\": ", "JSON error"},
                      BadJson{"misspelt_key", "{\"FareDataDirs\": \"x\"}", "unknown key \"FareDataDirs\""},
                      BadJson{"string_for_number", "{\"ScrollSpeed\": \"5\"}", "ScrollSpeed: a number"},
                      BadJson{"too_big_for_16_bits", "{\"ChimeiFont\": 32768}", "ChimeiFont: 32768 is outside"},
                      BadJson{"fraction", "{\"FormLeft\": 1.5}", "FormLeft: a whole number"},
                      BadJson{"no_shift_jis_code", "{\"StepSound\": \"/home/ana/Música\"}",
                              "StepSound: character 12 (U+00fa)"},
                      BadJson{"short_colour_table", "{\"CustColors\": [1, 2]}", "CustColors: an array of 17"},
                      BadJson{"bad_cell_key", "{\"CellSetting\": [{\"Shift\": 1, \"Zero\": 2}]}", "CellSetting"}),
    [](const auto &info) { return std::string(info.param.name); });

// Goes through three cases in one folder that takes no new files: the file can be rewritten, no
// copy of the old one can be kept, and the file itself is read-only. The target is put back to old
// bytes before the second case.
TEST_F(Ved4In4, FolderWithoutRoomForANewFileIsWrittenInPlace)
{
    // A folder that lets the file be rewritten but no file be created beside it.
    const QString folder = path("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/ved4.in4");
    ASSERT_TRUE(TestSupport::writeAll(target, "old"));
    ASSERT_TRUE(TestSupport::writeAll(path("x.json"), "{\"FareDataDir\": \"/新しい\"}"));
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                          QFile::ReadOther | QFile::WriteOther;
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto enter = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // QTemporaryDir makes its folder for the owner alone. The tool may run as another user here,
    // who could not even reach the files inside without this.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), readOnly | enter | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(path("x.json"), readOnly | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(target, everyone));
    // This comes last, after the target exists and has its permissions. From here on no file can
    // be created in the folder, by the test either, but the existing one can still be written.
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly | enter));
    // The copy of the old file that a write in place keeps first goes to the user's state folder.
    const QString state = path("state");
    ASSERT_TRUE(QDir().mkdir(state));
    ASSERT_TRUE(QFile::setPermissions(state, everyone | enter));

    ToolRun b = in4({QStringLiteral("build"), path("x.json"), QStringLiteral("-o"), target}, true, state);
    EXPECT_EQ(b.exitCode, 0) << b.err.toStdString();
    const SettingsCodec::ParseResult p = SettingsCodec::parse(TestSupport::readAll(target), SettingsRecord{});
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(p.record.Option.FareDataDir, QStringLiteral("/新しい"));
    // Hidden files are listed too, so a temporary file or copy left beside the target would show.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ved4.in4")});
    EXPECT_TRUE(QDir(state + QStringLiteral("/ved4")).isEmpty()) << "the copy goes once the file is written";

    // No state folder to keep the old file in: nothing is written in place.
    ASSERT_TRUE(TestSupport::writeAll(target, "old"));
    // The state folder is placed below x.json, which is a file, so it cannot be created. With no
    // place for the copy, the tool must refuse and leave the target untouched.
    b = in4({QStringLiteral("build"), path("x.json"), QStringLiteral("-o"), target}, true,
            path("x.json") + QStringLiteral("/state"));
    EXPECT_EQ(b.exitCode, 1);
    EXPECT_TRUE(b.err.contains("cannot write")) << b.err.toStdString();
    EXPECT_EQ(TestSupport::readAll(target), QByteArray("old"));

    // Neither a new file nor the old one writable: an error, and the old bytes stay.
    ASSERT_TRUE(QFile::setPermissions(target, readOnly));
    // The state folder is usable again, so the refusal can only come from the read-only target.
    // The message has to say so.
    b = in4({QStringLiteral("build"), path("x.json"), QStringLiteral("-o"), target}, true, state);
    EXPECT_EQ(b.exitCode, 1);
    EXPECT_TRUE(b.err.contains("cannot write") && b.err.contains("read-only")) << b.err.toStdString();
    EXPECT_EQ(TestSupport::readAll(target), QByteArray("old"));

    // Deleting a file needs write permission on its folder, so the temporary folder could not be
    // cleaned up otherwise.
    QFile::setPermissions(folder, everyone | enter); // let the temporary folder go
}

// A short file is still dumped with code 0. The note on where it ends goes to the error output, so
// the JSON on the standard output stays readable by build.
TEST_F(Ved4In4, DumpOfAShortFileSaysWhereItEnds)
{
    // Of the 488 bytes of a record with empty strings the first 154 are kept, which ends the file
    // inside ScrollInterval. That field is then shown with its fallback, 0.
    ASSERT_TRUE(TestSupport::writeAll(path("s.in4"), SettingsCodec::serialize(SettingsRecord{}).bytes.left(154)));
    const ToolRun d = in4({QStringLiteral("dump"), path("s.in4")});
    EXPECT_EQ(d.exitCode, 0);
    EXPECT_TRUE(d.err.contains("ends after 154 bytes, in ScrollInterval")) << d.err.toStdString();
    EXPECT_TRUE(d.out.contains("\"ScrollInterval\": 0,"));

    const ToolRun missing = in4({QStringLiteral("dump"), path("none.in4")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("cannot read") && missing.err.contains("no such file"))
        << missing.err.toStdString();
}

} // namespace
