// SPDX-License-Identifier: MIT
// Writing the settings file: atomic replacement, failures half-way, the error message.
#include <gtest/gtest.h>

#include "app/IniFileWindows.h"
#include "base/AppInfo.h"
#include "common/FileFaults.h"
#include "common/TableRows.h"
#include "common/TestSupport.h"
#include "settings/mdlIniIoEx.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

using namespace mdlIniIoEx;

// Writes and reads the settings file in a temporary folder and checks the bytes on disk, the files
// left in the folder and the message shown. Tests of writeFileAtomically look at the error it
// returns, while those of WriteIniFile and ReadIniFile catch the message box with a recorder.
// Failures come from a byte limit on writes, from small mounted disks, from file permissions and
// from special files. The record behind Record() and the path behind IniFilePath() outlive a
// single test, so tests that depend on them set them first or put them back.
QByteArray sampleBytes(const QString &dir)
{
    SettingsRecord r;
    r.Option.FareDataDir = dir + QStringLiteral("/運賃");
    r.CtrlData.ScrollSpeed = 250;
    return SettingsCodec::serialize(r).bytes;
}

class SettingsFile : public ::testing::Test
{
protected:
    // Only the name is made here, not the file: a test that needs an older file writes it itself,
    // and the missing-file test relies on there being none.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("ved4.in4"));
    }

    // Hidden files are listed too, so that a leftover temporary file with a leading dot would show
    // up.
    QStringList filesInFolder() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(SettingsFile, WritesAndReplacesTheFile)
{
    const QByteArray first = sampleBytes(QStringLiteral("/a"));
    const QByteArray second = sampleBytes(QStringLiteral("/much/longer/folder/name"));
    EXPECT_FALSE(writeFileAtomically(m_path, first).has_value());
    EXPECT_EQ(TestSupport::readAll(m_path), first);
    // The order matters: the empty record is shorter than the one before it, so bytes left from
    // the longer file would show in the size.
    EXPECT_FALSE(writeFileAtomically(m_path, SettingsCodec::serialize(SettingsRecord{}).bytes).has_value());
    EXPECT_EQ(TestSupport::readAll(m_path).size(), kEmptyRecordSize) << "a shorter file leaves no tail";
    EXPECT_FALSE(writeFileAtomically(m_path, second).has_value());
    EXPECT_EQ(TestSupport::readAll(m_path), second);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("ved4.in4")}) << "no temporary file left";
}

using TestSupport::PrintTo;

// The limit is the number of bytes let through before writing fails.
struct FailAt
{
    const char *name;
    qint64 limit;
};

// Adds the parameter to the plain fixture, so the TEST_F tests on SettingsFile can go on without
// one.
class SettingsFileFailing : public SettingsFile, public ::testing::WithParamInterface<FailAt>
{
};

TEST_P(SettingsFileFailing, FailedWriteKeepsThePreviousFile)
{
    const QByteArray old = sampleBytes(QStringLiteral("/old"));
    ASSERT_TRUE(TestSupport::writeAll(m_path, old));
    // Must come after the old file is written, or the limit would hit that write as well.
    const TestSupport::FailingWrites failing(GetParam().limit);

    const std::optional<IniError> e = writeFileAtomically(m_path, sampleBytes(QStringLiteral("/new")));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, ErrorNumber::DeviceIoError);
    EXPECT_TRUE(e->description.contains(m_path));
    // The count equals the limit, so the failure came at the chosen byte and not earlier, for
    // instance on opening.
    EXPECT_EQ(failing.passed(), GetParam().limit) << "the write did get under way";
    EXPECT_EQ(TestSupport::readAll(m_path), old);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("ved4.in4")});
}

// The limits run from no byte at all to all but the last one. The nine bytes are five for "/new/"
// and two for each of the two kanji, so the full file has kEmptyRecordSize + 9 bytes and the last
// case stops one short of it.
INSTANTIATE_TEST_SUITE_P(
    HalfWay, SettingsFileFailing,
    ::testing::Values(FailAt{"at_once", 0}, FailAt{"after_one_byte", 1}, FailAt{"inside_the_options", 200},
                      FailAt{"one_byte_short", kEmptyRecordSize + 9 - 1} /* "/new/運賃" is 9 bytes */),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsFile, FolderThatDoesNotExistIsAnError)
{
    const QString path = m_dir.filePath(QStringLiteral("missing/ved4.in4"));
    const std::optional<IniError> e = writeFileAtomically(path, sampleBytes({}));
    ASSERT_TRUE(e.has_value());
    EXPECT_NE(e->code, 0);
    // The missing folder is not created on the way.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsFile, WriteIniFileReportsAFailureWithTheErrorBox)
{
    // The old content need not be valid settings, it only has to be there unchanged at the end.
    ASSERT_TRUE(TestSupport::writeAll(m_path, "previous"));
    const TestSupport::FailingWrites failing(100);
    TestSupport::MessageBoxRecorder boxes;
    WriteIniFile(m_path);
    ASSERT_EQ(boxes.requests().size(), 1);
    const MsgBox::Request &r = boxes.requests().first();
    EXPECT_TRUE(r.text.startsWith(QStringLiteral("エラー Code:57\r\n内容:"))) << r.text.toStdString();
    EXPECT_EQ(r.title, QStringLiteral("ミチシルベVed4"));
    EXPECT_EQ(r.icon, QMessageBox::NoIcon);
    EXPECT_EQ(r.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(TestSupport::readAll(m_path), QByteArray("previous"));
}

// The settings file on a full disk, a read-only disk, as a read-only file and in a folder closed
// to new files and to the file: the message names the true cause, and the old file stays.
TEST_F(SettingsFile, AFailedWriteSaysWhyAndKeepsTheOldFile)
{
    const QByteArray old = sampleBytes(QStringLiteral("/old"));
    TestSupport::SmallDisk full, readOnly;
    if (!full.mounted() || !readOnly.mounted())
        GTEST_SKIP() << "no full-disk test: " << full.why().toStdString();
    // The old file goes in before the disk is filled, as there would be no room for it later.
    ASSERT_TRUE(full.put(QStringLiteral("ved4.in4"), old) && full.fill());
    // Here too the file comes first, since nothing can be put on the disk once it is read-only.
    ASSERT_TRUE(readOnly.put(QStringLiteral("ved4.in4"), old) && readOnly.readOnly());
    ASSERT_TRUE(TestSupport::writeAll(m_path, old));
    // Taken away only after the file has been written, and the file stays readable for the
    // comparison at the end.
    ASSERT_TRUE(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadOther));
    const QString closed = m_dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkdir(closed));
    // Without the write right no new file can be made here, but the folder can still be entered
    // and listed.
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // A temporary folder is open to its owner alone. Other users get the right to pass through, so
    // that the cases run as an ordinary user reach the file and the closed folder inside.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);

    // The two cases with code 70 differ in their text only, so the whole message is compared and
    // not just the number. Each text stops at the opening bracket, and the path and closing
    // bracket are added in the loop.
    const struct
    {
        const char *name;
        QString path;
        bool asUser; // root writes any file: these need an ordinary user's rights
        const char *text;
    } cases[] = {
        {"disk full", full.path(QStringLiteral("ved4.in4")), false,
         "エラー Code:61\r\n内容:ディスクの空き容量が不足しています。（"},
        {"read-only disk", readOnly.path(QStringLiteral("ved4.in4")), false,
         "エラー Code:70\r\n内容:書き込み禁止のディスクです（読み取り専用でマウントされています）。（"},
        {"read-only file", m_path, true, "エラー Code:75\r\n内容:読み取り専用のファイルです。（"},
        {"folder closed to new files", closed + QStringLiteral("/new.in4"), true,
         "エラー Code:70\r\n内容:書き込みが許可されていません。（"},
        {"no folder", m_dir.filePath(QStringLiteral("none/ved4.in4")), false,
         "エラー Code:76\r\n内容:パスが見つかりません。（"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::MessageBoxRecorder boxes;
        {
            // Lives only as long as the inner block, so the checks below run outside it. An empty
            // optional leaves the rights as they are.
            const std::optional<TestSupport::AsOrdinaryUser> user =
                c.asUser ? std::make_optional<TestSupport::AsOrdinaryUser>() : std::nullopt;
            WriteIniFile(c.path);
        }
        ASSERT_EQ(boxes.requests().size(), 1);
        EXPECT_EQ(boxes.texts().first(), QString::fromUtf8(c.text) + c.path + QStringLiteral("）"));
        // Two of the paths name no file before the write and must name none after it; for those
        // both sides are empty.
        EXPECT_EQ(TestSupport::readAll(c.path), QFile::exists(c.path) ? old : QByteArray());
    }
    // The full disk holds its filler and the old file and nothing else, so the failed write
    // cleaned up after itself.
    EXPECT_EQ(QDir(full.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral(".filler"), QStringLiteral("ved4.in4")}));
}

// A settings file that is not a file: nothing for what is not there, the message for the rest.
TEST_F(SettingsFile, ReadingRefusesWhatIsNoFileWithItsCause)
{
    const TestSupport::SpecialFiles special;
    ASSERT_TRUE(special.ok());
    // An empty text means that no box may appear. A name that is not in the table also gives an
    // empty text and so is expected to be silent, which is why the folder is handled apart in the
    // loop.
    const QHash<QString, QString> said{
        {QStringLiteral("a pipe"),
         QStringLiteral("エラー Code:75\r\n内容:通常のファイルではありません（パイプ、デバイスなど）。")},
        {QStringLiteral("a link to /dev/zero"),
         QStringLiteral("エラー Code:75\r\n内容:通常のファイルではありません（パイプ、デバイスなど）。")},
        {QStringLiteral("a link to nowhere"), QString()},
        {QStringLiteral("a loop of links"), QStringLiteral("エラー Code:75\r\n内容:リンクが循環しています。")},
        {QStringLiteral("an unreadable file"), QStringLiteral("エラー Code:70\r\n内容:読み取りが許可されていません。")},
        {QStringLiteral("a 2 GiB sparse file"), QString()}, // read as far as the layout goes: zeros
        {QStringLiteral("a file of /proc"),
         QStringLiteral("エラー Code:75\r\n内容:通常のファイルではありません（パイプ、デバイスなど）。")},
    };
    for (const TestSupport::SpecialFile &f : special.all()) {
        SCOPED_TRACE(f.name.toStdString());
        TestSupport::MessageBoxRecorder boxes;
        {
            // An ordinary user is needed for the unreadable file, which root could read.
            const TestSupport::AsOrdinaryUser user;
            ReadIniFile(f.path);
        }
        if (f.name == u"a folder") { // nothing read; told, as no write can replace it
            ASSERT_EQ(boxes.requests().size(), 1);
            EXPECT_TRUE(boxes.texts().first().contains(f.path)) << boxes.texts().first().toStdString();
            continue;
        }
        const QString text = said.value(f.name);
        if (text.isEmpty()) {
            EXPECT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u' ').toStdString();
            continue;
        }
        ASSERT_EQ(boxes.requests().size(), 1);
        EXPECT_EQ(boxes.texts().first(), text + QStringLiteral("（") + f.path + QStringLiteral("）"));
    }
}

TEST(SettingsErrors, EveryCauseHasItsNumber)
{
    using OutputFile::Cause;
    // Several causes share a number, such as a missing permission and a read-only disk, so the
    // number alone does not tell them apart; the description does.
    const std::pair<Cause, int> writes[] = {
        {Cause::DiskFull, ErrorNumber::DiskFull},
        {Cause::NoPermission, ErrorNumber::PermissionDenied},
        {Cause::ReadOnlyFileSystem, ErrorNumber::PermissionDenied},
        {Cause::ReadOnlyFile, ErrorNumber::PathFileAccessError},
        {Cause::NotAFile, ErrorNumber::PathFileAccessError},
        {Cause::NoFolder, ErrorNumber::PathNotFound},
        {Cause::BadName, ErrorNumber::BadFileName},
        {Cause::IoError, ErrorNumber::DeviceIoError},
    };
    for (const auto &[cause, code] : writes)
        EXPECT_EQ(writeError(OutputFile::Error{cause, 0, QStringLiteral("/p"), {}}).code, code) << int(cause);
    using InputFile::Status;
    const std::pair<Status, int> reads[] = {
        {Status::NoPermission, ErrorNumber::PermissionDenied},
        {Status::Special, ErrorNumber::PathFileAccessError},
        {Status::LinkLoop, ErrorNumber::PathFileAccessError},
        {Status::ReadError, ErrorNumber::DeviceIoError},
    };
    for (const auto &[status, code] : reads) {
        // Only the status is filled in, so the number must follow from it alone.
        InputFile::Result r;
        r.status = status;
        EXPECT_EQ(readError(r, QStringLiteral("/p")).code, code) << int(status);
    }
}

TEST_F(SettingsFile, ReadingAMissingFileIsSilentAndChangesNothing)
{
    // Clears what an earlier test may have left in the shared record.
    Record() = SettingsRecord{};
    Record().Option.FareDataDir = QStringLiteral("kept");
    Record().Cells[3].Shift = 2;
    TestSupport::MessageBoxRecorder boxes;
    ReadIniFile(m_path);
    EXPECT_TRUE(boxes.requests().isEmpty());
    EXPECT_EQ(Record().Option.FareDataDir, QStringLiteral("kept"));
    // A folder is no settings file either, but one that no write can replace: told, nothing read.
    ReadIniFile(m_dir.path());
    // The count covers both reads, and the first one added nothing.
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(m_dir.path())) << boxes.texts().first().toStdString();
    EXPECT_EQ(Record().Option.FareDataDir, QStringLiteral("kept"));
}

TEST_F(SettingsFile, PathIsBesideTheProgram)
{
    EXPECT_EQ(IniFilePath(), AppInfo::programFolder() + QStringLiteral("ved4.in4"));
    setIniFilePath(m_path);
    EXPECT_EQ(IniFilePath(), m_path);
    // An empty path brings back the default, and it also keeps this test's path from reaching
    // later tests.
    setIniFilePath({});
    EXPECT_EQ(IniFilePath(), AppInfo::programFolder() + QStringLiteral("ved4.in4"));
}

TEST_F(SettingsFile, ErrorTextHasTheGivenForm)
{
    // Only number and description go in, so the path seen in other messages is part of their
    // description.
    EXPECT_EQ(ErrorText({380, QStringLiteral("プロパティの値が不正です。")}),
              QStringLiteral("エラー Code:380\r\n内容:プロパティの値が不正です。"));
}

} // namespace
