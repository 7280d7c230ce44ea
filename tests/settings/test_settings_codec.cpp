// SPDX-License-Identifier: MIT
// The settings record codec over bytes: layout, strings, defaults, short and odd files.
#include <gtest/gtest.h>

#include "base/Sjis.h"
#include "settings/SettingsRecord.h"

#include <QMap>
#include <QRandomGenerator>
#include <QtEndian>

namespace {

// Turns settings records into bytes and back, and checks the fixed offsets, the Shift-JIS strings,
// and what short, damaged or unwritable input gives. The records come largely from
// distinctNumbers(), whose empty strings keep the offsets of kOffsets valid, and
// withJapaneseStrings(), whose strings shift them. The parser starts from a base record given by
// the caller, and a field missing from the bytes keeps the base's value. at16() and at32() read
// signed little-endian numbers straight from the bytes, without the parser, and need the whole
// number to lie inside them.
qint32 at16(const QByteArray &b, qsizetype off)
{
    return qFromLittleEndian<qint16>(b.constData() + off);
}
qint32 at32(const QByteArray &b, qsizetype off)
{
    return qFromLittleEndian<qint32>(b.constData() + off);
}

// A record in which every number differs from its default and from every other field; strings
// are left empty so that the offsets are those of the fixed layout.
SettingsRecord distinctNumbers()
{
    SettingsRecord r = SettingsCodec::defaults({});
    int i = 0;
    for (const FieldDesc &f : kFields) {
        // Counts strings too, so a number follows from the field's place in kFields: the third
        // field, if narrow, gets 103, and the fourth, if wide, 0x01020304. Equal values would hide
        // two fields swapped in the file.
        ++i;
        if (f.kind == FieldKind::String)
            continue;
        // Wide fields get a value with all four bytes set, so a 16-bit write would show.
        f.setNumber(r, isWide(f.kind) ? 0x01020300 + i : 100 + i);
    }
    for (int c = 0; c < kCustColorCount; ++c)
        r.CustColors[c] = 0x00A00000 + c;
    // Cell 5 becomes {5, 1, 35}: the three numbers run differently from cell to cell, so a swapped
    // member or a cell off by one shows.
    for (int c = 0; c < kCellCount; ++c)
        r.Cells[c] = CellSetting{qint16(c), qint16(c % 4), qint16(40 - c)};
    return r;
}

SettingsRecord withJapaneseStrings()
{
    SettingsRecord r = distinctNumbers();
    int i = 0;
    for (const FieldDesc &f : kFields) {
        // Here the counter moves for strings alone, so each gets its own number. The text mixes
        // widths: the half-width ｶﾅ take one byte each, ～ and the kanji two.
        if (f.kind == FieldKind::String)
            *f.string(r) = QStringLiteral("/データ/系統%1～ｶﾅ").arg(++i);
    }
    r.Option.FixedDate = QStringLiteral("2009/01/05");
    return r;
}

TEST(SettingsRecord, FieldTableDefaultsAgreeWithTheStructs)
{
    // Defaults live in two places, the field table and the structs themselves, and a change to one
    // alone fails here.
    EXPECT_TRUE(SettingsCodec::defaults({}) == SettingsRecord{});
    const SettingsRecord d = SettingsCodec::defaults({QStringLiteral("2026/12/20"), 1234, 5678});
    EXPECT_EQ(d.Option.FixedDate, QStringLiteral("2026/12/20"));
    EXPECT_EQ(d.CtrlData.CtlLeft, 1234);
    EXPECT_EQ(d.CtrlData.CtlTop, 5678);
    EXPECT_EQ(d.CtrlData.ScrollSpeed, 1); // zero would be refused by the scroll bar
    EXPECT_EQ(d.Option.TsugiwaShowMode, -1);
}

TEST(SettingsRecord, FieldNamesAreUnique)
{
    for (int i = 0; i < kFieldCount; ++i) {
        // Compares addresses: a lookup gives one entry for a name, so of two entries with the same
        // name at least one fails.
        EXPECT_EQ(findField(QLatin1StringView(kFields[i].name)), &kFields[i]) << kFields[i].name;
    }
    EXPECT_EQ(findField(u"NoSuchField"), nullptr);
}

// SetOptionInfo sets every option once, option buttons only in their groups, and GetOptionInfo
// reads the same fields back.
TEST(SettingsRecord, SetOptionOrderNamesEveryOptionOnce)
{
    QMap<QString, int> seen;
    for (const OptionStep &step : kSetOptionOrder) {
        int n = 0;
        for (const char *name : step.fields) {
            // The slots a step doesn't use hold nullptr.
            if (!name)
                continue;
            ++n;
            const FieldDesc *f = findField(QLatin1StringView(name));
            ASSERT_NE(f, nullptr) << name;
            EXPECT_TRUE(isOptionField(*f)) << name;
            // Holds both ways: an option button outside a group fails, and so does any other field
            // inside one.
            EXPECT_EQ(f->kind == FieldKind::OptionFlag, step.kind == OptionStep::Kind::Group) << name;
            ++seen[QString::fromLatin1(name)];
        }
        // A group's default is an index into its fields, so for three buttons it must be 0, 1 or
        // 2; a step that is neither field nor group names nothing.
        if (step.kind == OptionStep::Kind::Field)
            EXPECT_EQ(n, 1);
        else if (step.kind == OptionStep::Kind::Group)
            EXPECT_TRUE(n >= 2 && step.groupDefault >= 0 && step.groupDefault < n) << step.fields[0];
        else
            EXPECT_EQ(n, 0);
    }
    int options = 0;
    for (const FieldDesc &f : kFields) {
        if (!isOptionField(f))
            continue;
        ++options;
        EXPECT_EQ(seen.value(QString::fromLatin1(f.name)), 1) << f.name;
    }
    // With every option counted once, an equal size shows that nothing else was named.
    EXPECT_EQ(seen.size(), options);
}

TEST(SettingsCodec, RecordWithEmptyStringsIs488Bytes)
{
    // An empty string still takes the two bytes of its count, and numbers have a fixed width, so
    // both records come to the same size.
    EXPECT_EQ(SettingsCodec::serialize(SettingsRecord{}).bytes.size(), kEmptyRecordSize);
    EXPECT_EQ(SettingsCodec::serialize(distinctNumbers()).bytes.size(), 488);
}

// Offsets in a record whose seventeen strings are empty, worked out from the layout by hand.
struct Offset
{
    const char *field;
    int offset;
};
// A string count or narrow number moves the next offset on by 2, a wide one by 4: SeiriNumColorOff
// at 6 puts SeiriNumColorOn1 at 10. A new field moves every row after it and the three constants
// below.
constexpr Offset kOffsets[] = {
    {"FareDataDir", 0},
    {"AnnounceDataDir", 2},
    // section 2 at 4
    {"SeiriNumShow", 4},
    {"SeiriNumColorOff", 6},
    {"SeiriNumColorOn1", 10},
    {"SeiriNumColorOn2", 14},
    {"SeiriNumMode", 18},
    {"SeiriNumZeroPad", 20},
    {"PanelAuto", 22},
    {"PanelIndividual", 24},
    {"PanelOffBuiltIn", 26},
    {"PanelOffUser", 28},
    {"PanelOn1BuiltIn", 30},
    {"PanelOn1User", 32},
    {"PanelOn2BuiltIn", 34},
    {"PanelOn2User", 36},
    {"PanelOffFile", 38},
    {"PanelOn1File", 40},
    {"PanelOn2File", 42},
    // section 3 at 44
    {"DigitBackColor", 44},
    {"DigitUnlitColor", 48},
    {"DigitLitColor", 52},
    {"InfoOrderShow", 56},
    {"InfoOrderCell", 58},
    {"InfoOrderFromZero", 60},
    {"InfoSeiriShow", 62},
    {"InfoSeiriCell", 64},
    {"InfoRouteShow", 66},
    {"InfoRouteCell", 68},
    {"InfoColumnShow", 70},
    {"InfoColumnNo", 72},
    {"InfoColumnCell", 74},
    // section 4 at 76
    {"ChimeiBackColor", 76},
    {"ChimeiTextColor", 80},
    {"ChimeiFont", 84},
    {"ChimeiFontBold", 86},
    {"TsugiwaShowMode", 88},
    {"TsugiwaTextColor", 90},
    {"TsugiwaFont", 94},
    {"TsugiwaFontBold", 96},
    // section 5 at 98
    {"RouteSetSound", 98},
    {"ResetSound", 100},
    {"StepSoundAlways", 102},
    {"StepSoundByColumn", 104},
    {"StepSoundSync", 106},
    {"StepSoundAsync", 108},
    {"StepSound", 110},
    {"StepSoundColumn", 112},
    {"StepSound1", 114},
    {"StepSound2", 116},
    {"StepSound3", 118},
    {"AnnounceSoundAlways", 120},
    {"AnnounceSoundByFlag", 122},
    {"AnnounceSoundSync", 124},
    {"AnnounceSoundAsync", 126},
    {"AnnounceSound", 128},
    {"AnnounceSound1", 130},
    {"AnnounceSound2", 132},
    {"AnnounceSound3", 134},
    // section 6 at 136
    {"UseSeiriPrev", 136},
    {"SeiriPlgPath", 138},
    {"DateUpdate", 140},
    {"DateHold", 142},
    {"DateFixed", 144},
    {"FixedDate", 146},
    // section 7 at 148
    {"InputPanel", 148},
    {"ScrollSpeed", 150},
    {"ScrollInterval", 154},
    {"LateNight", 158},
    {"PreviewOpen", 160},
    {"CtlLeft", 162},
    {"CtlTop", 166},
    // section 8 at 170
    {"FormLeft", 170},
    {"FormTop", 174},
};
// FormTop ends at 174 + 4 = 178; the two-byte cell count sits at 246, and forty cells of 6 bytes
// from 248 end at 488, the size of the whole record.
constexpr int kCustColorsAt = 178, kCellCountAt = 246, kCellsAt = 248;

TEST(SettingsCodec, EveryFieldSitsAtItsOffset)
{
    ASSERT_EQ(int(std::size(kOffsets)), kFieldCount) << "every field has a row";
    SettingsRecord r = distinctNumbers();
    const QByteArray b = SettingsCodec::serialize(r).bytes;
    for (const Offset &o : kOffsets) {
        const FieldDesc *f = findField(QLatin1StringView(o.field));
        ASSERT_NE(f, nullptr) << o.field;
        if (f->kind == FieldKind::String)
            EXPECT_EQ(at16(b, o.offset), 0) << o.field;
        else if (isWide(f->kind))
            EXPECT_EQ(at32(b, o.offset), f->number(r)) << o.field;
        else
            EXPECT_EQ(at16(b, o.offset), f->number(r)) << o.field;
    }
    for (int c = 0; c < kCustColorCount; ++c)
        EXPECT_EQ(at32(b, kCustColorsAt + 4 * c), 0x00A00000 + c);
    EXPECT_EQ(at16(b, kCellCountAt), 40);
    for (int c = 0; c < kCellCount; ++c) {
        EXPECT_EQ(at16(b, kCellsAt + 6 * c), c) << "Shift of cell " << c + 1;
        EXPECT_EQ(at16(b, kCellsAt + 6 * c + 2), c % 4) << "ZeroMode of cell " << c + 1;
        EXPECT_EQ(at16(b, kCellsAt + 6 * c + 4), 40 - c) << "FillZero of cell " << c + 1;
    }
}

TEST(SettingsCodec, ByteExactRoundTrip)
{
    const SettingsRecord r = withJapaneseStrings();
    const SettingsCodec::Serialized first = SettingsCodec::serialize(r);
    ASSERT_TRUE(first.problems.isEmpty());
    const SettingsCodec::ParseResult p = SettingsCodec::parse(first.bytes, SettingsCodec::defaults({}));
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(p.consumed, first.bytes.size());
    EXPECT_TRUE(p.record == r);
    // Hex makes a failure readable, and comparing bytes also covers whatever the record's own
    // comparison leaves out.
    EXPECT_EQ(SettingsCodec::serialize(p.record).bytes.toHex(), first.bytes.toHex());
}

TEST(SettingsCodec, StringIsShiftJisWithItsByteCount)
{
    SettingsRecord r;
    r.Option.FareDataDir = QStringLiteral("12系統A");   // 5 characters, 7 bytes
    r.Option.AnnounceDataDir = QStringLiteral("①髙～"); // 3 characters, 6 bytes
    const QByteArray b = SettingsCodec::serialize(r).bytes;
    // Two bytes of count, low byte first, then 7 of text: 2 digits, 2 kanji of two bytes each, and
    // the A. The next string starts straight after, at 9, with no terminator.
    EXPECT_EQ(b.left(9).toHex(' '), QByteArray("07 00 31 32 8c 6e 93 9d 41"));
    EXPECT_EQ(b.mid(9, 8).toHex(' '), QByteArray("06 00 87 40 fb fc 81 60"));
    EXPECT_EQ(b.size(), kEmptyRecordSize + 13);
    const SettingsRecord back = SettingsCodec::parse(b, SettingsRecord{}).record;
    EXPECT_EQ(back.Option.FareDataDir, r.Option.FareDataDir);
    EXPECT_EQ(back.Option.AnnounceDataDir, r.Option.AnnounceDataDir);
}

TEST(SettingsCodec, MinusOneListIndexIsFFFF)
{
    SettingsRecord r;
    r.Option.ChimeiFont = -1;
    r.Option.SeiriNumMode = -1;
    r.Option.InfoColumnNo = -1;
    const QByteArray b = SettingsCodec::serialize(r).bytes;
    EXPECT_EQ(b.mid(84, 2).toHex(), QByteArray("ffff"));
    EXPECT_EQ(b.mid(18, 2).toHex(), QByteArray("ffff"));
    // The base holds no -1, so the values must come from the bytes, and FFFF has to be read as
    // signed and not as 65535.
    const SettingsRecord back = SettingsCodec::parse(b, distinctNumbers()).record;
    EXPECT_EQ(back.Option.ChimeiFont, -1);
    EXPECT_EQ(back.Option.SeiriNumMode, -1);
    EXPECT_EQ(back.Option.InfoColumnNo, -1);
}

TEST(SettingsCodec, StoredCellCountIsIgnoredAndFortyEntriesRead)
{
    const SettingsRecord r = distinctNumbers();
    const QByteArray good = SettingsCodec::serialize(r).bytes;
    for (qint16 stored : {qint16(0), qint16(99), qint16(-1)}) {
        QByteArray b = good;
        qToLittleEndian<qint16>(stored, b.data() + kCellCountAt);
        const SettingsCodec::ParseResult p = SettingsCodec::parse(b, SettingsCodec::defaults({}));
        EXPECT_TRUE(p.complete) << stored;
        // The parser keeps the stored number as it is, though it reads forty cells; the writer
        // puts 40 in its place.
        EXPECT_EQ(p.record.CellCount, stored);
        EXPECT_TRUE(p.record.Cells == r.Cells) << "CellCount " << stored;
        EXPECT_EQ(at16(SettingsCodec::serialize(p.record).bytes, kCellCountAt), 40) << "written as 40";
    }
}

TEST(SettingsCodec, ShortFileGivesDefaultsFromWhereItEnds)
{
    const SettingsRecord full = withJapaneseStrings();
    const QByteArray b = SettingsCodec::serialize(full).bytes;
    // The date, 7 and 8 differ from both the values in the file and the plain defaults, so a field
    // taken from the wrong record shows.
    const SettingsRecord base = SettingsCodec::defaults({QStringLiteral("2026/12/20"), 7, 8});

    // Every cut point: each field is either read whole or keeps its default, in file order.
    for (qsizetype len = 0; len <= b.size(); ++len) {
        const SettingsCodec::ParseResult p = SettingsCodec::parse(QByteArrayView(b).first(len), base);
        ASSERT_LE(p.consumed, len);
        EXPECT_EQ(p.complete, len == b.size());
        SettingsRecord got = p.record;
        for (int i = 0; i < kFieldCount; ++i) {
            const FieldDesc &f = kFields[i];
            // One index splits the fields: those below firstMissingField come from the file, it
            // and those after it from the base.
            const SettingsRecord &want = i < p.firstMissingField ? full : base;
            if (f.kind == FieldKind::String)
                ASSERT_EQ(*f.string(got), *f.string(const_cast<SettingsRecord &>(want))) << f.name << " cut " << len;
            else
                ASSERT_EQ(f.number(got), f.number(want)) << f.name << " cut " << len;
        }
    }
}

struct Cut
{
    const char *name;
    qsizetype length;
    const char *firstMissing; // nullptr: sections 1 to 8 complete
};

TEST(SettingsCodec, CutPointsEndWhereExpected)
{
    // All strings empty: the offsets of kOffsets hold.
    const QByteArray b = SettingsCodec::serialize(distinctNumbers()).bytes;
    // A cut at 152 leaves two of the four bytes of ScrollSpeed (150 to 153), so it counts as
    // missing; at 174 FormLeft is whole and FormTop has nothing. From 178 on, no field is missing,
    // though colours and cells may be.
    const Cut cuts[] = {
        {"empty file", 0, "FareDataDir"},           {"half a string count", 1, "FareDataDir"},
        {"inside a colour", 8, "SeiriNumColorOff"}, {"half of ScrollSpeed", 152, "ScrollSpeed"},
        {"just before FormTop", 174, "FormTop"},    {"after section 8", 178, nullptr},
        {"inside the cells", 300, nullptr},
    };
    const SettingsRecord base = SettingsCodec::defaults({});
    for (const Cut &c : cuts) {
        const SettingsCodec::ParseResult p = SettingsCodec::parse(QByteArrayView(b).first(c.length), base);
        // The distance from the start of kFields is the field's index; with nothing missing,
        // kFieldCount is expected, one past the last.
        const int want = c.firstMissing ? int(findField(QLatin1StringView(c.firstMissing)) - kFields) : kFieldCount;
        EXPECT_EQ(p.firstMissingField, want) << c.name;
    }
    // A string whose count runs past the end is missing, not cut short.
    QByteArray s("\x10\x00"
                 "abc",
                 5);
    // The count says 16 with three bytes behind it. The length 5 is given because the zero byte in
    // the count would otherwise end the literal early.
    const SettingsCodec::ParseResult p = SettingsCodec::parse(s, base);
    EXPECT_EQ(p.firstMissingField, 0);
    EXPECT_TRUE(p.record.Option.FareDataDir.isEmpty());
}

TEST(SettingsCodec, ScrollSpeedBeyondTheEndKeepsItsDefaultOfOne)
{
    // InputPanel takes bytes 148 and 149 and ScrollSpeed starts at 150, so the cut falls exactly
    // between them.
    const QByteArray b = SettingsCodec::serialize(distinctNumbers()).bytes.first(150);
    const SettingsRecord r = SettingsCodec::parse(b, SettingsCodec::defaults({})).record;
    EXPECT_EQ(r.CtrlData.InputPanel, distinctNumbers().CtrlData.InputPanel);
    EXPECT_EQ(r.CtrlData.ScrollSpeed, 1);
    EXPECT_EQ(r.Form.FormLeft, 0);
}

TEST(SettingsCodec, ArbitraryBytesNeverCrash)
{
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    QRandomGenerator gen(20261220);
    const QByteArray good = SettingsCodec::serialize(withJapaneseStrings()).bytes;
    for (int round = 0; round < 2000; ++round) {
        QByteArray b;
        // Odd rounds are pure noise of 0 to 1199 bytes; even ones take a valid record and change
        // up to eight bytes, so the damage falls inside an otherwise readable layout.
        if (round % 2) {
            b.resize(gen.bounded(1200));
            for (char &c : b)
                c = char(gen.bounded(256));
        } else {
            b = good;
            for (int k = 0; k < 8; ++k)
                b[gen.bounded(int(b.size()))] = char(gen.bounded(256));
        }
        const SettingsCodec::ParseResult p = SettingsCodec::parse(b, SettingsRecord{});
        ASSERT_LE(p.consumed, b.size());
        // Whatever was read can be written again.
        SettingsCodec::serialize(p.record);
    }
}

TEST(SettingsCodec, UnrepresentableStringIsWrittenEmptyAndReported)
{
    SettingsRecord r = distinctNumbers();
    r.Option.StepSound = QStringLiteral("/home/ana/Música/chime.wav"); // ú is not in code page 932
    r.Option.SeiriPlgPath = QStringLiteral("/opt/tickets/A.4SP");
    r.Option.PanelOffFile = QString(70000, QLatin1Char('x')); // more bytes than the count can say
    ASSERT_FALSE(Sjis::representable(r.Option.StepSound));

    const SettingsCodec::Serialized s = SettingsCodec::serialize(r);
    ASSERT_EQ(s.problems.size(), 2);
    // Problems come in file order, not in the order the fields were set above: PanelOffFile lies
    // before StepSound.
    EXPECT_EQ(s.problems[0].field, QStringLiteral("PanelOffFile"));
    EXPECT_EQ(s.problems[0].reason, SettingsCodec::StringProblem::Reason::TooLong);
    EXPECT_EQ(s.problems[1].field, QStringLiteral("StepSound"));
    EXPECT_EQ(s.problems[1].reason, SettingsCodec::StringProblem::Reason::Unrepresentable);
    EXPECT_EQ(s.problems[1].charIndex, 11); // "/home/ana/M" comes before it

    const SettingsRecord back = SettingsCodec::parse(s.bytes, SettingsRecord{}).record;
    // An unwritable string becomes a count of zero and no text, so the fields after it still line
    // up.
    EXPECT_TRUE(back.Option.StepSound.isEmpty());
    EXPECT_TRUE(back.Option.PanelOffFile.isEmpty());
    EXPECT_EQ(back.Option.SeiriPlgPath, r.Option.SeiriPlgPath);
    EXPECT_EQ(back.Option.StepSoundColumn, r.Option.StepSoundColumn);
    EXPECT_TRUE(back.Cells == r.Cells);
}

} // namespace
