// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <cstring>
#include <functional>

#include "base/Sjis.h"
#include "common/TableRows.h"
#include "common/TestSupport.h"
#include "supportlib/Plugin.h"
#include "supportlib/QVP4Res.h"

namespace {

// The bytes go unconverted to the QV4_ calls, which read Shift-JIS, and elsewhere through
// QString::fromUtf8. The two readings agree as long as the source folder has an ASCII path.
QByteArray samplePath(const char *name)
{
    return QByteArray(VED4_SOURCE_ROOT "/data/plugins/") + name;
}

// A small valid plug-in that uses every ability; the refusal table breaks it one way at a time.
const char kFull[] = R"({
  "format": "ved4-ticket-plugin", "version": 1,
  "comment": ["line one", "line two"],
  "info": {"PrevWidth": 200, "PrevHeight": 80, "CanDate": 1, "CanTime": 1, "CanRouteNo": 1, "CanChimei": 1,
           "CanBarcode": 1, "BarcodeNum": 1, "RouteMax": 99, "BarcodeRouteMode": 1, "StopFrom": 1, "StopTo": 50,
           "CorpSwitch": 1},
  "companies": ["東西バス", "南北交通"],
  "items": [
    {"type": "text", "rect": [0, 0, 100, 60], "text": "{number}", "size": 40},
    {"type": "text", "rect": [100, 0, 100, 20], "text": "{chimei} {date} {time} {route:3} {stop} {corp}"},
    {"type": "line", "from": [0, 60], "to": [200, 60]},
    {"type": "frame", "rect": [0, 0, 200, 80], "corps": [1]},
    {"type": "barcode", "rect": [100, 40, 100, 20], "symbology": "nw7", "data": "A{route:2}{number:3}A"}
  ]
})";

// Parses the text anew on each call, so a case can change its object without touching what the
// next case starts from.
QJsonObject full()
{
    return QJsonDocument::fromJson(kFull).object();
}

// Sets one key of the info block. An undefined value removes the key instead, which is how a case
// says "missing"; a JSON null would still leave the key there.
QJsonObject withInfo(QJsonObject o, const char *key, const QJsonValue &value)
{
    QJsonObject info = o.value("info").toObject();
    if (value.isUndefined())
        info.remove(QLatin1String(key));
    else
        info.insert(QLatin1String(key), value);
    // toObject() gave a copy, so the changed block has to be put back; otherwise the edit would be
    // lost.
    o.insert("info", info);
    return o;
}

// The same copy, change and put back, two levels deep: the item goes back into the list and the
// list into the object. The index must name an existing item.
QJsonObject withItem(QJsonObject o, int index, const char *key, const QJsonValue &value)
{
    QJsonArray items = o.value("items").toArray();
    QJsonObject item = items.at(index).toObject();
    item.insert(QLatin1String(key), value);
    items.replace(index, item);
    o.insert("items", items);
    return o;
}

// The full plug-in without bar codes and companies: the base of the cases about those fields.
QJsonObject plain()
{
    QJsonObject o = full();
    QJsonArray items = o.value("items").toArray();
    // The bar code at index 4 goes before the frame at index 3. Removing from the back keeps the
    // remaining index valid.
    items.removeAt(4);
    items.removeAt(3);
    // The text at index 1 is replaced because it prints {corp}, which makes no sense once the
    // companies are gone.
    items.replace(1, QJsonObject{{"type", "text"}, {"rect", QJsonArray{100, 0, 100, 20}}, {"text", "{chimei}"}});
    o.insert("items", items);
    o.remove("companies");
    // These keys have to go together with the items and the company list: the reader refuses
    // bar-code settings without CanBarcode, and CorpSwitch and companies without each other.
    for (const char *key :
         {"CanBarcode", "BarcodeNum", "RouteMax", "BarcodeRouteMode", "StopFrom", "StopTo", "CorpSwitch"})
        o = withInfo(o, key, QJsonValue::Undefined);
    return o;
}

QByteArray bytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

using TestSupport::PrintTo;

// One row of the refusal table. The name also becomes the test name, so it has to stay distinct
// after punctuation is replaced.
struct Refusal
{
    const char *name;
    // A function rather than ready bytes, so the input, sometimes large, is built only when its
    // case runs.
    std::function<QByteArray()> make;
    const char *why; // a piece of the reason, so each case is refused for the reason it names
};

// Used on both sides of the limit: 256 items are accepted and 257 refused.
QByteArray manyItems(int count)
{
    // Starts from plain(), because full() promises one bar code through BarcodeNum and would be
    // refused for that once its items are replaced by lines.
    QJsonObject o = plain();
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{"type", "line"}, {"from", QJsonArray{0, 0}}, {"to", QJsonArray{1, 1}}});
    o.insert("items", items);
    return bytes(o);
}

// Most rows change a single thing in a valid plug-in, often by the smallest step: StopFrom 51
// against StopTo 50, company index 2 with two companies, a field width of 11 or 0. The oversized
// input is valid JSON followed by blanks, so nothing but its size can be the reason.
const Refusal kRefusals[] = {
    {"empty bytes", [] { return QByteArray(); }, "not a JSON object"},
    {"plain text", [] { return QByteArray("整理券プラグイン"); }, "not a JSON object"},
    {"top level is an array", [] { return QByteArray("[1, 2]"); }, "not a JSON object"},
    {"cut in the middle", [] { return QByteArray(kFull).left(200); }, "not a JSON object"},
    {"Shift-JIS instead of UTF-8", [] { return Sjis::encode(QString::fromUtf8(kFull)).bytes; }, "not UTF-8"},
    {"binary garbage", [] { return QByteArray("\x00\xff\xfe{\x01", 5); }, "not UTF-8"},
    {"deeply nested", [] { return QByteArray(100000, '['); }, "not a JSON object"},
    {"larger than the limit", [] { return bytes(full()).append(QByteArray(TicketPlugin::kMaxFileSize, ' ')); },
     "larger than"},
    {"other format tag",
     [] {
         QJsonObject o = full();
         o["format"] = "something-else";
         return bytes(o);
     },
     "format"},
    {"no format tag",
     [] {
         QJsonObject o = full();
         o.remove("format");
         return bytes(o);
     },
     "format"},
    {"future version",
     [] {
         // A version above 1 is refused outright instead of being read as far as it is understood.
         QJsonObject o = full();
         o["version"] = 2;
         return bytes(o);
     },
     "version"},
    {"unknown top-level key",
     [] {
         // Unknown keys are an error rather than skipped, so a misspelt key is reported to whoever
         // writes the layout.
         QJsonObject o = full();
         o["script"] = "rm -rf /";
         return bytes(o);
     },
     "unknown key"},
    {"no info",
     [] {
         QJsonObject o = full();
         o.remove("info");
         return bytes(o);
     },
     "info: missing"},
    {"no width", [] { return bytes(withInfo(full(), "PrevWidth", QJsonValue::Undefined)); }, "PrevWidth: missing"},
    {"negative width", [] { return bytes(withInfo(full(), "PrevWidth", -220)); }, "PrevWidth"},
    {"zero height", [] { return bytes(withInfo(full(), "PrevHeight", 0)); }, "PrevHeight"},
    {"huge height", [] { return bytes(withInfo(full(), "PrevHeight", 3e9)); }, "PrevHeight"},
    {"fractional width", [] { return bytes(withInfo(full(), "PrevWidth", 220.5)); }, "whole number"},
    {"width as text", [] { return bytes(withInfo(full(), "PrevWidth", "220")); }, "not a number"},
    {"CanDate 2", [] { return bytes(withInfo(full(), "CanDate", 2)); }, "CanDate"},
    {"unknown info key", [] { return bytes(withInfo(full(), "CanSing", 1)); }, "unknown key"},
    {"BarcodeNum without CanBarcode", [] { return bytes(withInfo(plain(), "BarcodeNum", 2)); }, "without CanBarcode"},
    {"stop range without CanBarcode", [] { return bytes(withInfo(plain(), "StopTo", 9)); }, "without CanBarcode"},
    {"barcode item without CanBarcode",
     [] {
         // Turning CanBarcode off would also make the other bar-code settings invalid. They are
         // removed so that the item itself is what remains to be refused.
         QJsonObject o = withInfo(full(), "CanBarcode", 0);
         for (const char *k : {"BarcodeNum", "RouteMax", "BarcodeRouteMode", "StopFrom", "StopTo"})
             o = withInfo(o, k, QJsonValue::Undefined);
         return bytes(o);
     },
     "barcode without CanBarcode"},
    {"CanBarcode with no code", [] { return bytes(withInfo(full(), "BarcodeNum", 0)); }, "BarcodeNum"},
    {"BarcodeNum not the codes drawn", [] { return bytes(withInfo(full(), "BarcodeNum", 2)); }, "BarcodeNum"},
    {"RouteMax 0 with bar codes", [] { return bytes(withInfo(full(), "RouteMax", 0)); }, "RouteMax"},
    {"StopFrom above StopTo", [] { return bytes(withInfo(full(), "StopFrom", 51)); }, "StopFrom above StopTo"},
    {"negative StopFrom", [] { return bytes(withInfo(full(), "StopFrom", -1)); }, "StopFrom"},
    {"CorpSwitch without companies", [] { return bytes(withInfo(plain(), "CorpSwitch", 1)); }, "CorpSwitch"},
    {"companies without CorpSwitch", [] { return bytes(withInfo(full(), "CorpSwitch", 0)); }, "CorpSwitch"},
    {"negative CorpSwitch", [] { return bytes(withInfo(full(), "CorpSwitch", -1)); }, "CorpSwitch"},
    {"empty company name",
     [] {
         // The second name is a single blank: a name made only of blanks counts as empty.
         QJsonObject o = full();
         o["companies"] = QJsonArray{"東西バス", " "};
         return bytes(o);
     },
     "empty name"},
    {"companies not a list",
     [] {
         QJsonObject o = full();
         o["companies"] = "東西バス";
         return bytes(o);
     },
     "companies"},
    {"{date} without CanDate", [] { return bytes(withInfo(full(), "CanDate", 0)); }, "{date} without CanDate"},
    {"{chimei} without CanChimei", [] { return bytes(withInfo(plain(), "CanChimei", 0)); }, "{chimei} without"},
    {"comment too long",
     [] {
         // Text is an allowed form for a comment, so only its 5000 characters can be the reason
         // here.
         QJsonObject o = full();
         o["comment"] = QString(5000, QLatin1Char('x'));
         return bytes(o);
     },
     "comment"},
    {"comment a number",
     [] {
         QJsonObject o = full();
         o["comment"] = 5;
         return bytes(o);
     },
     "comment"},
    {"no items",
     [] {
         QJsonObject o = full();
         o["items"] = QJsonArray();
         return bytes(o);
     },
     "items"},
    {"too many items", [] { return manyItems(257); }, "items"},
    {"too much text in all",
     [] {
         // 20 texts of 450 characters make 9000. The count of items is far below 256 and each text
         // passes alone, so it is the limit on their sum that is met.
         QJsonObject o = plain();
         QJsonArray items;
         for (int i = 0; i < 20; ++i)
             items.append(
                 QJsonObject{{"type", "text"}, {"rect", QJsonArray{0, 0, 9, 9}}, {"text", QString(450, u'券')}});
         o.insert("items", items);
         return bytes(o);
     },
     "characters of text in all"},
    {"bad paper colour",
     [] {
         // QColor would understand a name such as "white", but the reader does not take colour
         // names.
         QJsonObject o = full();
         o["paper"] = "white";
         return bytes(o);
     },
     "colour"},
    {"unknown item type", [] { return bytes(withItem(full(), 2, "type", "script")); }, "unknown type"},
    {"unknown item key", [] { return bytes(withItem(full(), 0, "onDraw", "x")); }, "unknown key"},
    {"unknown field", [] { return bytes(withItem(full(), 0, "text", "{fare}")); }, "unknown field"},
    {"brace not closed", [] { return bytes(withItem(full(), 0, "text", "No.{number")); }, "without its }"},
    {"lone closing brace", [] { return bytes(withItem(full(), 0, "text", "No.}")); }, "lone }"},
    {"width on the stop name", [] { return bytes(withItem(full(), 0, "text", "{chimei:3}")); }, "bad width"},
    {"width too large", [] { return bytes(withItem(full(), 0, "text", "{number:11}")); }, "bad width"},
    {"width zero", [] { return bytes(withItem(full(), 0, "text", "{number:0}")); }, "bad width"},
    {"negative rect width",
     [] {
         return bytes(withItem(full(), 0, "rect", QJsonArray{0, 0, -5, 10}));
     },
     "negative"},
    {"rect of three numbers",
     [] {
         return bytes(withItem(full(), 0, "rect", QJsonArray{0, 0, 5}));
     },
     "4 numbers"},
    {"rect far outside",
     [] {
         return bytes(withItem(full(), 0, "rect", QJsonArray{1e7, 0, 5, 5}));
     },
     "outside"},
    {"font size 0", [] { return bytes(withItem(full(), 0, "size", 0)); }, "size"},
    {"bad weight", [] { return bytes(withItem(full(), 0, "weight", "heavy")); }, "weight"},
    {"bad alignment", [] { return bytes(withItem(full(), 0, "align", "justify")); }, "align"},
    {"company index out of range", [] { return bytes(withItem(full(), 3, "corps", QJsonArray{2})); }, "corps"},
    {"corps on a plug-in without companies", [] { return bytes(withItem(plain(), 2, "corps", QJsonArray{0})); },
     "corps"},
    {"unknown symbology", [] { return bytes(withItem(full(), 4, "symbology", "morse")); }, "unknown symbology"},
    {"empty bar-code data", [] { return bytes(withItem(full(), 4, "data", "")); }, "empty data"},
    {"line style unknown", [] { return bytes(withItem(full(), 2, "style", "wavy")); }, "style"},
};

class PluginRefused : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(PluginRefused, ByTheReaderAndByGetPlgInfo)
{
    // The input is made once and taken down both ways, straight into the parser and through a file
    // and the exported call, so the two must agree on refusing it.
    const QByteArray input = GetParam().make();
    QString error;
    EXPECT_FALSE(TicketPlugin::parsePlugin(input, &error).has_value());
    // Checking the reason keeps a case from passing because some other rule, met earlier, refused
    // the input.
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().why))) << error.toStdString();

    // The folder and the file in it are deleted when this object goes out of scope, also after a
    // failed assertion.
    QTemporaryDir dir;
    const QString path = dir.filePath("case.4SP");
    ASSERT_TRUE(TestSupport::writeAll(path, input));
    PlgInfo info;
    EXPECT_EQ(QV4_GetPlgInfo(Sjis::encode(path).bytes, &info), 0);
    PlgInfo zero;
    // Compared with a newly constructed record, byte by byte. This works because the record is
    // fourteen 32-bit fields, 56 bytes, with no padding whose content could differ.
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0) << "a refused plug-in leaves the record as it was";
}

// Characters other than letters and digits become underscores, so "{date} without CanDate" turns
// into _date__without_CanDate.
INSTANTIATE_TEST_SUITE_P(Table, PluginRefused, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Without this test the table would prove little: if a base were itself invalid, its cases could
// be refused without the change they make.
TEST(PluginRefused, TheBaseOfTheTableIsValid)
{
    QString error;
    EXPECT_TRUE(TicketPlugin::parsePlugin(kFull, &error).has_value()) << error.toStdString();
    EXPECT_TRUE(TicketPlugin::parsePlugin(bytes(plain()), &error).has_value()) << error.toStdString();
    EXPECT_TRUE(TicketPlugin::parsePlugin(manyItems(256), &error).has_value()) << error.toStdString();
    // The three bytes are the UTF-8 form of the mark. They come before the opening brace, where a
    // plain JSON parser expects none.
    QByteArray bom = "\xEF\xBB\xBF";
    EXPECT_TRUE(TicketPlugin::parsePlugin(bom + kFull).has_value()) << "a leading byte-order mark is allowed";
}

TEST(PluginRefused, PathsThatAreNoPlugin)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.4SP");
    // Opening a pipe for reading waits until someone opens it for writing, which never happens
    // here. The kind of file has to be checked before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = dir.filePath("big.4SP");
    // The content is a valid plug-in followed by blanks, so it is refused for its size alone.
    ASSERT_TRUE(TestSupport::writeAll(big, QByteArray(kFull) + QByteArray(TicketPlugin::kMaxFileSize, ' ')));
    const QString unreadable = dir.filePath("locked.4SP");
    ASSERT_TRUE(TestSupport::writeAll(unreadable, kFull));
    // The rights are taken away only after the content is written; the other way round, the write
    // itself would fail.
    QFile::setPermissions(unreadable, QFile::Permissions());
    // Each entry must be turned down before any reading that could block or go on forever.
    // /dev/zero reports no useful size, so a limit on the reported size would not stop a reader.
    // The last entry is given its length because it holds a zero byte, where a C string would end.
    const QByteArray paths[] = {
        QByteArray(),
        Sjis::encode(dir.filePath("missing.4SP")).bytes,
        Sjis::encode(dir.path()).bytes, // a folder
        Sjis::encode(fifo).bytes,       // would block a reader that opened it
        "/dev/zero",                    // would never end
        Sjis::encode(big).bytes,
        QByteArray("\x82\xa0\x00\xff", 4), // not even a path
    };
    for (const QByteArray &path : paths) {
        PlgInfo info;
        EXPECT_EQ(QV4_GetPlgInfo(path, &info), 0) << path.toStdString();
    }
    // A process with root rights can open the file in spite of its permissions, and then the case
    // cannot be set up. Otherwise the call must return 0, here also with a null record.
    if (QFile(unreadable).open(QIODevice::ReadOnly))
        GTEST_LOG_(INFO) << "running with rights to read any file: the unreadable case is not checked";
    else
        EXPECT_EQ(QV4_GetPlgInfo(Sjis::encode(unreadable).bytes, nullptr), 0);
}

// Any prefix and any scattering of broken bytes of a real plug-in is either refused or a
// plug-in that draws; nothing crashes or hangs.
TEST(PluginRefused, BrokenCopiesOfTheSamplesNeverCrash)
{
    const QByteArray sample = TestSupport::readAll(QString::fromUtf8(samplePath("barcode-company.4SP")));
    ASSERT_FALSE(sample.isEmpty());
    // Never filled and never compared: it only gives accepted plug-ins a place to draw.
    QImage image(224, 100, QImage::Format_RGB32);
    int accepted = 0;
    // Both outcomes are fine for a broken copy. What the parser accepts is also drawn, since a
    // changed number or text may pass the reader and cause trouble only in the drawing.
    auto tryIt = [&](const QByteArray &input) {
        if (const auto plugin = TicketPlugin::parsePlugin(input)) {
            ++accepted;
            // The painter ends with this block. That frees the image for the next accepted copy,
            // as a device takes one painter at a time.
            QPainter painter(&image);
            TicketPlugin::Fields fields;
            // Route and stop lie in the accepted ranges of the sample, so the bar-code drawing is
            // exercised as well.
            fields.routeNo = 12;
            fields.stopPos = 3;
            fields.seiriNum = 3;
            TicketPlugin::drawTicket(painter, *plugin, fields);
        }
    };
    // Lengths 0, 7, 14 and so on, always short of the full sample, so a cut can fall inside a key,
    // a number or a multi-byte character.
    for (qsizetype n = 0; n < sample.size(); n += 7)
        tryIt(sample.left(n));
    // A fixed seed gives the same 1500 copies on each run, so a failure can be repeated.
    QRandomGenerator random(4711);
    for (int round = 0; round < 1500; ++round) {
        QByteArray copy = sample;
        // bounded(3) yields 0 to 2, so one to three bytes are overwritten. A new byte may happen
        // to equal the old one, which leaves that place as it was.
        const int flips = 1 + int(random.bounded(3));
        for (int f = 0; f < flips; ++f)
            copy[random.bounded(int(copy.size()))] = char(random.bounded(256));
        tryIt(copy);
    }
    // The whole sample goes last and makes sure that the drawing branch has run at least once.
    tryIt(sample);
    EXPECT_GT(accepted, 0) << "the unbroken sample at least is accepted";
}

struct SampleInfo
{
    const char *name;
    const char *file;
    // Written in the order in which the record declares its fields, because the test walks it as
    // an array.
    PlgInfo expected;
};

// The first value of each record is 56, the size of the record itself. The plain layout leaves
// everything after its width and height at zero.
const SampleInfo kSamples[] = {
    {"plain", "plain-number.4SP", {56, 220, 93, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"dated", "date-route-stop.4SP", {56, 220, 93, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"barcodes", "barcode-company.4SP", {56, 224, 100, 1, 1, 1, 1, 1, 2, 999, 1, 1, 99, 1}},
};

// googletest finds this function by the type's namespace. Without it, a failure would show the raw
// bytes of the struct, pointers included.
void PrintTo(const SampleInfo &sample, std::ostream *out)
{
    *out << sample.file;
}

class PluginSample : public ::testing::TestWithParam<SampleInfo>
{
};

// The record is read by offset (fourteen little-endian 32-bit fields), so check the bytes, not the struct.
TEST_P(PluginSample, FillsTheFiftySixByteRecord)
{
    PlgInfo info;
    ASSERT_NE(QV4_GetPlgInfo(samplePath(GetParam().file), &info), 0);
    // Copies the memory of the record as it is, so the check below does not depend on the names or
    // types of its members.
    const QByteArray raw(reinterpret_cast<const char *>(&info), sizeof info);
    ASSERT_EQ(raw.size(), 56);
    // The expected record is walked from its first field as fourteen consecutive 32-bit values,
    // which holds only while the fields have that type and no gaps.
    const qint32 *expected = &GetParam().expected.Head;
    for (int field = 0; field < 14; ++field) {
        // Field n starts at byte 4 * n, so field 9 is read at offset 36.
        const qint32 got = qFromLittleEndian<qint32>(raw.constData() + 4 * field);
        EXPECT_EQ(got, expected[field]) << "field at offset " << 4 * field;
    }
}

// The sample names are single words already, so they need no replacing.
INSTANTIATE_TEST_SUITE_P(Samples, PluginSample, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<SampleInfo> &info) { return std::string(info.param.name); });

TEST(PluginComment, GoesIntoEachKindOfTextBox)
{
    QPlainTextEdit plain;
    QV4_SetPlgComment(samplePath("plain-number.4SP"), &plain);
    EXPECT_TRUE(plain.toPlainText().startsWith(QStringLiteral("整理券（番号のみ）\n")));
    // Two line breaks mean three lines: a multi-line box keeps the lines of the comment apart.
    EXPECT_EQ(plain.toPlainText().count(QLatin1Char('\n')), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath("full.4SP");
    ASSERT_TRUE(TestSupport::writeAll(path, kFull));
    QLineEdit line;
    QV4_SetPlgComment(Sjis::encode(path).bytes, &line);
    // A single-line box cannot show line breaks, so the two comment lines are joined by a blank.
    EXPECT_EQ(line.text(), QStringLiteral("line one line two"));

    // A refused plug-in leaves the box alone.
    QV4_SetPlgComment(samplePath("missing.4SP"), &line);
    EXPECT_EQ(line.text(), QStringLiteral("line one line two"));
    // There is no box to look at; the call has to return without using the null pointer.
    QV4_SetPlgComment(samplePath("plain-number.4SP"), nullptr);
}

TEST(PluginCompanies, AddedWithNothingSelected)
{
    QComboBox combo;
    QV4_SetCorpAddList(samplePath("barcode-company.4SP"), &combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("みどり台交通"));
    EXPECT_EQ(combo.itemText(2), QStringLiteral("あおば市営バス"));
    // A QComboBox selects its first entry by itself when an empty list is filled, so -1 shows that
    // the call clears that selection.
    EXPECT_EQ(combo.currentIndex(), -1);

    // Added after what the list holds; a selection the caller made stays.
    combo.setCurrentIndex(1);
    // The same names go in again: existing entries are not compared, so 3 + 3 = 6, and the index
    // chosen above is still 1.
    QV4_SetCorpAddList(samplePath("barcode-company.4SP"), &combo);
    EXPECT_EQ(combo.count(), 6);
    EXPECT_EQ(combo.currentIndex(), 1);

    QComboBox other;
    QV4_SetCorpAddList(samplePath("plain-number.4SP"), &other);
    // A layout without companies and a missing file both add nothing.
    QV4_SetCorpAddList(samplePath("missing.4SP"), &other);
    EXPECT_EQ(other.count(), 0);
    QLineEdit notAList;
    // The companies only fit a list; given another kind of widget, the call has to return without
    // treating it as one.
    QV4_SetCorpAddList(samplePath("barcode-company.4SP"), &notAList);
}

} // namespace

namespace {

// The documentation's full example is the shipped sample, so neither drifts from the reader.
TEST(PluginDocumentation, TheFullExampleIsTheSampleAndValid)
{
    const QString doc =
        QString::fromUtf8(TestSupport::readAll(QStringLiteral(VED4_SOURCE_ROOT "/docs/ticket-plugins.md")));
    // The search starts at the heading so that a JSON example standing earlier in the document is
    // not picked up.
    const qsizetype section = doc.indexOf(QStringLiteral("## A full example"));
    ASSERT_GE(section, 0);
    const qsizetype start = doc.indexOf(QStringLiteral("```json\n"), section);
    // The opening mark with its line end is 3 + 4 + 1 = 8 characters. Searching from behind it
    // matters, because its own three backquotes would otherwise be found as the closing mark.
    const qsizetype end = doc.indexOf(QStringLiteral("```"), start + 8);
    ASSERT_TRUE(start > 0 && end > start);
    // The slice runs up to the closing mark and so keeps the line break before it, which is the
    // final line break of the sample file in the byte comparison below.
    const QByteArray example = doc.mid(start + 8, end - start - 8).toUtf8();
    QString error;
    EXPECT_TRUE(TicketPlugin::parsePlugin(example, &error).has_value()) << error.toStdString();
    EXPECT_EQ(example, TestSupport::readAll(QString::fromUtf8(samplePath("barcode-company.4SP"))));
}

// Read and parsed once, kept until the file changes: the preview asks at every display update.
TEST(PluginKept, UntilTheFileChanges)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("k.4SP"));
    const QByteArray path = Sjis::encode(file).bytes;
    // The widths used below all have three digits, so each version of the file has the same size
    // and only its time can tell them apart.
    auto plugin = [](int width) {
        return QStringLiteral(R"({"format": "ved4-ticket-plugin", "version": 1, "comment": ["k"],
            "info": {"PrevWidth": %1, "PrevHeight": 80},
            "items": [{"type": "text", "rect": [0, 0, 100, 60], "text": "{number}", "face": "gothic", "size": 40}]})")
            .arg(width)
            .toUtf8();
    };
    // Sets access and modification time to a whole second, so two writes can be given exactly the
    // same time.
    auto setTime = [&](time_t seconds) {
        const struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), t, 0) == 0;
    };
    // Asks the way the preview does, through the exported call. A refused or missing file gives
    // -1, which no valid width can be.
    auto width = [&] {
        PlgInfo info{};
        return QV4_GetPlgInfo(path, &info) ? info.PrevWidth : -1;
    };
    // An hour back is well clear of the present, so the file does not count as just written, a
    // case that is treated differently below.
    const time_t hourAgo = ::time(nullptr) - 3600;
    // The time is set after writing because the write itself moves it to the present.
    ASSERT_TRUE(TestSupport::writeAll(file, plugin(200)) && setTime(hourAgo));
    EXPECT_EQ(width(), 200);
    // The same size and time, other bytes: what was parsed is kept, the file is not read again.
    ASSERT_TRUE(TestSupport::writeAll(file, plugin(300)) && setTime(hourAgo));
    // The old width is the expected answer here: with size and time unchanged, 300 would mean that
    // the file was read again.
    EXPECT_EQ(width(), 200);
    // The bytes stay as they are and only the time moves by one second, which is enough to have
    // the file read again.
    ASSERT_TRUE(setTime(hourAgo + 1));
    EXPECT_EQ(width(), 300) << "another modification time";
    // Written just now, twice within one step of the file clock: never taken from what was kept.
    ASSERT_TRUE(TestSupport::writeAll(file, plugin(400)));
    EXPECT_EQ(width(), 400);
    // Same size as before and possibly the same time stamp, so a reader that trusted those two
    // would still answer 400.
    ASSERT_TRUE(TestSupport::writeAll(file, plugin(500)));
    EXPECT_EQ(width(), 500);
    ASSERT_TRUE(QFile::remove(file));
    // A kept plug-in must not outlive its file: the file is looked up on each call, even when its
    // content need not be read.
    EXPECT_EQ(width(), -1) << "gone";
}

} // namespace
