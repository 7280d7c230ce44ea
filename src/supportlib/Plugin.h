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

#include <optional>
#include <vector>

#include "QVP4Res.h"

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

// Draws the ticket with its top-left corner at the painter's origin.
void drawTicket(QPainter &painter, const Plugin &plugin, const Fields &fields);

} // namespace TicketPlugin
