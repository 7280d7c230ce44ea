// SPDX-License-Identifier: MIT
#include "In4Json.h"

#include "base/Sjis.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <limits>

namespace In4Json {

namespace {

// Wraps the string in a one-element array, since the document class takes only arrays and objects
// at its top level; the caller gets the string with its quotes.
QByteArray quoted(const QString &s)
{
    // QJsonDocument escapes what JSON needs and leaves other characters as UTF-8.
    QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    // Drops the array's brackets: ["ab"] becomes "ab", quotes kept.
    return a.mid(1, a.size() - 2);
}

QByteArray key(const char *name)
{
    // The name goes in unescaped, so field names must hold no quote, backslash or control
    // character.
    return QByteArray("  \"") + name + "\": ";
}

// An integer within [lo, hi], or an error text.
QString integer(const QJsonValue &v, const QString &where, qint64 lo, qint64 hi, qint64 &out)
{
    // Nothing is converted: "5" in quotes, true and null are all refused here.
    if (!v.isDouble())
        return where + QStringLiteral(": a number is expected");
    const double d = v.toDouble();
    // 3.0 and 1e3 pass as whole numbers, 3.5 does not.
    if (std::trunc(d) != d)
        return where + QStringLiteral(": a whole number is expected");
    // The range check must come before the cast, because converting a double that does not fit the
    // integer type is undefined. The 16-bit and 32-bit bounds passed in this file are exact as
    // doubles.
    if (d < double(lo) || d > double(hi))
        return where + QStringLiteral(": %1 is outside %2…%3").arg(d, 0, 'f', 0).arg(lo).arg(hi);
    out = qint64(d);
    return {};
}

// Writes out only on success, so callers can pass a field of the record directly and it keeps its
// value when the number is refused.
QString int16(const QJsonValue &v, const QString &where, qint16 &out)
{
    qint64 n = 0;
    QString err = integer(v, where, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), n);
    if (err.isEmpty())
        out = qint16(n);
    return err;
}

} // namespace

QByteArray toJson(const SettingsRecord &record)
{
    // The field table's string accessor gives a pointer that fromJson writes through, so it gets a
    // copy here instead of the const record.
    SettingsRecord r = record;
    QByteArray out = "{\n";
    for (const FieldDesc &f : kFields) {
        out += key(f.name);
        if (f.kind == FieldKind::String)
            out += quoted(*f.string(r));
        else
            out += QByteArray::number(f.number(r));
        // A comma can follow every field because CustColors always comes after the last one.
        out += ",\n";
    }
    out += key("CustColors") + "[";
    for (int i = 0; i < kCustColorCount; ++i)
        out += (i ? ", " : "") + QByteArray::number(r.CustColors[i]);
    out += "],\n";
    // The count is written as the record holds it; the loop below writes kCellCount cells whatever
    // it says.
    out += key("CellCount") + QByteArray::number(r.CellCount) + ",\n";
    out += key("CellSetting") + "[\n";
    for (int c = 0; c < kCellCount; ++c) {
        out += "    {";
        bool first = true;
        for (const CellFieldDesc &cf : kCellFields) {
            out += QByteArray(first ? "" : ", ") + '"' + cf.name + "\": " + QByteArray::number(r.Cells[c].*cf.member);
            first = false;
        }
        out += c + 1 < kCellCount ? "},\n" : "}\n";
    }
    out += "  ]\n}\n";
    return out;
}

// Values are stored as they are checked, so an error part way leaves the earlier ones in the
// record; the caller must then discard it.
QString fromJson(const QByteArray &json, SettingsRecord &record)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    if (perr.error != QJsonParseError::NoError)
        return QStringLiteral("JSON error at byte %1: %2").arg(perr.offset).arg(perr.errorString());
    if (!doc.isObject())
        return QStringLiteral("the JSON text must be one object");
    const QJsonObject obj = doc.object();

    // A misspelt key is refused, as it would otherwise silently leave its field at the default.
    QSet<QString> known{QStringLiteral("CustColors"), QStringLiteral("CellCount"), QStringLiteral("CellSetting")};
    for (const FieldDesc &f : kFields)
        known.insert(QString::fromLatin1(f.name));
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!known.contains(it.key()))
            return QStringLiteral("unknown key \"%1\"").arg(it.key());
    }

    // Goes by the field table, not the object, so the order of keys in the JSON does not matter.
    for (const FieldDesc &f : kFields) {
        const QString name = QString::fromLatin1(f.name);
        const auto it = obj.find(name);
        if (it == obj.end())
            continue;
        if (f.kind == FieldKind::String) {
            if (!it->isString())
                return name + QStringLiteral(": a string is expected");
            const QString text = it->toString();
            // The encoding serves only as a check; the record keeps the Unicode text.
            const Sjis::Encoded enc = Sjis::encode(text);
            // badIndex counts from 0 and the message from 1: index 2 is reported as character 3,
            // and é as U+00e9.
            if (!enc.ok())
                return name + QStringLiteral(": character %1 (U+%2) has no Shift-JIS code")
                                  .arg(enc.badIndex + 1)
                                  .arg(text.at(enc.badIndex).unicode(), 4, 16, QLatin1Char('0'));
            // The limit counts encoded bytes, not characters: 40000 two-byte kana make 80000 bytes
            // and are refused.
            if (enc.bytes.size() > std::numeric_limits<quint16>::max())
                return name + QStringLiteral(": longer than 65535 bytes in Shift-JIS");
            *f.string(record) = text;
            continue;
        }
        qint64 n = 0;
        // 40000 fits a wide field but is refused for a narrow one, so the cast to qint32 below
        // loses nothing.
        const QString err =
            isWide(f.kind)
                ? integer(*it, name, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), n)
                : integer(*it, name, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), n);
        if (!err.isEmpty())
            return err;
        f.setNumber(record, qint32(n));
    }

    if (const auto it = obj.find(QStringLiteral("CustColors")); it != obj.end()) {
        // toArray gives an empty array for any other type, so calling it before the type check
        // does no harm.
        const QJsonArray a = it->toArray();
        if (!it->isArray() || a.size() != kCustColorCount)
            return QStringLiteral("CustColors: an array of %1 numbers is expected").arg(kCustColorCount);
        for (int i = 0; i < kCustColorCount; ++i) {
            qint64 n = 0;
            const QString err = integer(a[i], QStringLiteral("CustColors[%1]").arg(i),
                                        std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), n);
            if (!err.isEmpty())
                return err;
            record.CustColors[i] = qint32(n);
        }
    }
    if (const auto it = obj.find(QStringLiteral("CellCount")); it != obj.end()) {
        // Any 16-bit value is accepted, and it is not compared with the number of cells given.
        const QString err = int16(*it, QStringLiteral("CellCount"), record.CellCount);
        if (!err.isEmpty())
            return err;
    }
    if (const auto it = obj.find(QStringLiteral("CellSetting")); it != obj.end()) {
        const QJsonArray a = it->toArray();
        // The array must be complete, but a cell may be {} to keep all its defaults.
        if (!it->isArray() || a.size() != kCellCount)
            return QStringLiteral("CellSetting: an array of %1 objects is expected").arg(kCellCount);
        for (int c = 0; c < kCellCount; ++c) {
            if (!a[c].isObject())
                return QStringLiteral("CellSetting[%1]: an object is expected").arg(c);
            const QJsonObject cell = a[c].toObject();
            for (auto k = cell.begin(); k != cell.end(); ++k) {
                // Each cell's keys are all checked before any of its values is stored.
                bool isKnown = false;
                for (const CellFieldDesc &cf : kCellFields)
                    isKnown = isKnown || k.key() == QLatin1StringView(cf.name);
                if (!isKnown)
                    return QStringLiteral("CellSetting[%1]: unknown key \"%2\"").arg(c).arg(k.key());
            }
            for (const CellFieldDesc &cf : kCellFields) {
                const auto v = cell.find(QLatin1StringView(cf.name));
                if (v == cell.end())
                    continue;
                const QString err =
                    int16(*v, QStringLiteral("CellSetting[%1].%2").arg(c).arg(QLatin1StringView(cf.name)),
                          record.Cells[c].*cf.member);
                if (!err.isEmpty())
                    return err;
            }
        }
    }
    return {};
}

} // namespace In4Json
