// SPDX-License-Identifier: MIT
#pragma once

// Ticket plug-ins (*.4SP): a declarative UTF-8 JSON file that says what the plug-in prints and how the
// ticket is laid out. It is data only; nothing in it is ever run. docs/ticket-plugins.md describes the
// format. The reader is a pure function over bytes, so it can be tested and fuzzed without a file.

#include <QByteArrayView>
#include <QColor>
#include <QDate>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTime>

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "QVP4Res.h"

class QElapsedTimer;
class QPainter;

namespace TicketPlugin {

// Larger files are refused unread: a ticket layout is a few kilobytes.
inline constexpr qint64 kMaxFileSize = 256 * 1024;

// One piece of a text or bar-code template: a literal, or a field with an optional zero-padded width.
struct Segment
{
    enum class Field { Literal, Number, Chimei, Date, Time, Route, Stop, Corp };
    Field field = Field::Literal;
    QString literal;
    int width = 0; // digits for Number, Route, Stop; 0 = as long as needed
};
using Template = std::vector<Segment>;

struct Item
{
    enum class Kind { Text, Line, Frame, Barcode };
    Kind kind = Kind::Text;
    QRectF rect;   // Text, Frame, Barcode
    QLineF line;   // Line
    Template text; // Text: what is printed; Barcode: the encoded data
    QColor color = Qt::black;
    QColor fill;        // Text, Frame: background of rect; invalid = none
    qreal penWidth = 1; // Line, Frame
    qreal radius = 0;   // Frame: corner radius
    Qt::PenStyle penStyle = Qt::SolidLine;
    QString face;     // Text: family as the layout names it
    int size = 12;    // Text: pixel size
    int weight = 400; // Text: 100…900
    int spacing = 0;  // Text: extra pixels between characters
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool fit = true; // Text: squeeze horizontally when too wide for rect
    QString dateFormat = QStringLiteral("yyyy/MM/dd");
    QString timeFormat = QStringLiteral("HH:mm");
    int symbology = 0;      // Barcode: Zint symbology
    bool twoD = false;      // Barcode: square modules, kept in proportion
    std::vector<int> corps; // drawn only for these company indexes; empty = always
};

struct Plugin
{
    PlgInfo info;
    QString comment;
    QStringList companies;
    QColor paper = Qt::white;
    std::vector<Item> items;
};

// The plug-in in bytes, or nothing when they are not a valid, consistent plug-in. error (when given)
// then says why, for plug-in authors and tests.
std::optional<Plugin> parsePlugin(QByteArrayView bytes, QString *error = nullptr);

// Reads and parses the file; nothing for a path that is empty, not a regular file, larger than
// kMaxFileSize or unreadable.
std::optional<Plugin> loadPlugin(const QString &path, QString *error = nullptr);

// What one ticket shows; the texts as they arrive at the support library, decoded.
struct Fields
{
    QString chimei;
    QString date; // mm-dd-yyyy or yyyy/mm/dd
    QString time; // hh:mm:ss
    qint32 routeNo = 0;
    qint16 seiriNum = 0;
    qint16 stopPos = 0;
    qint16 corpIndex = -1;
};

// A date text in either form the program passes; an invalid date when it is neither.
QDate parseTicketDate(const QString &text);

// date and time in a layout's format (tokens in docs/ticket-plugins.md).
QString formatDate(const QDate &date, const QString &format);
QString formatTime(const QTime &time, const QString &format);

// The template filled for one ticket; dateFormat and timeFormat say how the date and time print.
QString expand(const Template &text, const Plugin &plugin, const Fields &fields, const QString &dateFormat,
               const QString &timeFormat);

// What drawing tickets of one plug-in keeps from one ticket to the next, so that the preview of a
// display update costs little: the font of each text, each text measured (the fit of a text needs
// its width) and laid out (shaped into glyphs once, then drawn at the places QPainter::drawText
// gives them), and the picture of the leading items that print the same on every ticket of a day,
// route and company (frames, lines, fixed texts, the date, the route, the company's name). Each
// follows from what it is kept for alone, so a ticket drawn with them has every pixel of one drawn
// without. Belongs to one Plugin and goes with it.
class DrawCache
{
public:
    // A text laid out for drawing (PluginDraw.cpp).
    struct Laid;

    const QFont &font(std::size_t index, const Item &item);
    // The widest line of text in font.
    qreal width(std::size_t index, const QFont &font, const QString &text);
    // Draws text as painter.drawText(rect, flags, text) would, with painter's font (that of
    // item index) and pen, from the text's kept layout; false (nothing drawn) for flags beyond
    // the alignment of a layout's text or a text that only painter.drawText draws right (tabs,
    // right-to-left script).
    bool drawText(QPainter &painter, std::size_t index, const QRectF &rect, int flags, const QString &text);
    // How many times a ticket started from the kept picture of its leading items.
    qint64 pictureReuses() const { return m_steadyReuses; }
    // How many texts were drawn from a kept layout.
    qint64 layoutReuses() const { return m_layoutReuses; }

private:
    friend void drawTicket(QPainter &painter, const Plugin &plugin, const Fields &fields, DrawCache *cache);
    // Paper and the steady leading items, copied from the kept picture when they show the same;
    // returns the index of the first item still to draw. texts receives the steady texts filled.
    std::size_t drawSteady(QPainter &painter, const Plugin &plugin, const Fields &fields, const QString &target,
                           const QElapsedTimer &clock, std::vector<QString> &texts);

    struct Text
    {
        qreal width = -1; // not measured yet
        std::shared_ptr<const Laid> laid;
    };
    Text &text(std::size_t index, const QString &text);

    using Key = std::pair<std::size_t, QString>;
    // A route's texts come back at every trip: two generations, the older dropped when the newer
    // is full, keep those of a route of 300 stops without growing through a day of changing times.
    static constexpr qsizetype kTextsPerGeneration = 1024;
    std::vector<std::optional<QFont>> m_fonts;
    QHash<Key, Text> m_texts, m_olderTexts;
    qint64 m_layoutReuses = 0;

    // The leading items kept as a picture: what they showed (and on which kind of picture), and
    // the ticket's pixels after them.
    std::optional<std::size_t> m_steadyItems;
    QString m_steadyKey;
    QImage m_steadyImage;
    QPixmap m_steadyPixmap;
    qint64 m_steadyReuses = 0;
};

// Draws the ticket with its top-left corner at the painter's origin. cache (when given) must have
// been used with this plug-in only.
void drawTicket(QPainter &painter, const Plugin &plugin, const Fields &fields, DrawCache *cache = nullptr);

} // namespace TicketPlugin
