// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "base/Sjis.h"
#include "common/TableRows.h"
#include "supportlib/QVP4Res.h"

namespace {

using TestSupport::PrintTo;

struct RoundTrip
{
    const char *name;
    const char16_t *text;
    QByteArray bytes;
};

class SjisRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(SjisRoundTrip, EncodesAndDecodesExactly)
{
    const RoundTrip &c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    const Sjis::Encoded e = Sjis::encode(text);
    ASSERT_TRUE(e.ok()) << c.name;
    EXPECT_EQ(e.bytes.toHex(' '), c.bytes.toHex(' '));
    EXPECT_EQ(Sjis::decode(c.bytes), text);
}

INSTANTIATE_TEST_SUITE_P(CodePage932, SjisRoundTrip,
                         ::testing::Values(RoundTrip{"fullwidth_tilde", u"～", QByteArray("\x81\x60", 2)},
                                           RoundTrip{"fullwidth_minus", u"－", QByteArray("\x81\x7C", 2)},
                                           RoundTrip{"circled_one", u"①", QByteArray("\x87\x40", 2)},
                                           RoundTrip{"ibm_extension_taka", u"髙", QByteArray("\xFB\xFC", 2)},
                                           RoundTrip{"halfwidth_katakana", u"ｶﾞｲｺｳ",
                                                     QByteArray("\xB6\xDE\xB2\xBA\xB3", 5)},
                                           RoundTrip{"ascii_and_kanji", u"12系統A",
                                                     QByteArray("12\x8C\x6E\x93\x9D"
                                                                "A",
                                                                7)},
                                           RoundTrip{"empty", u"", QByteArray()}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Sjis, UnrepresentableCharacterIsReportedNotReplaced)
{
    // U+301C WAVE DASH has no code of its own in 932 (81 60 is ～ U+FF5E); an emoji has none either.
    const Sjis::Encoded wave = Sjis::encode(u"駅〜前");
    EXPECT_FALSE(wave.ok());
    EXPECT_EQ(wave.badIndex, 1);
    EXPECT_EQ(wave.bytes, QByteArray("\x89\x77", 2));

    const Sjis::Encoded emoji = Sjis::encode(QString::fromUtf8("ab\xF0\x9F\x9A\x8C"));
    EXPECT_EQ(emoji.badIndex, 2);
    EXPECT_FALSE(Sjis::representable(u"한"));
    EXPECT_TRUE(Sjis::representable(u"次は"));
}

// How messages name the character encode() stopped at.
TEST(Sjis, CharacterAtNamesTheWholeCharacterAndItsCodePoint)
{
    const struct
    {
        const char *name;
        QString text;
        qsizetype index;
        QString said;
    } cases[] = {
        {"a letter of the BMP", QStringLiteral("Grüße"), 2, QStringLiteral("'ü' (U+00FC)")},
        {"Hangul", QStringLiteral("종점"), 1, QStringLiteral("'점' (U+C810)")},
        {"a surrogate pair is one character", QStringLiteral("駅前😀"), 2, QStringLiteral("'😀' (U+1F600)")},
        {"a control character by its code point", QStringLiteral("a\u0085b"), 1, QStringLiteral("U+0085")},
        {"a lone high surrogate", QString(QChar(0xD83D)), 0, QStringLiteral("U+D83D")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sjis::characterAt(c.text, c.index).toStdString(), c.said.toStdString());
    }
    // The character encode() stops at, named whole.
    const QString text = QStringLiteral("駅前😀");
    EXPECT_EQ(Sjis::characterAt(text, Sjis::encode(text).badIndex).toStdString(), "'😀' (U+1F600)");
}

TEST(Sjis, InvalidBytesDecodeToReplacementCharacter)
{
    const QChar fffd(QChar::ReplacementCharacter);
    // a lone lead byte at the end
    EXPECT_EQ(Sjis::decode(QByteArray("A\x8C", 2)), QStringLiteral("A") + fffd);
    // a lead byte followed by a byte that cannot trail keeps the following character
    EXPECT_EQ(Sjis::decode(QByteArray("\x81 ", 2)), QString(fffd) + QStringLiteral(" "));
    // the second half of a character alone
    EXPECT_EQ(Sjis::decode(QByteArray("\x6E", 1)), QStringLiteral("n")); // a trail byte in ASCII range is ASCII
    EXPECT_EQ(Sjis::decode(QByteArray("\xFD", 1)), QString(fffd));
}

TEST(ByteText, LenAndMidOnMixedWidthText)
{
    const QByteArray text = Sjis::encode(u"次はｶA駅").bytes; // 2+2+1+1+2 bytes
    EXPECT_EQ(LenB_ASCII(text), 8);
    EXPECT_EQ(Sjis::decode(MidB_ASCII(text, 1, 2)), QStringLiteral("次"));
    EXPECT_EQ(Sjis::decode(MidB_ASCII(text, 5, 1)), QStringLiteral("ｶ"));
    EXPECT_EQ(Sjis::decode(MidB_ASCII(text, 7, 5)), QStringLiteral("駅")); // fewer bytes at the end
    EXPECT_TRUE(MidB_ASCII(text, 9, 2).isEmpty());                         // none past it
    EXPECT_EQ(MidB_ASCII(text, 2, 2), text.mid(1, 2));                     // a cut character keeps its bytes
    EXPECT_EQ(Sjis::decode(MidB_ASCII(text, 2, 1)).size(), 1);
}

} // namespace
