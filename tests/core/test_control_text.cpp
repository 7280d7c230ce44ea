// SPDX-License-Identifier: MIT
// Control characters in text read from files: each reader drops them, and says how many where it
// counts them.
#include <gtest/gtest.h>

#include "base/PlainText.h"
#include "base/Sjis.h"
#include "route/AnnounceFile.h"
#include "route/FareFile.h"
#include "route/RouteNames.h"
#include "sound/SpeechSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

struct Case
{
    const char *what;
    QString raw;
    QString clean;
    int dropped;
};

QString u16(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t c : units)
        s.append(QChar(c));
    return s;
}

// Each kind of character the cleaning drops, and what it keeps.
const QList<Case> &cases()
{
    static const QList<Case> list{
        {"plain", QStringLiteral("北口"), QStringLiteral("北口"), 0},
        {"NUL, BEL, ESC", u16({u'A', 0x00, u'B', 0x07, 0x1B, u'C'}), QStringLiteral("ABC"), 3},
        {"an escape sequence's controls", QStringLiteral("\x1B[31m赤"), QStringLiteral("[31m赤"), 1},
        {"DEL", u16({u'駅', 0x7F}), QStringLiteral("駅"), 1},
        {"C1 (CSI, NEL)", u16({0x9B, u'X', 0x85}), QStringLiteral("X"), 2},
        {"bidirectional overrides", u16({0x202E, u'a', u'b', 0x202A, 0x202C}), QStringLiteral("ab"), 3},
        {"bidirectional isolates", u16({0x2066, u'z', 0x2069, 0x2068, 0x2067}), QStringLiteral("z"), 4},
        {"lone surrogates", u16({0xD800, u'q', 0xDC00}), QStringLiteral("q"), 2},
        {"a surrogate pair stays", u16({0xD83D, 0xDE8C, 0xDC00}), u16({0xD83D, 0xDE8C}), 1},
        {"a high surrogate at the end", u16({u'r', 0xD83D}), QStringLiteral("r"), 1},
        {"what is next to them stays", u16({0x2029, 0x200B, 0x3000, 0xA0}), u16({0x2029, 0x200B, 0x3000, 0xA0}), 0},
        {"nothing left", u16({0x01, 0x02}), QString(), 2},
        {"tab and CR go, a line feed stays", QStringLiteral("二\t行\r\n目"), QStringLiteral("二行\n目"), 2},
    };
    return list;
}

TEST(ControlText, TheCleaningItself)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        QString text = c.raw;
        EXPECT_EQ(PlainText::clean(text), c.dropped);
        EXPECT_EQ(text, c.clean);
        int total = 5;
        EXPECT_EQ(PlainText::cleaned(c.raw, &total), c.clean);
        EXPECT_EQ(total, 5 + c.dropped);
    }
}

QByteArray hy3(const QList<QByteArray> &names)
{
    QByteArray out;
    const qint16 n = qint16(names.size());
    out.append(reinterpret_cast<const char *>(&n), 2);
    for (const QByteArray &name : names) {
        const quint16 len = quint16(name.size());
        out.append(reinterpret_cast<const char *>(&len), 2);
        out.append(name);
        out.append(QByteArray(2 + 2 * kFareColumns, '\0'));
    }
    return out;
}

// Shift-JIS holds only C0 and DEL of these; they are dropped from the names as they are read, so a
// file that held them is written back without them, and a clean file comes back byte for byte.
TEST(ControlText, FareDataNames)
{
    struct Hy3Case
    {
        const char *what;
        QByteArray name;
        QString clean;
        int dropped;
    };
    const QList<Hy3Case> table{
        {"clean", Sjis::encode(QStringLiteral("北口")).bytes, QStringLiteral("北口"), 0},
        {"BEL and ESC", QByteArray("\x07Kita\x1B"), QStringLiteral("Kita"), 2},
        {"NUL inside", QByteArray("A\0B", 3), QStringLiteral("AB"), 1},
        {"tab and CR LF", Sjis::encode(QStringLiteral("北\t口\r\n")).bytes, QStringLiteral("北口\n"), 2},
        {"two lines", Sjis::encode(QStringLiteral("二行\n目")).bytes, QStringLiteral("二行\n目"), 0},
        {"DEL", QByteArray("\x7F"), QString(), 1},
    };
    for (const Hy3Case &c : table) {
        SCOPED_TRACE(c.what);
        const QByteArray file = hy3({c.name, QByteArray("\x01\x02", 2)});
        const FareFile::ReadResult r = FareFile::parse(file);
        ASSERT_EQ(r.status, FareFile::ReadStatus::Ok);
        ASSERT_EQ(r.records.size(), 2);
        EXPECT_EQ(r.records.at(0).Chimei, c.clean);
        EXPECT_EQ(r.records.at(1).Chimei, QString());
        EXPECT_EQ(r.dropped, c.dropped + 2);
        const FareFile::EncodeResult back = FareFile::encode(r.records);
        ASSERT_TRUE(back.error.isEmpty());
        if (c.dropped == 0) {
            EXPECT_EQ(back.bytes, hy3({c.name, QByteArray()}));
        }
        EXPECT_EQ(FareFile::parse(back.bytes).dropped, 0);
    }
    const QByteArray clean = hy3({Sjis::encode(QStringLiteral("北口")).bytes, QByteArray("Minami")});
    EXPECT_EQ(FareFile::encode(FareFile::parse(clean).records).bytes, clean);
}

TEST(ControlText, AnnouncementTexts)
{
    for (const Case &c : cases()) {
        if (c.raw.isEmpty() || Sjis::encode(c.raw).bytes.isEmpty() || !Sjis::encode(c.raw).ok() ||
            c.raw.contains(u'"') || c.raw.contains(u',') || c.raw.contains(u'\n'))
            continue; // only what Shift-JIS can carry on one line
        SCOPED_TRACE(c.what);
        const QByteArray line = "\"" + Sjis::encode(c.raw).bytes + "\",1,0\r\n";
        const AnnounceFile::ReadResult r = AnnounceFile::parse(line);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.entries.at(0).Text, c.clean);
        EXPECT_EQ(r.dropped, c.dropped);
    }
    // The separators stay what they are: only the text loses its controls.
    const AnnounceFile::ReadResult r = AnnounceFile::parse("\"\x07Next\",\t1,\t2\r\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.entries.at(0).Text, QStringLiteral("Next"));
    EXPECT_EQ(r.entries.at(0).StepFlag, 1);
    EXPECT_EQ(r.entries.at(0).SoundFlag, 2);
}

TEST(ControlText, EnglishNamesAndOverrides)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("1names.json"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QJsonObject stop{{"name", c.raw + QStringLiteral("前")}, {"en", c.raw + QStringLiteral(" Mae")}};
        f.write(QJsonDocument(QJsonObject{{"stops", QJsonArray{stop}}}).toJson());
        f.close();
        QString error;
        const std::optional<RouteNames> names = RouteNames::read(path, &error);
        ASSERT_TRUE(names) << error.toStdString();
        EXPECT_EQ(names->stops().at(0).name, c.clean + QStringLiteral("前"));
        // The English name is simplified too (its blanks and line breaks become one blank).
        if (!c.raw.contains(u'\t')) {
            EXPECT_EQ(names->stops().at(0).en, (c.clean + QStringLiteral(" Mae")).simplified());
        }
        // A fare data name cleaned the same way still matches its names file.
        EXPECT_TRUE(names->matches({PlainText::cleaned(c.raw + QStringLiteral("前"))}));

        const QJsonArray pair{c.raw + QStringLiteral("本町"), c.raw + QStringLiteral("ホンマチ")};
        const SpeechSettings s = SpeechSettings::fromJson(
            QJsonDocument(QJsonObject{{"overrides", QJsonArray{pair}}}).toJson(QJsonDocument::Compact));
        ASSERT_EQ(s.overrides.size(), 1);
        EXPECT_EQ(s.overrides.at(0).first, c.clean + QStringLiteral("本町"));
        EXPECT_EQ(s.overrides.at(0).second, c.clean + QStringLiteral("ホンマチ"));
    }
    // A tab in an English name is a blank; what is left at its ends goes.
    {
        const QString path = dir.filePath(QStringLiteral("2names.json"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"stops": [{"name": "北口", "en": "\u001b[1mKita\tguchi\u0007 \u202e"}]})");
        f.close();
        const std::optional<RouteNames> names = RouteNames::read(path, nullptr);
        ASSERT_TRUE(names);
        EXPECT_EQ(names->english(1), QStringLiteral("[1mKita guchi"));
    }
    // An override of controls only is none.
    const SpeechSettings none = SpeechSettings::fromJson(R"({"overrides": [["\u0007", "\u001b"]]})");
    EXPECT_TRUE(none.overrides.isEmpty());
}

} // namespace
