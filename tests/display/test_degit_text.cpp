// SPDX-License-Identifier: MIT
// The pure side of the digit element: the text of the lit layer, and which segments light.
#include <gtest/gtest.h>

#include "common/TableRows.h"
#include "display/SevenSegment.h"
#include "display/V_Edavo.h"

namespace {

using TestSupport::PrintTo;

struct TextCase
{
    const char *name;
    int FillZero;
    int ZeroMode;
    int Shift;
    QVariant value;
    const char *shown; // Keta 3; a blank is a position showing only the unlit 8
};

// Every row of the examples for a three-digit element.
const TextCase kCases[] = {
    {"plain_180", 0, 0, 0, 180, "180"},
    {"plain_5_right_aligned", 0, 0, 0, 5, "  5"},
    {"mode0_zero_blank", 0, 0, 0, 0, "   "},
    {"mode0_empty_blank", 0, 0, 0, QString(), "   "},
    {"mode1_zero_shows_0", 0, 1, 0, 0, "  0"},
    {"mode1_empty_shows_0", 0, 1, 0, QString(), "  0"},
    {"mode0_minus_one_keeps_minus", 0, 0, 0, -1, " -1"},
    {"mode2_minus_one_shows_0", 0, 2, 0, -1, "  0"},
    {"mode2_zero_blank", 0, 2, 0, 0, "   "},
    {"mode3_empty_shows_0", 0, 3, 0, QString(), "  0"},
    {"fill3_5", 3, 0, 0, 5, "005"},
    {"fill3_mode0_zero_blank_before_fill", 3, 0, 0, 0, "   "},
    {"fill3_mode1_zero_filled", 3, 1, 0, 0, "000"},
    {"fill2_7", 2, 0, 0, 7, " 07"},
    {"shift1_5", 0, 0, 1, 5, " 5 "},
    {"fill2_shift1_5", 2, 0, 1, 5, "05 "},
    {"fill3_shift1_last_three", 3, 0, 1, 5, "05 "},
    {"wide_value_last_three", 0, 0, 0, 1234, "234"},
    {"fill3_minus5_last_three", 3, 0, 0, -5, "005"},
    {"one_blank_text", 0, 0, 0, QStringLiteral(" "), "   "},
};

class DegitTextTable : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(DegitTextTable, ShowsTheExample)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(DegitText(c.value, c.ZeroMode, c.FillZero, c.Shift, 3), QString::fromUtf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(Keta3, DegitTextTable, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DegitText, NumericTextsCountAsNumbers)
{
    // A text that reads as 0 is zero; a text that reads as a number is filled.
    EXPECT_EQ(DegitText(QStringLiteral("0"), 0, 0, 0, 3), QStringLiteral("   "));
    EXPECT_EQ(DegitText(QStringLiteral("00"), 1, 0, 0, 3), QStringLiteral("  0"));
    EXPECT_EQ(DegitText(QStringLiteral("-1"), 2, 0, 0, 3), QStringLiteral("  0"));
    EXPECT_EQ(DegitText(QStringLiteral("7"), 0, 3, 0, 3), QStringLiteral("007"));
    // Rounded to a whole number when filled; a wider number keeps all its digits.
    EXPECT_EQ(DegitText(12.6, 0, 2, 0, 3), QStringLiteral(" 13"));
    EXPECT_EQ(DegitText(98765, 0, 2, 0, 5), QStringLiteral("98765"));
    // Blanks and words are no numbers: never filled, drawn as they are.
    EXPECT_EQ(DegitText(QStringLiteral("  "), 0, 3, 0, 3), QStringLiteral("   "));
    EXPECT_EQ(DegitText(QStringLiteral("AB"), 0, 3, 0, 3), QStringLiteral(" AB"));
}

TEST(DegitText, ModesOutsideTheTableChangeNothing)
{
    EXPECT_EQ(DegitText(0, -1, 0, 0, 3), QStringLiteral("  0"));
    EXPECT_EQ(DegitText(QString(), 7, 0, 0, 3), QStringLiteral("   "));
    EXPECT_EQ(DegitText(-1, 9, 0, 0, 3), QStringLiteral(" -1"));
}

TEST(DegitText, AlwaysKetaCharacters)
{
    for (int keta = 1; keta <= 15; ++keta) {
        EXPECT_EQ(DegitText(123456789, 0, 0, 0, keta).size(), keta) << keta;
        EXPECT_EQ(DegitText(QString(), 0, 0, 0, keta).size(), keta) << keta;
    }
}

TEST(SegmentMasks, DigitsBlankAndMinus)
{
    using namespace SevenSegment;
    struct Row
    {
        QChar ch;
        quint8 mask;
    };
    const Row rows[] = {
        {u'0', A | B | C | D | E | F},
        {u'1', B | C},
        {u'2', A | B | D | E | G},
        {u'3', A | B | C | D | G},
        {u'4', B | C | F | G},
        {u'5', A | C | D | F | G},
        {u'6', A | C | D | E | F | G},
        {u'7', A | B | C},
        {u'8', kAll},
        {u'9', A | B | C | D | F | G},
        {u' ', 0},
        {u'-', G},
        {u'E', A | D | E | F | G},
        {u'あ', 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(mask(r.ch), r.mask) << QString(r.ch).toStdString();
}

TEST(SegmentMasks, FacesByStyle)
{
    using SevenSegment::Face;
    EXPECT_EQ(SevenSegment::faceFor(1), Face::Upright);
    EXPECT_EQ(SevenSegment::faceFor(2), Face::Thin);
    for (int other : {0, 3, -1, 99})
        EXPECT_EQ(SevenSegment::faceFor(other), Face::Slanted) << other;
}

} // namespace
