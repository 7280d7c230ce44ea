// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <optional>
#include <vector>

#include "base/Sjis.h"
#include "common/TableRows.h"
#include "supportlib/Plugin.h"
#include "supportlib/QVP4Res.h"

namespace {

// The macro is a string literal joined to the folder at compile time, and the name is only
// appended. A name such as "../README.md" therefore climbs out of the plug-in folder and lands on
// data/README.md.
QByteArray samplePath(const char *name)
{
    return QByteArray(VED4_SOURCE_ROOT "/data/plugins/") + name;
}

// The QV4_ calls take their texts as Shift-JIS bytes, so the UTF-16 literals of the tests pass
// through here. Only the bytes of the encoding result are kept; whatever else it reports is
// dropped.
QByteArray sjis(const char16_t *text)
{
    return Sjis::encode(QString::fromUtf16(text)).bytes;
}

// One stop as the QV4_ drawing call takes it. A test changes the fields it is about and leaves the
// rest at values the sample layouts accept, so a difference between two pictures comes from those
// fields alone.
struct Stop
{
    // Borrowed, not copied: a string assigned here has to outlive the call to draw().
    const char16_t *chimei = u"県庁前";
    const char *date = "12-20-2026";
    const char *time = "10:15:00";
    // Route 12 and the stop position below lie within the ranges of barcode-company.4SP, so an
    // unchanged Stop gets its bar codes drawn.
    qint32 routeNo = 12;
    qint16 seiriNum = 17;
    qint16 stopPos = 5;
    // -1 stands for no company chosen.
    qint16 corpIndex = -1;
};

// A pixel that still has this colour was never painted. In qGray it weighs (11 * 255 + 5 * 255) /
// 32 = 127, just under the limit of darkPixels, so an unpainted pixel counts as dark there. A dark
// count of zero therefore also shows that the box was painted.
const QColor kUntouched(255, 0, 255);

// Runs the exported drawing call, not the parser and drawTicket directly, so path handling and
// text decoding are part of what these tests see. The call's outcome can be read only from the
// picture returned.
QImage draw(const char *plugin, const Stop &stop, QSize size = QSize(224, 100))
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels. Without the fill, two pictures could not be compared and
    // untouched areas could not be told from painted ones.
    image.fill(kUntouched);
    // An empty name has to become an empty path; passed through samplePath it would name the
    // plug-in folder instead, which is another case.
    QV4_DrawSeiriken(plugin[0] ? samplePath(plugin) : QByteArray(), &image, sjis(stop.chimei), stop.date, stop.time,
                     stop.routeNo, stop.seiriNum, stop.stopPos, stop.corpIndex);
    return image;
}

// Counts the pixels with a qGray below 128. The box must lie within the image, because nothing
// here clips it.
int darkPixels(const QImage &image, const QRect &box)
{
    int dark = 0;
    // QRect::bottom() and right() are the last row and column inside the box, hence <=. A box (0,
    // 0, 220, 18) covers rows 0 to 17.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

// Rows of box that hold at least one dark pixel: the height of what is printed there.
int inkHeight(const QImage &image, const QRect &box)
{
    // -1 means that no inked row has been met yet. The first one fixes top and each later one
    // moves bottom, so blank rows in between count too: ink in rows 10, 11 and 20 gives 20 - 10 +
    // 1 = 11. A box without ink gives 0.
    int top = -1, bottom = -1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        if (darkPixels(image, QRect(box.left(), y, box.width(), 1)) > 0) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

// True when a and b differ somewhere outside box.
bool differOutside(const QImage &a, const QImage &b, const QRect &box)
{
    // The loops run over the size of a, so both pictures must have the same size. It returns at
    // the first differing pixel.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!box.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                return true;
    return false;
}

TEST(TicketDrawing, NothingForAnEmptyOrInvalidPath)
{
    // Three ways to have no plug-in: no path at all, a path to nothing, and a path whose content
    // is not a ticket layout.
    for (const char *plugin : {"", "missing.4SP", "../README.md"}) {
        const QImage image = draw(plugin, Stop());
        // The corner and a point near the middle of the 224 x 100 picture stand for the whole: a
        // ticket that was drawn would have put its paper over both.
        EXPECT_EQ(image.pixelColor(0, 0), kUntouched) << plugin;
        EXPECT_EQ(image.pixelColor(110, 50), kUntouched) << plugin;
    }
    // A device another painter holds is left alone, without a crash.
    QImage busy(50, 50, QImage::Format_RGB32);
    busy.fill(kUntouched);
    // Qt allows one active painter per paint device. This one starts first, so the drawing call
    // finds the image taken and has to give up without painting.
    QPainter holder(&busy);
    QV4_DrawSeiriken(samplePath("plain-number.4SP"), &busy, "", "", "", 1, 1, 1, -1);
    holder.end();
    EXPECT_EQ(busy.pixelColor(25, 25), kUntouched);
    // A null device has no picture to look at; the check is that the call returns.
    QV4_DrawSeiriken(samplePath("plain-number.4SP"), nullptr, "", "", "", 1, 1, 1, -1);
}

// plain-number.4SP prints {number} in the box (40, 2, 132, 74).
TEST(TicketDrawing, TheNumberIsPrintedLargeInItsBox)
{
    const QRect numberBox(40, 2, 132, 74);
    Stop one, other;
    one.seiriNum = 7;
    other.seiriNum = 88;
    // 220 x 93 is the preview size in the plug-in's own info, so the box coordinates of the layout
    // can be used as pixel coordinates in the picture.
    const QImage a = draw("plain-number.4SP", one, QSize(220, 93));
    const QImage b = draw("plain-number.4SP", other, QSize(220, 93));
    // The box has 132 * 74 = 9768 pixels, so 300 dark ones are about 3 percent: more than specks,
    // yet reached by a single thin digit.
    EXPECT_GT(darkPixels(a, numberBox), 300);
    EXPECT_GT(darkPixels(b, numberBox), darkPixels(a, numberBox)) << "two digits hold more ink than one";
    // 50 of the box's 74 rows. This measures height rather than ink, which a wide but small text
    // could also supply.
    EXPECT_GE(inkHeight(b, numberBox), 50) << "a ticket number is printed large";
    EXPECT_NE(a.copy(numberBox), b.copy(numberBox));
    // Together with the inequality above, this pins the whole effect of the number to its box.
    EXPECT_FALSE(differOutside(a, b, numberBox)) << "the number changes nothing outside its box";
    EXPECT_NE(a.pixelColor(110, 50), kUntouched);
}

TEST(TicketDrawing, ChangesWithTheStop)
{
    // Each box shows something that depends on the stop. The two stops below differ in name,
    // number and position at once, so each of the three areas has to change.
    const QRect chimeiBox(110, 34, 106, 20), numberBox(2, 18, 100, 62), footBox(4, 81, 212, 12);
    Stop third, fourth;
    third.chimei = u"県庁前";
    third.seiriNum = 3;
    third.stopPos = 3;
    fourth.chimei = u"市民病院";
    fourth.seiriNum = 4;
    fourth.stopPos = 4;
    const QImage a = draw("date-route-stop.4SP", third, QSize(220, 93));
    const QImage b = draw("date-route-stop.4SP", fourth, QSize(220, 93));
    for (const QRect &box : {chimeiBox, numberBox, footBox}) {
        // Ink is checked before difference, so that a box left blank in the first picture does not
        // pass merely because the second one has something in it.
        EXPECT_GT(darkPixels(a, box), 0);
        EXPECT_NE(a.copy(box), b.copy(box));
    }
    // Rows 0 to 17, ending right above the number box that starts at row 18. Both stops keep the
    // default date, time and route, so this strip must not react to the other fields.
    const QRect header(0, 0, 220, 18);
    EXPECT_EQ(a.copy(header), b.copy(header)) << "the same date on both stops";
}

TEST(TicketDrawing, TheDatePrintsInTheLayoutsFormatWhicheverFormItArrivesIn)
{
    // The first two dates name the same day in the two accepted orders, month-day-year with
    // hyphens and year/month/day with slashes. The third is one day later.
    Stop hyphen, slash, other;
    hyphen.date = "12-20-2026";
    slash.date = "2026/12/20";
    other.date = "2026/12/21";
    const QImage a = draw("date-route-stop.4SP", hyphen, QSize(220, 93));
    const QImage b = draw("date-route-stop.4SP", slash, QSize(220, 93));
    const QImage c = draw("date-route-stop.4SP", other, QSize(220, 93));
    EXPECT_EQ(a, b);
    // Guards the equality above: a layout that printed no date at all would give equal pictures
    // for the first two as well.
    EXPECT_NE(a, c);
}

TEST(TicketDrawing, BarcodesOnlyForAcceptedRoutesAndStops)
{
    // The layout draws two codes, a strip along the bottom and a square at the right; both have to
    // follow the same acceptance rule.
    const QRect nw7(8, 74, 208, 16), qr(178, 20, 42, 42);
    Stop inRange, noRoute, stopTooFar;
    // Each of the two stops breaks one limit only: route 0 has no code, and position 100 is one
    // past the last accepted stop, 99.
    noRoute.routeNo = 0;
    stopTooFar.stopPos = 100;
    const QImage a = draw("barcode-company.4SP", inRange);
    EXPECT_GT(darkPixels(a, nw7), 500);
    EXPECT_GT(darkPixels(a, qr), 300);
    // One unacceptable field removes both codes, not just the one that might carry it. The braced
    // list keeps the two temporary pictures alive for the whole loop.
    for (const QImage &blank : {draw("barcode-company.4SP", noRoute), draw("barcode-company.4SP", stopTooFar)}) {
        EXPECT_EQ(darkPixels(blank, nw7), 0);
        EXPECT_EQ(darkPixels(blank, qr), 0);
    }
    Stop otherNumber;
    otherNumber.seiriNum = 18;
    // Only the number differs, 18 against the default 17, so a changed strip means that the number
    // is encoded in it.
    EXPECT_NE(a.copy(nw7), draw("barcode-company.4SP", otherNumber).copy(nw7)) << "the code carries the number";
}

TEST(TicketDrawing, TheCompanyChoiceSwitchesNameAndColour)
{
    // The sample lists three companies. -1 and 7 fall on either side of the valid indexes 0 to 2
    // and both get the neutral grey band without a name.
    const struct
    {
        qint16 corp;
        QColor band;
    } cases[] = {{-1, QColor("#666666")},
                 {0, QColor("#2e7d32")},
                 {1, QColor("#8d5524")},
                 {2, QColor("#1565c0")},
                 {7, QColor("#666666")}};
    const QRect nameBox(6, 0, 140, 18);
    QImage previous;
    for (const auto &c : cases) {
        Stop stop;
        stop.corpIndex = c.corp;
        const QImage image = draw("barcode-company.4SP", stop);
        // x = 3 lies left of the name box, which starts at x = 6, so the pixel shows the bare band
        // and never a stroke of the name.
        EXPECT_EQ(image.pixelColor(3, 9), c.band) << "company " << c.corp;
        const bool named = c.corp >= 0 && c.corp < 3;
        int white = 0;
        // White pixels are counted by a qGray above 200. The lightest band, #666666, weighs 102,
        // so the band itself adds nothing. Rows 2 to 15 leave out the outer rows of the box.
        for (int y = 2; y < 16; ++y)
            for (int x = nameBox.left(); x <= nameBox.right(); ++x)
                white += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
        // Comparing the two truth values checks both directions: indexes 0 to 2 must show a name,
        // and -1 and 7 must not.
        EXPECT_EQ(white > 20, named) << "the name is printed in white on the band, company " << c.corp;
        // Neighbouring cases are compared: company 0 with the unnamed band before it, 1 with 0,
        // and 2 with 1.
        if (!previous.isNull() && named) {
            EXPECT_NE(previous.copy(nameBox), image.copy(nameBox)) << "company " << c.corp;
        }
        previous = image;
    }
}

TEST(TicketDrawing, DrawsIntoThePreviewsPixmap)
{
    QPixmap pixmap(220, 93);
    // White adds no dark pixels of its own, so the ink counted below can only come from the
    // drawing.
    pixmap.fill(Qt::white);
    // The texts may be empty and the route 0 because this layout prints only the number, here 23.
    QV4_DrawSeiriken(samplePath("plain-number.4SP"), &pixmap, "", "", "", 0, 23, 1, -1);
    EXPECT_GT(darkPixels(pixmap.toImage(), QRect(40, 2, 132, 74)), 300);
}

// What the preview keeps from one ticket to the next (fonts, widths, the picture of the leading
// items) draws every pixel a fresh drawing does, on every kind of picture it may draw on.
TEST(TicketDrawing, KeptDrawingIsPixelForPixelAFreshOne)
{
    // Builds the decoded form of a stop, since this test calls drawTicket directly and skips the
    // Shift-JIS decoding of the exported call.
    auto fields = [](const char16_t *chimei, qint16 number, const char *date = "12-20-2026",
                     const char *time = "10:15:00", qint16 corp = 0) {
        TicketPlugin::Fields f;
        f.chimei = QString::fromUtf16(chimei);
        f.date = QString::fromLatin1(date);
        f.time = QString::fromLatin1(time);
        f.routeNo = 12;
        f.seiriNum = number;
        // The number serves as stop position too, so going from stop to stop changes both, as on a
        // real trip.
        f.stopPos = number;
        f.corpIndex = corp;
        return f;
    };
    // A trip: two stops, a name too long for its box (squeezed), back to a stop drawn before, then
    // the same stop for another company, on the next day and a minute later.
    const std::vector<TicketPlugin::Fields> trip = {
        fields(u"県庁前", 5),
        fields(u"市民病院前", 6),
        fields(u"市立総合病院前バスターミナル東口のりば", 7),
        fields(u"県庁前", 5),
        fields(u"県庁前", 5, "12-20-2026", "10:15:00", 1),
        fields(u"県庁前", 5, "12-21-2026"),
        fields(u"県庁前", 5, "12-21-2026", "10:16:00"),
    };
    enum Target { Rgb32, Premultiplied, Pixmap, Smaller };
    // With a null cache this is the fresh drawing used as reference. With a cache the same code
    // may reuse what earlier calls left in it, so the cache is the only difference between the two
    // results.
    auto render = [](Target target, const TicketPlugin::Plugin &plugin, const TicketPlugin::Fields &f,
                     TicketPlugin::DrawCache *cache) {
        if (target == Pixmap) {
            QPixmap pixmap(224, 100);
            pixmap.fill(kUntouched);
            QPainter painter(&pixmap);
            TicketPlugin::drawTicket(painter, plugin, f, cache);
            // Painting has to be finished before the pixmap is read back as an image.
            painter.end();
            return pixmap.toImage();
        }
        // Smaller is 150 x 60, less than the preview size of each of the three layouts, so it
        // covers pictures that cannot hold the whole ticket.
        QImage image(target == Smaller ? QSize(150, 60) : QSize(224, 100),
                     target == Premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        image.fill(kUntouched);
        QPainter painter(&image);
        TicketPlugin::drawTicket(painter, plugin, f, cache);
        return image;
    };
    // How many steps start from the picture of the step before: every one whose leading items print
    // the same (the date for the first layout, the company for the second, nothing for the third).
    const struct
    {
        const char *name;
        // The seven steps have six transitions. The date changes once, so the first layout starts
        // over once: 6 - 1 = 5. The company goes from 0 to 1 and back, so the second does so
        // twice: 6 - 2 = 4. The third never has to: 6.
        qint64 reuses;
    } layouts[] = {{"date-route-stop.4SP", 5}, {"barcode-company.4SP", 4}, {"plain-number.4SP", 6}};
    for (const auto &[name, reuses] : layouts) {
        const std::optional<TicketPlugin::Plugin> plugin =
            TicketPlugin::loadPlugin(QString::fromUtf8(samplePath(name)));
        ASSERT_TRUE(plugin) << name;
        for (Target target : {Rgb32, Premultiplied, Pixmap, Smaller}) {
            // A new cache for each layout and target lets the reuse count start from zero, but it
            // lives through all steps, because what it carries from one step to the next is under
            // test.
            TicketPlugin::DrawCache cache;
            for (std::size_t step = 0; step < trip.size(); ++step) {
                EXPECT_EQ(render(target, *plugin, trip[step], &cache), render(target, *plugin, trip[step], nullptr))
                    << name << ", target " << target << ", step " << step;
            }
            // Equal pixels alone would also come from a cache that keeps nothing; the count proves
            // that the shortcut was really taken.
            EXPECT_EQ(cache.pictureReuses(), reuses) << name << ", target " << target;
        }
    }
}

// A text drawn from its kept layout has every pixel of the same text drawn by QPainter::drawText,
// whatever its alignment, lines, blanks, fit and face, on every kind of picture; a text only
// drawText draws right (a tab, right-to-left script) is left to it.
TEST(TicketDrawing, KeptLayoutsDrawTextsAsDrawTextDoes)
{
    const struct
    {
        const char *name;
        const char16_t *text;
        Qt::Alignment align;
        QRectF rect;
        // When a text is wider than its box, true squeezes it to fit and false lets it be cut off.
        bool fit = true;
        const char *face = "gothic";
        int size = 14;
        int weight = 400;
        int spacing = 0;
        bool laid = true; // drawn from a layout of its own
    } cases[] = {
        {"left top", u"県庁前", Qt::AlignLeft | Qt::AlignTop, {6, 4, 120, 22}},
        {"centred", u"県庁前", Qt::AlignHCenter | Qt::AlignVCenter, {6, 4, 120, 22}},
        {"right bottom", u"県庁前", Qt::AlignRight | Qt::AlignBottom, {6, 4, 120, 22}},
        {"blanks around, centred", u"  前後に空白  ", Qt::AlignHCenter | Qt::AlignVCenter, {6, 4, 150, 22}},
        {"trailing blanks, right", u"末尾に空白   ", Qt::AlignRight | Qt::AlignVCenter, {6, 4, 150, 22}},
        {"two lines", u"二行の\n停留所名", Qt::AlignHCenter | Qt::AlignVCenter, {6, 4, 120, 44}},
        {"lines below the box", u"三\n行\nの名", Qt::AlignLeft | Qt::AlignTop, {6, 4, 120, 20}, true, "gothic", 16},
        {"starts with an empty line", u"\n空行の後", Qt::AlignLeft | Qt::AlignVCenter, {6, 4, 120, 40}},
        {"too wide, cut",
         u"Shiyakusho-mae Bus Terminal East",
         Qt::AlignLeft | Qt::AlignVCenter,
         {6, 4, 90, 22},
         false,
         "sans"},
        {"too wide, squeezed",
         u"Shiyakusho-mae Bus Terminal East",
         Qt::AlignRight | Qt::AlignVCenter,
         {6, 4, 90, 22},
         true,
         "sans"},
        {"squeezed, two lines", u"市立総合病院前\nバスターミナル東口", Qt::AlignHCenter | Qt::AlignTop, {6, 4, 60, 40}},
        {"spaced", u"間隔のある文字", Qt::AlignHCenter | Qt::AlignVCenter, {6, 4, 180, 22}, true, "mincho", 11, 400, 3},
        {"large and heavy", u"123", Qt::AlignHCenter | Qt::AlignVCenter, {2, 0, 100, 62}, true, "condensed", 64, 800},
        {"fractional box", u"系統 12", Qt::AlignHCenter | Qt::AlignVCenter, {10.5, 3.25, 100.7, 20.3}},
        {"ampersand", u"A&B 前", Qt::AlignLeft | Qt::AlignVCenter, {6, 4, 120, 22}},
        {"outside the faces", u"停留所🚌 Ω", Qt::AlignHCenter | Qt::AlignVCenter, {6, 4, 150, 22}},
        {"a tab", u"タブ\tの後", Qt::AlignRight | Qt::AlignVCenter, {6, 4, 150, 22}, true, "gothic", 14, 400, 0, false},
        {"right to left",
         u"שלום 12",
         Qt::AlignRight | Qt::AlignVCenter,
         {6, 4, 150, 22},
         true,
         "sans",
         14,
         400,
         0,
         false},
    };
    enum Target { Rgb32, Premultiplied, Pixmap, ScaledPixmap };
    auto render = [](Target target, const TicketPlugin::Plugin &plugin, const TicketPlugin::Fields &f,
                     TicketPlugin::DrawCache *cache) {
        if (target == Pixmap || target == ScaledPixmap) {
            // The scaled pixmap has 400 x 140 device pixels for the same 200 x 70 logical area, so
            // a layout kept at ordinary scale would show up as different pixels.
            const qreal ratio = target == ScaledPixmap ? 2 : 1;
            QPixmap pixmap(QSize(200, 70) * ratio);
            // The ratio must be set before the painter is created, since the painter takes its
            // scale from the device when it begins.
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(kUntouched);
            QPainter painter(&pixmap);
            TicketPlugin::drawTicket(painter, plugin, f, cache);
            painter.end();
            return pixmap.toImage();
        }
        QImage image(200, 70, target == Premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        image.fill(kUntouched);
        QPainter painter(&image);
        TicketPlugin::drawTicket(painter, plugin, f, cache);
        return image;
    };
    for (const auto &c : cases) {
        // The plug-in is put together in memory. This gives each case exact control of the item
        // without going through the limits and brace rules of the file format.
        TicketPlugin::Plugin plugin;
        plugin.info.PrevWidth = 200;
        plugin.info.PrevHeight = 70;
        plugin.paper = QColor(0xd0, 0xd8, 0xe0);
        TicketPlugin::Item item;
        item.rect = c.rect;
        // The only segment is the stop name, so the text under test arrives through fields.chimei
        // and is not read as a template.
        item.text = {TicketPlugin::Segment{TicketPlugin::Segment::Field::Chimei, {}, 0}};
        item.color = QColor(0x20, 0x4a, 0x87);
        item.fill = QColor(0xf8, 0xf0, 0xe0);
        item.face = QString::fromLatin1(c.face);
        item.size = c.size;
        item.weight = c.weight;
        item.spacing = c.spacing;
        item.align = c.align;
        item.fit = c.fit;
        plugin.items = {item};
        TicketPlugin::Fields fields;
        fields.chimei = QString::fromUtf16(c.text);
        for (Target target : {Rgb32, Premultiplied, Pixmap, ScaledPixmap}) {
            TicketPlugin::DrawCache cache;
            // The reference comes first and without a cache; both cached drawings below are held
            // against it.
            const QImage fresh = render(target, plugin, fields, nullptr);
            // Laid out at the first drawing, drawn from the layout at the second.
            EXPECT_EQ(render(target, plugin, fields, &cache), fresh) << c.name << ", target " << target;
            EXPECT_EQ(render(target, plugin, fields, &cache), fresh) << c.name << ", target " << target;
            // Of two drawings with one cache, the first lays the text out and the second can reuse
            // it, hence 1. The texts left to drawText never get a layout, so their count stays 0.
            EXPECT_EQ(cache.layoutReuses(), c.laid ? 1 : 0) << c.name << ", target " << target;
        }
    }
}

// Whatever a caller passes, the drawing ends normally.
TEST(TicketDrawing, OddFieldsDoNotHurt)
{
    Stop odd;
    // The string needs its own variable because Stop keeps only the pointer, which must stay valid
    // through the loop of drawings below.
    const std::u16string longName(400, u'長');
    odd.chimei = longName.c_str();
    odd.date = "not a date";
    odd.time = "25:99";
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // literal before the minus sign applies.
    odd.routeNo = -2147483647 - 1;
    odd.seiriNum = -32768;
    odd.stopPos = -1;
    odd.corpIndex = 32767;
    // Surviving is not enough: the pixel at the left edge must have been painted, so odd fields
    // may not lead to a ticket that is skipped.
    for (const char *plugin : {"plain-number.4SP", "date-route-stop.4SP", "barcode-company.4SP"})
        EXPECT_NE(draw(plugin, odd).pixelColor(1, 50), kUntouched) << plugin;
    // Nearly all of the layout falls outside a one-pixel picture; only the return of the call is
    // checked.
    QImage tiny(1, 1, QImage::Format_RGB32);
    QV4_DrawSeiriken(samplePath("barcode-company.4SP"), &tiny, "", "", "", 1, 1, 1, 0);
}

// A ticket draws the same pixels whatever texts were drawn before it: the fuzzer's layout (a number
// larger than Qt caches as glyphs, in a face we do not know, so the fallback face) drawn fresh and
// through a kept cache after small texts of that face at sizes that each left the face otherwise.
TEST(TicketDrawing, DrawsAlikeWhateverWasDrawnBefore)
{
    const std::optional<TicketPlugin::Plugin> plugin =
        TicketPlugin::loadPlugin(QStringLiteral(VED4_SOURCE_ROOT "/fuzz/seeds/plugin_draw/unknown-face.4SP"));
    ASSERT_TRUE(plugin);
    TicketPlugin::Fields fields;
    fields.chimei = QStringLiteral("市立病院前");
    fields.seiriNum = 7;
    auto render = [](const TicketPlugin::Plugin &p, const TicketPlugin::Fields &f, TicketPlugin::DrawCache *cache) {
        QImage image(200, 330, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TicketPlugin::drawTicket(painter, p, f, cache);
        return image;
    };
    // The reference has to be drawn before the loop, while none of its small texts has been drawn
    // yet.
    const QImage before = render(*plugin, fields, nullptr);
    TicketPlugin::Fields words;
    words.chimei = QStringLiteral("降りるときに運賃と一緒に");
    // Declared outside the loop, so from the second round on the ticket can be drawn from what an
    // earlier round kept.
    TicketPlugin::DrawCache cache;
    for (int size : {8, 12, 20, 9, 14, 24}) {
        TicketPlugin::Plugin small;
        TicketPlugin::Item item;
        item.rect = QRectF(0, 0, 200, 40);
        item.text = {TicketPlugin::Segment{TicketPlugin::Segment::Field::Chimei, {}, 0}};
        item.face = QStringLiteral("pgothic");
        item.size = size;
        small.items = {item};
        // The small text gets no cache. It can therefore influence the ticket only through font
        // state that lies outside the ticket's own cache, and its picture is thrown away.
        render(small, words, nullptr);
        EXPECT_EQ(render(*plugin, fields, nullptr), before) << "fresh, after a text of " << size << " px";
        EXPECT_EQ(render(*plugin, fields, &cache), before) << "kept, after a text of " << size << " px";
    }
}

using TestSupport::PrintTo;

struct DateCase
{
    const char *name;
    const char *text;
    const char16_t *format;
    const char16_t *expected; // empty: the text is no date
};

// The era year is counted from 1: 2026 - 2018 = 8 in the era that begins on 2019/05/01, while the
// day before is still year 2019 - 1988 = 31. A single e prints 8, ee prints 08. Text between
// single quotes is copied, so its d and y are not read as fields.
const DateCase kDates[] = {
    {"hyphen form", "12-20-2026", u"yyyy/MM/dd", u"2026/12/20"},
    {"slash form", "2026/12/20", u"yyyy/MM/dd", u"2026/12/20"},
    {"short month and day", "2026/01/05", u"yy.M.d", u"26.1.5"},
    {"era name and weekday", "12-20-2026", u"ggge年M月d日(a)", u"令和8年12月20日(日)"},
    {"era letter, two digits", "01-05-2026", u"gee.MM.dd", u"R08.01.05"},
    {"last day of the previous era", "04-30-2019", u"ggge年", u"平成31年"},
    {"first day of the era", "2019/05/01", u"ggge年", u"令和1年"},
    {"quoted letters", "2026/12/20", u"'day' d", u"day 20"},
    {"no such day", "02-30-2026", u"yyyy", u""},
    {"month and day swapped", "2026/20/12", u"yyyy", u""},
    {"ISO form is neither", "2026-12-20", u"yyyy", u""},
    {"empty", "", u"yyyy", u""},
};

class TicketDate : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(TicketDate, ParsedAndFormatted)
{
    const QDate date = TicketPlugin::parseTicketDate(QString::fromLatin1(GetParam().text));
    const QString expected = QString::fromUtf16(GetParam().expected);
    // An empty expectation means that the text must be refused, so parsing has to succeed exactly
    // when an expectation is given.
    EXPECT_EQ(date.isValid(), !expected.isEmpty());
    if (date.isValid()) {
        EXPECT_EQ(TicketPlugin::formatDate(date, QString::fromUtf16(GetParam().format)), expected);
    }
}

// googletest accepts only letters, digits and underscores in these names, so "hyphen form" becomes
// hyphen_form. Case names must still differ after this replacement.
INSTANTIATE_TEST_SUITE_P(Table, TicketDate, ::testing::ValuesIn(kDates),
                         [](const ::testing::TestParamInfo<DateCase> &info) {
                             std::string name;
                             // isalnum is undefined for negative values, which a plain char can
                             // have; the cast keeps each byte between 0 and 255.
                             for (const char *c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(TicketTemplate, FieldsAreFilledAndPadded)
{
    // A doubled brace prints one brace, so {{{number:3}}} is an opening brace, the padded number
    // and a closing brace. The number after a colon is the least count of digits, filled with
    // zeros.
    const QByteArray json = R"({"format": "ved4-ticket-plugin", "version": 1,
      "info": {"PrevWidth": 10, "PrevHeight": 10, "CanDate": 1, "CanTime": 1, "CanRouteNo": 1, "CanChimei": 1,
               "CorpSwitch": 1},
      "companies": ["東西バス"],
      "items": [{"type": "text", "rect": [0, 0, 10, 10], "timeFormat": "H時mm分", "dateFormat": "M/d",
                 "text": "{{{number:3}}} {route:4} {stop} {chimei} {corp}|{date} {time}"}]})";
    const auto plugin = TicketPlugin::parsePlugin(json);
    ASSERT_TRUE(plugin.has_value());
    const TicketPlugin::Item &item = plugin->items.front();
    TicketPlugin::Fields f;
    f.chimei = QStringLiteral("駅前");
    f.date = QStringLiteral("2026/12/20");
    f.time = QStringLiteral("09:05:07");
    f.routeNo = 12;
    f.seiriNum = 7;
    // Printed without a width, a negative position simply keeps its sign.
    f.stopPos = -3;
    f.corpIndex = 0;
    // 7 at width 3 gives 007 and 12 at width 4 gives 0012. H drops the leading zero of 09 while mm
    // keeps that of 05, and the seconds are not asked for. Index 0 picks the first company.
    EXPECT_EQ(TicketPlugin::expand(item.text, *plugin, f, item.dateFormat, item.timeFormat),
              QStringLiteral("{007} 0012 -3 駅前 東西バス|12/20 9時05分"));
    f.corpIndex = -1;
    f.date = QStringLiteral("いつか");
    f.time.clear();
    EXPECT_EQ(TicketPlugin::expand(item.text, *plugin, f, item.dateFormat, item.timeFormat),
              QStringLiteral("{007} 0012 -3 駅前 |いつか "))
        << "no company for index -1; a date or time in no known form prints as it came";
}

} // namespace
