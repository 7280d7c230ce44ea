// SPDX-License-Identifier: MIT
// The .hy3 codec on literal bytes: layout, little-endian order, canonical names, refusals.
#include <gtest/gtest.h>

#include <QBuffer>

#include "route/FareFile.h"

namespace {

// Two bytes, low byte first: 258 gives 02 01. Negative values come out in two's complement, so -1
// gives FF FF.
QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

} // namespace

TEST(FareFile, EncodesTheDocumentedLayout)
{
    StopRecord a;
    a.Chimei = QStringLiteral("駅ｱ"); // 89 77, then half-width katakana B1
    a.SeiriNum = 258;
    a.Fare[1] = -1;
    a.Fare[150] = 0x1234;
    const FareFile::EncodeResult r = FareFile::encode({a});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // The 3 is the length of the name in bytes, not characters: two for the kanji and one for the
    // half-width kana. Fare 1 follows the ticket number directly, so Fare[0] has no place in the
    // file.
    QByteArray want = le16(1) + le16(3) + QByteArray("\x89\x77\xB1", 3) + le16(258) + le16(-1);
    for (int k = 2; k < 150; ++k)
        want += le16(0);
    want += le16(0x1234);
    EXPECT_EQ(r.bytes.toHex().toStdString(), want.toHex().toStdString());

    const FareFile::ReadResult back = FareFile::parse(r.bytes + "trailing bytes are ignored");
    ASSERT_EQ(back.status, FareFile::ReadStatus::Ok);
    ASSERT_EQ(back.records.size(), 1);
    EXPECT_EQ(back.records[0], a);
}

TEST(FareFile, RefusesAnUnrepresentableNameAndSaysWhere)
{
    StopRecord ok, bad;
    ok.Chimei = QStringLiteral("本町");
    bad.Chimei = QStringLiteral("Grüße"); // ü has no code page 932 form
    const FareFile::EncodeResult r = FareFile::encode({ok, bad});
    EXPECT_FALSE(r.ok());
    // Both positions count from 0: record 1 is the second one, and ü is character 2 of its name.
    // truncatedRecord in the test below counts from 1.
    EXPECT_EQ(r.badRecord, 1);
    EXPECT_EQ(r.badChar, 2);
    EXPECT_TRUE(r.bytes.isEmpty());
}

TEST(FareFile, ReportsWhereAShortFileEnds)
{
    StopRecord s;
    s.Chimei = QStringLiteral("終点");
    QByteArray bytes = FareFile::encode({s, s}).bytes;
    // Changes only the low byte of the count; the high byte is 0 already.
    bytes[0] = 3; // claims three records, holds two
    const FareFile::ReadResult r = FareFile::parse(bytes);
    EXPECT_EQ(r.status, FareFile::ReadStatus::Truncated);
    EXPECT_EQ(r.truncatedRecord, 3);
    EXPECT_EQ(r.records, (QList<StopRecord>{s, s})) << "the records before the end, for an editor";

    const QByteArray two = FareFile::encode({s, s}).bytes;
    // Record 2 lacks just its last byte, yet it is dropped as a whole and only the first is handed
    // back.
    const FareFile::ReadResult cut = FareFile::parse(two.left(two.size() - 1)); // last fare cut in half
    EXPECT_EQ(cut.status, FareFile::ReadStatus::Truncated);
    EXPECT_EQ(cut.truncatedRecord, 2);
    EXPECT_EQ(cut.records, QList<StopRecord>{s});
    // One byte is too short for the count and is an error, whereas a file with no bytes at all
    // reads as a good one with count 0.
    EXPECT_EQ(FareFile::parse(QByteArray(1, '\x01')).status, FareFile::ReadStatus::NoCountField);
    const FareFile::ReadResult empty = FareFile::parse(QByteArray());
    EXPECT_EQ(empty.status, FareFile::ReadStatus::Ok);
    EXPECT_EQ(empty.count, 0);
}
