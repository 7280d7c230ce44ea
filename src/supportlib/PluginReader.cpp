// SPDX-License-Identifier: MIT
// The plug-in reader: strict, so that a typing error in a layout is refused with a reason instead of
// printing something else. Every limit here keeps a hostile file from costing more than a small ticket.
#include "Plugin.h"

#include "base/InputFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <zint.h>

#include <cmath>
#include <initializer_list>

namespace TicketPlugin {
namespace {

constexpr int kMaxPreviewSide = 1000; // the control panel itself is 600 pixels wide
// numbers() applies this bound in both directions, so rectangles and line ends stay within -10000
// to 10000, and rect() inherits it as the largest width and height.
constexpr qreal kMaxCoordinate = 10000;
constexpr int kMaxItems = 256;
// Caps BarcodeNum in info(). Since consistent() wants BarcodeNum to equal the count of barcode
// items, this bounds the items as well.
constexpr int kMaxBarcodes = 16;
constexpr int kMaxCompanies = 64;
constexpr int kMaxCompanyLength = 64;
constexpr int kMaxCommentLength = 4000;
// Measured on the text as written in the file, before parseTemplate() splits it, so doubled braces
// and field names count in full.
constexpr int kMaxTemplateLength = 500;
// Over all items: keeps one drawing of a hostile layout within a few tens of milliseconds.
constexpr int kMaxTotalTemplateLength = 8000;
// The length is the only thing checked about a date or time format; its letters are taken as they
// come.
constexpr int kMaxFormatLength = 64;
// Ten digits are enough for the largest qint32, 2147483647.
constexpr int kMaxFieldWidth = 10;

// One accepted bar code: the name used in the file, the zint constant it selects, and a flag that
// barcodeItem() copies to Item::twoD. The flag is not simply "more than one row": pdf417, a
// stacked code, carries false.
struct Symbology
{
    const char *name;
    int zint;
    bool twoD;
};

// Codes a ticket machine plausibly prints; each draws with plain rectangles.
constexpr Symbology kSymbologies[] = {
    {"nw7", BARCODE_CODABAR, false},    {"code39", BARCODE_CODE39, false},        {"code128", BARCODE_CODE128, false},
    {"itf", BARCODE_C25INTER, false},   {"ean13", BARCODE_EANX, false},           {"qr", BARCODE_QRCODE, true},
    {"microqr", BARCODE_MICROQR, true}, {"datamatrix", BARCODE_DATAMATRIX, true}, {"pdf417", BARCODE_PDF417, false},
    {"aztec", BARCODE_AZTEC, true},
};

// Walks the JSON from document() downwards. Each check returns true, or records a reason through
// fail() and returns false, and its caller then gives up at once. The out parameters may be half
// filled after a failure, so document() hands back a plug-in only when the whole walk succeeded.
// The error text is never cleared, so a Reader serves one document.
class Reader
{
public:
    QString error;

    // Keeps the first message and ignores later ones, so the most specific reason survives when an
    // outer method fails again with a general one, as textFont() does for a weight. Returning
    // false lets callers write "return fail(...)".
    bool fail(const QString &message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }

    // Refuses any key outside the list, so a misspelt optional key such as "colour" is reported
    // instead of quietly leaving the default in place. The comparison is case-sensitive.
    // QJsonObject iterates in key order, so with two unknown keys the one named is the first by
    // sorting, not by position in the file.
    bool keysAllowed(const QJsonObject &object, std::initializer_list<const char *> allowed, const QString &where)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char *name : allowed)
                known = known || it.key() == QLatin1String(name);
            if (!known)
                return fail(QStringLiteral("%1: unknown key \"%2\"").arg(where, it.key()));
        }
        return true;
    }

    // JSON numbers arrive as doubles, so 3 and 3.0 both pass as 3, while 3.5 and the text "3" are
    // refused. Both bounds are inclusive, and out is written only on success.
    bool integer(const QJsonValue &value, qint64 min, qint64 max, qint64 &out, const QString &where)
    {
        if (!value.isDouble())
            return fail(QStringLiteral("%1: not a number").arg(where));
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::floor(d))
            return fail(QStringLiteral("%1: not a whole number").arg(where));
        // The range is compared as double before the cast, because converting a double that does
        // not fit in qint64 is undefined behaviour.
        if (d < double(min) || d > double(max))
            return fail(QStringLiteral("%1: %2 is outside %3…%4").arg(where).arg(d).arg(min).arg(max));
        out = qint64(d);
        return true;
    }

    // Like integer(), but fractions are allowed. Both bounds are inclusive and out stays untouched
    // on failure.
    bool real(const QJsonValue &value, qreal min, qreal max, qreal &out, const QString &where)
    {
        if (!value.isDouble())
            return fail(QStringLiteral("%1: not a number").arg(where));
        const double d = value.toDouble();
        if (!std::isfinite(d) || d < min || d > max)
            return fail(QStringLiteral("%1: outside %2…%3").arg(where).arg(min).arg(max));
        out = d;
        return true;
    }

    // The length counts UTF-16 units, so a character outside the basic plane counts as two. A
    // missing key arrives as an undefined value and fails as "not a text", which is how required
    // texts are enforced. An overlong text has already been stored in out when the method fails.
    bool string(const QJsonValue &value, int maxLength, QString &out, const QString &where)
    {
        if (!value.isString())
            return fail(QStringLiteral("%1: not a text").arg(where));
        out = value.toString();
        if (out.size() > maxLength)
            return fail(QStringLiteral("%1: longer than %2 characters").arg(where).arg(maxLength));
        return true;
    }

    // The limit of 7 is the length of "#rrggbb"; shorter forms such as "#fff" pass string() and
    // are refused by the size test. For "#ff8000" the six digits after the # are read in base 16
    // as 0xff8000.
    bool color(const QJsonValue &value, QColor &out, const QString &where)
    {
        QString text;
        if (!string(value, 7, text, where))
            return false;
        bool ok = text.size() == 7 && text.startsWith(QLatin1Char('#'));
        const uint rgb = ok ? QStringView(text).mid(1).toUInt(&ok, 16) : 0;
        if (!ok)
            return fail(QStringLiteral("%1: not a colour #rrggbb").arg(where));
        // This overload of fromRgb ignores the alpha byte, which is zero here, and yields an
        // opaque colour.
        out = QColor::fromRgb(QRgb(rgb));
        return true;
    }

    // Reads exactly count numbers into out, which must have room for that many. An array of three
    // for a rectangle is refused, not padded. On failure the entries before the bad one have
    // already been written.
    bool numbers(const QJsonValue &value, int count, qreal out[], const QString &where)
    {
        const QJsonArray array = value.toArray();
        if (!value.isArray() || array.size() != count)
            return fail(QStringLiteral("%1: needs %2 numbers").arg(where).arg(count));
        for (int i = 0; i < count; ++i) {
            if (!real(array.at(i), -kMaxCoordinate, kMaxCoordinate, out[i], where))
                return false;
        }
        return true;
    }

    // The four numbers are left, top, width and height, not two corners. A zero width or height
    // passes; [10, 10, -5, 20] is refused.
    bool rect(const QJsonValue &value, QRectF &out, const QString &where)
    {
        qreal v[4];
        if (!numbers(value, 4, v, where))
            return false;
        if (v[2] < 0 || v[3] < 0)
            return fail(QStringLiteral("%1: negative width or height").arg(where));
        out = QRectF(v[0], v[1], v[2], v[3]);
        return true;
    }

    bool penStyle(const QJsonValue &value, Qt::PenStyle &out, const QString &where)
    {
        QString text;
        if (!string(value, 10, text, where))
            return false;
        if (text == QLatin1String("solid"))
            out = Qt::SolidLine;
        else if (text == QLatin1String("dash"))
            out = Qt::DashLine;
        else if (text == QLatin1String("dot"))
            out = Qt::DotLine;
        else
            return fail(QStringLiteral("%1: style is solid, dash or dot").arg(where));
        return true;
    }

    // Splits a template into literal and field segments in printing order. "No. {number:4}"
    // becomes the literal "No. " followed by a Number segment of width 4. Doubled braces stand for
    // one character, so "a{{b}}" is the single literal "a{b}". An empty text succeeds and adds no
    // segments; barcodeItem() relies on that to detect empty data.
    bool parseTemplate(const QJsonValue &value, Template &out, const QString &where)
    {
        QString text;
        if (!string(value, kMaxTemplateLength, text, where))
            return false;
        QString literal;
        // Ends the literal gathered so far. Skipping an empty one keeps adjacent fields such as
        // "{date}{time}" from having an empty segment between them.
        auto flush = [&] {
            if (!literal.isEmpty())
                out.push_back({Segment::Field::Literal, literal, 0});
            literal.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // Only a closing brace outside a field gets here, because the field branch below jumps
            // past its own. In "{number}}}" the first } ends the field and the remaining pair
            // gives a literal }.
            if (c == QLatin1Char('}')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('}')) {
                    literal += c;
                    ++i;
                    continue;
                }
                return fail(QStringLiteral("%1: a lone } (write }} for the character)").arg(where));
            }
            if (c != QLatin1Char('{')) {
                literal += c;
                continue;
            }
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('{')) {
                literal += c;
                ++i;
                continue;
            }
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                return fail(QStringLiteral("%1: a { without its }").arg(where));
            const QString inner = text.mid(i + 1, close - i - 1);
            // Leaves i on the closing brace, and the loop's own increment then steps past it. For
            // "{number:4}" at position 0, close is 9, inner is "number:4" and scanning resumes at
            // 10.
            i = close;
            const qsizetype colon = inner.indexOf(QLatin1Char(':'));
            const QString name = colon < 0 ? inner : inner.left(colon);
            Segment segment;
            // The field names a template may use. Only those marked padded, the numeric ones,
            // accept a width after a colon.
            static const struct
            {
                const char *name;
                Segment::Field field;
                bool padded;
            } kFields[] = {
                {"number", Segment::Field::Number, true}, {"chimei", Segment::Field::Chimei, false},
                {"date", Segment::Field::Date, false},    {"time", Segment::Field::Time, false},
                {"route", Segment::Field::Route, true},   {"stop", Segment::Field::Stop, true},
                {"corp", Segment::Field::Corp, false},
            };
            bool known = false, padded = false;
            for (const auto &f : kFields) {
                if (name == QLatin1String(f.name)) {
                    segment.field = f.field;
                    padded = f.padded;
                    known = true;
                }
            }
            if (!known)
                return fail(QStringLiteral("%1: unknown field {%2}").arg(where, name));
            if (colon >= 0) {
                // Starting from padded sends a width on an unpadded field, such as "{date:4}", to
                // the same refusal as a malformed one. "{number:}", "{number:0}" and "{number:11}"
                // fail here too.
                bool ok = padded;
                const int width = ok ? QStringView(inner).mid(colon + 1).toInt(&ok) : 0;
                if (!ok || width < 1 || width > kMaxFieldWidth)
                    return fail(QStringLiteral("%1: bad width in {%2}").arg(where, inner));
                segment.width = width;
            }
            // The literal before the field has to go out first; otherwise "No. {number}" would
            // store the number ahead of its text.
            flush();
            out.push_back(segment);
        }
        flush();
        return true;
    }

    // The indexes count from 0 into the companies list, so with three companies 0 to 2 are valid.
    // Without companies the upper bound is -1 and every entry is refused. An empty list is an
    // error: an item without a restriction leaves the key out.
    bool corps(const QJsonValue &value, int companyCount, std::vector<int> &out, const QString &where)
    {
        const QJsonArray array = value.toArray();
        if (!value.isArray() || array.isEmpty())
            return fail(QStringLiteral("%1: corps needs a list of company indexes").arg(where));
        for (const QJsonValue &entry : array) {
            qint64 index = 0;
            if (!integer(entry, 0, companyCount - 1, index, where + QStringLiteral(" corps")))
                return false;
            out.push_back(int(index));
        }
        return true;
    }

    // The keys of one item's object, each with its place in an error message.
    struct Keys
    {
        // Both members are references, so a Keys must not outlive the object and the text it was
        // built from. In item() they stay alive for all the calls that receive it.
        const QJsonObject &object;
        const QString &where;
        bool has(const char *key) const { return object.contains(QLatin1String(key)); }
        QJsonValue at(const char *key) const { return object.value(QLatin1String(key)); }
        QString sub(const char *key) const { return where + QLatin1Char(' ') + QLatin1String(key); }
    };

    // Reads what all item types share, then passes on to the method for its type. The allowed keys
    // differ by type and are checked there, so "type", "color" and "corps" must appear in each of
    // those lists. A bad colour is therefore reported before an unknown key.
    bool item(const QJsonValue &value, int companyCount, Item &out, const QString &where)
    {
        if (!value.isObject())
            return fail(QStringLiteral("%1: not an object").arg(where));
        const QJsonObject o = value.toObject();
        const Keys k{o, where};
        QString type;
        if (!string(k.at("type"), 10, type, k.sub("type")))
            return false;
        if (k.has("color") && !color(k.at("color"), out.color, k.sub("color")))
            return false;
        if (k.has("corps") && !corps(k.at("corps"), companyCount, out.corps, where))
            return false;

        if (type == QLatin1String("text"))
            return textItem(k, out);
        if (type == QLatin1String("line"))
            return lineItem(k, out) && stroke(k, out);
        if (type == QLatin1String("frame"))
            return frameItem(k, out) && stroke(k, out);
        if (type == QLatin1String("barcode"))
            return barcodeItem(k, out);
        return fail(QStringLiteral("%1: unknown type \"%2\"").arg(where, type));
    }

    // "rect" and "text" are required, because a missing key yields an undefined value that rect()
    // and parseTemplate() refuse. The other keys are optional and are looked at only when present.
    bool textItem(const Keys &k, Item &out)
    {
        out.kind = Item::Kind::Text;
        if (!keysAllowed(k.object,
                         {"type", "rect", "text", "face", "size", "weight", "spacing", "align", "valign", "fit",
                          "color", "fill", "dateFormat", "timeFormat", "corps"},
                         k.where))
            return false;
        if (!rect(k.at("rect"), out.rect, k.sub("rect")) || !parseTemplate(k.at("text"), out.text, k.sub("text")))
            return false;
        if (!textFont(k, out) || !textAlignment(k, out))
            return false;
        if (k.has("fit")) {
            if (!k.at("fit").isBool())
                return fail(QStringLiteral("%1: fit is true or false").arg(k.where));
            out.fit = k.at("fit").toBool();
        }
        if (k.has("fill") && !color(k.at("fill"), out.fill, k.sub("fill")))
            return false;
        return formats(k, out);
    }

    // Each setting is written only if its key is present; otherwise the value already in the Item
    // stands. The shared n is copied out right after each successful read.
    bool textFont(const Keys &k, Item &out)
    {
        if (k.has("face") && !string(k.at("face"), 64, out.face, k.sub("face")))
            return false;
        qint64 n = 0;
        if (k.has("size")) {
            if (!integer(k.at("size"), 1, 300, n, k.sub("size")))
                return false;
            out.size = int(n);
        }
        if (k.has("spacing")) {
            if (!integer(k.at("spacing"), -50, 100, n, k.sub("spacing")))
                return false;
            out.spacing = int(n);
        }
        // A weight is one of two words or a whole number from 100 to 900, steps of 100 not
        // required. For 950, integer() has already recorded the range message, and the general one
        // in the last branch is dropped by fail(). A word such as "heavy" gets the general
        // message.
        if (k.has("weight")) {
            const QJsonValue w = k.at("weight");
            if (w.isString() && w.toString() == QLatin1String("bold"))
                out.weight = 700;
            else if (w.isString() && w.toString() == QLatin1String("normal"))
                out.weight = 400;
            else if (!w.isString() && integer(w, 100, 900, n, k.sub("weight")))
                out.weight = int(n);
            else
                return fail(QStringLiteral("%1: weight is normal, bold or 100…900").arg(k.where));
        }
        return true;
    }

    // Always sets out.align, combining one horizontal and one vertical flag. With neither key the
    // text sits at the left and is centred vertically.
    bool textAlignment(const Keys &k, Item &out)
    {
        Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
        if (k.has("align")) {
            QString a;
            if (!string(k.at("align"), 10, a, k.sub("align")))
                return false;
            if (a == QLatin1String("left"))
                h = Qt::AlignLeft;
            else if (a == QLatin1String("center"))
                h = Qt::AlignHCenter;
            else if (a == QLatin1String("right"))
                h = Qt::AlignRight;
            else
                return fail(QStringLiteral("%1: align is left, center or right").arg(k.where));
        }
        if (k.has("valign")) {
            QString a;
            if (!string(k.at("valign"), 10, a, k.sub("valign")))
                return false;
            if (a == QLatin1String("top"))
                v = Qt::AlignTop;
            else if (a == QLatin1String("middle"))
                v = Qt::AlignVCenter;
            else if (a == QLatin1String("bottom"))
                v = Qt::AlignBottom;
            else
                return fail(QStringLiteral("%1: valign is top, middle or bottom").arg(k.where));
        }
        out.align = h | v;
        return true;
    }

    // The date and time formats of a text or a barcode.
    bool formats(const Keys &k, Item &out)
    {
        if (k.has("dateFormat") && !string(k.at("dateFormat"), kMaxFormatLength, out.dateFormat, k.sub("dateFormat")))
            return false;
        if (k.has("timeFormat") && !string(k.at("timeFormat"), kMaxFormatLength, out.timeFormat, k.sub("timeFormat")))
            return false;
        return true;
    }

    // Both ends are required, each as [x, y]. The pen is read separately by stroke(), which item()
    // calls only after this has succeeded, but its keys must be listed here.
    bool lineItem(const Keys &k, Item &out)
    {
        out.kind = Item::Kind::Line;
        if (!keysAllowed(k.object, {"type", "from", "to", "width", "style", "color", "corps"}, k.where))
            return false;
        qreal a[2], b[2];
        if (!numbers(k.at("from"), 2, a, k.sub("from")) || !numbers(k.at("to"), 2, b, k.sub("to")))
            return false;
        out.line = QLineF(a[0], a[1], b[0], b[1]);
        return true;
    }

    // Only "rect" is required. As with lines, "width" and "style" are allowed here and read
    // afterwards by stroke().
    bool frameItem(const Keys &k, Item &out)
    {
        out.kind = Item::Kind::Frame;
        if (!keysAllowed(k.object, {"type", "rect", "width", "radius", "style", "color", "fill", "corps"}, k.where))
            return false;
        if (!rect(k.at("rect"), out.rect, k.sub("rect")))
            return false;
        if (k.has("radius") && !real(k.at("radius"), 0, 1000, out.radius, k.sub("radius")))
            return false;
        if (k.has("fill") && !color(k.at("fill"), out.fill, k.sub("fill")))
            return false;
        return true;
    }

    // The pen of lines and frames.
    bool stroke(const Keys &k, Item &out)
    {
        if (k.has("width") && !real(k.at("width"), 0, 100, out.penWidth, k.sub("width")))
            return false;
        if (k.has("style") && !penStyle(k.at("style"), out.penStyle, k.sub("style")))
            return false;
        return true;
    }

    // A barcode keeps its data in the same segment list as a text item, so the field checks in
    // consistent() and the total in items() cover both.
    bool barcodeItem(const Keys &k, Item &out)
    {
        out.kind = Item::Kind::Barcode;
        if (!keysAllowed(k.object, {"type", "rect", "symbology", "data", "color", "dateFormat", "timeFormat", "corps"},
                         k.where))
            return false;
        // Codes carry digits: the date and time go in without separators unless asked otherwise.
        out.dateFormat = QStringLiteral("yyMMdd");
        // These defaults have to be set before formats() runs, since it overwrites them only when
        // the keys are present.
        out.timeFormat = QStringLiteral("HHmm");
        if (!formats(k, out))
            return false;
        if (!rect(k.at("rect"), out.rect, k.sub("rect")) || !parseTemplate(k.at("data"), out.text, k.sub("data")))
            return false;
        // parseTemplate() accepts an empty text, so the refusal has to happen here. Data made only
        // of fields passes, although the values are not known until drawing.
        if (out.text.empty())
            return fail(QStringLiteral("%1: empty data").arg(k.where));
        QString name;
        if (!string(k.at("symbology"), 16, name, k.sub("symbology")))
            return false;
        bool known = false;
        for (const Symbology &s : kSymbologies) {
            if (name == QLatin1String(s.name)) {
                out.symbology = s.zint;
                out.twoD = s.twoD;
                known = true;
            }
        }
        if (!known)
            return fail(QStringLiteral("%1: unknown symbology \"%2\"").arg(k.where, name));
        return true;
    }

    // Fills the record from the "info" object. Only the two preview sides are required; the other
    // fields become 0 when missing. The checks run in the order of the chain below and stop at the
    // first failure.
    bool info(const QJsonValue &value, PlgInfo &out)
    {
        if (!value.isObject())
            return fail(QStringLiteral("info: missing"));
        const QJsonObject o = value.toObject();
        if (!keysAllowed(o,
                         {"PrevWidth", "PrevHeight", "CanDate", "CanTime", "CanRouteNo", "CanChimei", "CanBarcode",
                          "BarcodeNum", "RouteMax", "BarcodeRouteMode", "StopFrom", "StopTo", "CorpSwitch"},
                         QStringLiteral("info")))
            return false;
        // Reads one number of the record. A missing key is not the same as null: the first gives 0
        // for an optional field, the second is refused by integer() as not a number.
        auto field = [&](const char *key, qint64 min, qint64 max, bool required, qint32 &target) {
            const QJsonValue v = o.value(QLatin1String(key));
            const QString where = QStringLiteral("info ") + QLatin1String(key);
            if (v.isUndefined()) {
                if (required)
                    return fail(where + QStringLiteral(": missing"));
                target = 0;
                return true;
            }
            qint64 n = 0;
            // JSON true and false are accepted as 1 and 0, so "CanDate": true works.
            if (v.isBool())
                n = v.toBool() ? 1 : 0;
            else if (!integer(v, min, max, n, where))
                return false;
            // integer() has already checked numbers; this catches booleans. "PrevWidth": false
            // becomes 0 and is refused as outside 1…1000.
            if (n < min || n > max)
                return fail(QStringLiteral("%1: %2 is outside %3…%4").arg(where).arg(n).arg(min).arg(max));
            target = qint32(n);
            return true;
        };
        return field("PrevWidth", 1, kMaxPreviewSide, true, out.PrevWidth) &&
               field("PrevHeight", 1, kMaxPreviewSide, true, out.PrevHeight) &&
               field("CanDate", 0, 1, false, out.CanDate) && field("CanTime", 0, 1, false, out.CanTime) &&
               field("CanRouteNo", 0, 1, false, out.CanRouteNo) && field("CanChimei", 0, 1, false, out.CanChimei) &&
               field("CanBarcode", 0, 1, false, out.CanBarcode) &&
               field("BarcodeNum", 0, kMaxBarcodes, false, out.BarcodeNum) &&
               field("RouteMax", 0, 999999, false, out.RouteMax) &&
               field("BarcodeRouteMode", 0, 9, false, out.BarcodeRouteMode) &&
               field("StopFrom", 0, 999999, false, out.StopFrom) && field("StopTo", 0, 999999, false, out.StopTo) &&
               field("CorpSwitch", 0, 65535, false, out.CorpSwitch);
    }

    // What the record promises must match what the layout prints.
    bool consistent(const Plugin &p)
    {
        const PlgInfo &i = p.info;
        int barcodes = 0;
        // Indexed by the value of Segment::Field, so every enumerator must be below 8. The array
        // has to grow with the enum if a field is added beyond that.
        bool uses[8] = {};
        for (const Item &item : p.items) {
            barcodes += item.kind == Item::Kind::Barcode ? 1 : 0;
            for (const Segment &s : item.text)
                uses[int(s.field)] = true;
        }
        // Without bar codes all their settings must be 0 or absent, and no barcode item may exist.
        if (i.CanBarcode == 0) {
            if (i.BarcodeNum || i.RouteMax || i.BarcodeRouteMode || i.StopFrom || i.StopTo)
                return fail(QStringLiteral("info: bar-code fields without CanBarcode"));
            if (barcodes)
                return fail(QStringLiteral("items: a barcode without CanBarcode"));
        } else {
            // With CanBarcode set, the declared number must match the items exactly, and RouteMax
            // becomes required in effect because a missing one reads as 0. StopFrom may equal
            // StopTo, so leaving out both is accepted.
            if (i.BarcodeNum < 1 || i.BarcodeNum != barcodes)
                return fail(QStringLiteral("info: BarcodeNum %1 but %2 barcode items").arg(i.BarcodeNum).arg(barcodes));
            if (i.RouteMax < 1)
                return fail(QStringLiteral("info: RouteMax below 1"));
            if (i.StopFrom > i.StopTo)
                return fail(QStringLiteral("info: StopFrom above StopTo"));
        }
        // Either both are present or neither is: a CorpSwitch above 0 needs at least one company,
        // and a company list needs a CorpSwitch above 0.
        if ((i.CorpSwitch > 0) != !p.companies.isEmpty())
            return fail(QStringLiteral("CorpSwitch and the company list disagree"));
        // Fields that need a permission in the record. Number and Stop have none and may always be
        // used. The check goes one way only: CanDate without any {date} in the layout is accepted.
        const struct
        {
            Segment::Field field;
            bool allowed;
            const char *name;
        } needs[] = {
            {Segment::Field::Date, i.CanDate == 1, "{date} without CanDate"},
            {Segment::Field::Time, i.CanTime == 1, "{time} without CanTime"},
            {Segment::Field::Route, i.CanRouteNo == 1, "{route} without CanRouteNo"},
            {Segment::Field::Chimei, i.CanChimei == 1, "{chimei} without CanChimei"},
            {Segment::Field::Corp, i.CorpSwitch > 0, "{corp} without CorpSwitch"},
        };
        for (const auto &n : needs) {
            if (uses[int(n.field)] && !n.allowed)
                return fail(QStringLiteral("items: ") + QLatin1String(n.name));
        }
        return true;
    }

    // The order matters: companies are read before items, because item() checks each "corps" index
    // against their count, and consistent() runs last because it compares the record, the
    // companies and the items.
    std::optional<Plugin> document(QByteArrayView bytes)
    {
        const std::optional<QJsonObject> root = header(bytes);
        if (!root)
            return {};
        Plugin p;
        if (!info(root->value(QLatin1String("info")), p.info))
            return {};
        // "Head" is not among the keys info() allows, so a file cannot set it; it holds the size
        // of the record in bytes.
        p.info.Head = qint32(sizeof(PlgInfo));
        if (!comment(root->value(QLatin1String("comment")), p.comment) ||
            !companies(root->value(QLatin1String("companies")), p.companies))
            return {};
        if (root->contains(QLatin1String("paper")) &&
            !color(root->value(QLatin1String("paper")), p.paper, QStringLiteral("paper")))
            return {};
        if (!items(root->value(QLatin1String("items")), p) || !consistent(p))
            return {};
        return p;
    }

    // The file as a JSON object of our format and version, or nothing.
    std::optional<QJsonObject> header(QByteArrayView bytes)
    {
        // parsePlugin() can be given bytes that did not come through loadPlugin(), so the limit is
        // applied here too, before any decoding or parsing.
        if (bytes.size() > kMaxFileSize) {
            fail(QStringLiteral("larger than %1 bytes").arg(kMaxFileSize));
            return {};
        }
        // A UTF-8 byte order mark is accepted and cut off. The offset in a later JSON error then
        // counts from the byte after it.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        // Qt's reader would replace bad bytes silently; a plug-in in another encoding is refused instead.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes); // the decoder works when its result is taken
        Q_UNUSED(text);
        if (utf8.hasError()) {
            fail(QStringLiteral("not UTF-8 text"));
            return {};
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes.toByteArray(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            fail(QStringLiteral("not a JSON object: %1 at %2").arg(parseError.errorString()).arg(parseError.offset));
            return {};
        }
        const QJsonObject root = doc.object();
        if (!keysAllowed(root, {"format", "version", "comment", "info", "companies", "paper", "items"},
                         QStringLiteral("top level")))
            return {};
        // A missing or non-text format gives an empty string from toString() and is refused the
        // same way as a wrong one.
        if (root.value(QLatin1String("format")).toString() != QLatin1String("ved4-ticket-plugin")) {
            fail(QStringLiteral("format is not \"ved4-ticket-plugin\""));
            return {};
        }
        qint64 version = 0;
        // The range 1 to 1 makes version 1 the only one accepted; a missing version fails as "not
        // a number".
        if (!integer(root.value(QLatin1String("version")), 1, 1, version, QStringLiteral("version")))
            return {};
        return root;
    }

    // A text or a list of lines.
    bool comment(const QJsonValue &value, QString &out)
    {
        if (value.isArray()) {
            QStringList lines;
            for (const QJsonValue &line : value.toArray()) {
                QString text;
                if (!string(line, kMaxCommentLength, text, QStringLiteral("comment")))
                    return false;
                lines << text;
            }
            out = lines.join(QLatin1Char('\n'));
        } else if (!value.isUndefined() && !string(value, kMaxCommentLength, out, QStringLiteral("comment"))) {
            return false;
        }
        // The lines were checked one by one, but the limit holds for the joined text including
        // line breaks: two lines of 2000 characters make 4001 and are refused. A missing comment
        // leaves out as it was.
        if (out.size() > kMaxCommentLength)
            return fail(QStringLiteral("comment: longer than %1 characters").arg(kMaxCommentLength));
        return true;
    }

    // The list is optional. Position matters, because "corps" entries refer to names by index, so
    // order and duplicates are kept as written.
    bool companies(const QJsonValue &value, QStringList &out)
    {
        if (value.isUndefined())
            return true;
        const QJsonArray array = value.toArray();
        if (!value.isArray() || array.size() > kMaxCompanies)
            return fail(QStringLiteral("companies: a list of at most %1 names").arg(kMaxCompanies));
        for (const QJsonValue &name : array) {
            QString text;
            if (!string(name, kMaxCompanyLength, text, QStringLiteral("companies")))
                return false;
            // Trimming serves only this test; the name is stored with its spaces.
            if (text.trimmed().isEmpty())
                return fail(QStringLiteral("companies: an empty name"));
            out << text;
        }
        return true;
    }

    // Reads the items in file order into p.items and needs p.companies to be filled already. Error
    // messages count items from 1, while company indexes count from 0.
    bool items(const QJsonValue &value, Plugin &p)
    {
        const QJsonArray array = value.toArray();
        if (!value.isArray() || array.isEmpty() || array.size() > kMaxItems)
            return fail(QStringLiteral("items: a list of 1…%1 items").arg(kMaxItems));
        qsizetype totalText = 0;
        for (qsizetype n = 0; n < array.size(); ++n) {
            Item it;
            if (!item(array.at(n), int(p.companies.size()), it, QStringLiteral("item %1").arg(n + 1)))
                return false;
            // Each segment costs one more than its literal, so fields, whose literal is empty,
            // count as well. "No. {number:4}" adds 4 + 1 for the literal and 1 for the field, 6 in
            // all. The sum runs across items and is tested after each one, so reading stops at the
            // item that exceeds it.
            for (const Segment &segment : it.text)
                totalText += segment.literal.size() + 1;
            if (totalText > kMaxTotalTemplateLength)
                return fail(
                    QStringLiteral("items: more than %1 characters of text in all").arg(kMaxTotalTemplateLength));
            p.items.push_back(std::move(it));
        }
        return true;
    }
};

} // namespace

// Parses bytes already in memory. The error pointer may be null; otherwise it gets the first
// reason on refusal and is emptied on success, so an old message does not linger.
std::optional<Plugin> parsePlugin(QByteArrayView bytes, QString *error)
{
    Reader reader;
    std::optional<Plugin> plugin = reader.document(bytes);
    if (error)
        *error = plugin ? QString() : reader.error;
    return plugin;
}

// Reads the file and hands its bytes to parsePlugin(). Every refusal, whether from the path, the
// reading or the parsing, gives an empty result and a reason in error if the caller passed one.
std::optional<Plugin> loadPlugin(const QString &path, QString *error)
{
    auto refuse = [&](const QString &why) {
        if (error)
            *error = why;
        return std::optional<Plugin>();
    };
    if (path.isEmpty())
        return refuse(QStringLiteral("no path"));
    // Only regular files, read without blocking and never past the limit: a folder, a pipe, a
    // device or /proc/kmsg must not hold up a display update.
    const InputFile::Result file = InputFile::read(path, kMaxFileSize);
    if (!file.ok())
        return refuse(InputFile::describe(file, kMaxFileSize));
    const QByteArray &bytes = file.bytes;
    return parsePlugin(bytes, error);
}

} // namespace TicketPlugin
