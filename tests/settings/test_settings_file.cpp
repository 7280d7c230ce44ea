// SPDX-License-Identifier: MIT
// Writing the settings file: atomic replacement, failures half-way, the error message.
#include <gtest/gtest.h>

#include "app/IniFileWindows.h"
#include "base/AppInfo.h"
#include "common/FileFaults.h"
#include "common/TestSupport.h"
#include "settings/mdlIniIoEx.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace mdlIniIoEx;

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
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("ved4.in4"));
    }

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
    EXPECT_FALSE(writeFileAtomically(m_path, SettingsCodec::serialize(SettingsRecord{}).bytes).has_value());
    EXPECT_EQ(TestSupport::readAll(m_path).size(), kEmptyRecordSize) << "a shorter file leaves no tail";
    EXPECT_FALSE(writeFileAtomically(m_path, second).has_value());
    EXPECT_EQ(TestSupport::readAll(m_path), second);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("ved4.in4")}) << "no temporary file left";
}

struct FailAt
{
    const char *name;
    qint64 limit;
};

class SettingsFileFailing : public SettingsFile, public ::testing::WithParamInterface<FailAt>
{
};

TEST_P(SettingsFileFailing, FailedWriteKeepsThePreviousFile)
{
    const QByteArray old = sampleBytes(QStringLiteral("/old"));
    ASSERT_TRUE(TestSupport::writeAll(m_path, old));
    const TestSupport::FailingWrites failing(GetParam().limit);

    const std::optional<IniError> e = writeFileAtomically(m_path, sampleBytes(QStringLiteral("/new")));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, ErrorNumber::DeviceIoError);
    EXPECT_TRUE(e->description.contains(m_path));
    EXPECT_EQ(failing.passed(), GetParam().limit) << "the write did get under way";
    EXPECT_EQ(TestSupport::readAll(m_path), old);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("ved4.in4")});
}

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
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsFile, WriteIniFileReportsAFailureWithTheErrorBox)
{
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

TEST_F(SettingsFile, ReadingAMissingFileIsSilentAndChangesNothing)
{
    Record() = SettingsRecord{};
    Record().Option.FareDataDir = QStringLiteral("kept");
    Record().Cells[3].Shift = 2;
    TestSupport::MessageBoxRecorder boxes;
    ReadIniFile(m_path);
    ReadIniFile(m_dir.path()); // a folder is no settings file either
    EXPECT_TRUE(boxes.requests().isEmpty());
    EXPECT_EQ(Record().Option.FareDataDir, QStringLiteral("kept"));
}

TEST_F(SettingsFile, PathIsBesideTheProgram)
{
    EXPECT_EQ(IniFilePath(), AppInfo::programFolder() + QStringLiteral("ved4.in4"));
    setIniFilePath(m_path);
    EXPECT_EQ(IniFilePath(), m_path);
    setIniFilePath({});
    EXPECT_EQ(IniFilePath(), AppInfo::programFolder() + QStringLiteral("ved4.in4"));
}

TEST_F(SettingsFile, ErrorTextHasTheGivenForm)
{
    EXPECT_EQ(ErrorText({380, QStringLiteral("プロパティの値が不正です。")}),
              QStringLiteral("エラー Code:380\r\n内容:プロパティの値が不正です。"));
}

} // namespace
