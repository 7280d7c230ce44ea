// SPDX-License-Identifier: MIT
#include "Hy3Csv.h"

#include "base/Sjis.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace Hy3Csv {

namespace {

// Turns fare records into CSV text and back. Writing puts the header first, then one line per
// record. Reading drops a byte order mark, decodes the UTF-8, splits the text into rows with a
// quote-aware scanner, then checks the header before it converts the cells. The first problem ends
// the reading with no records, only a line and a reason, so a caller gets the whole table or
// nothing. Fares count from 1 on both sides: Fare[k] stands under the heading Fare k.
QString quoted(const QString &field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n')) &&
        !field.contains(QLatin1Char('\r')))
        return field;
    QString out = field;
    // Doubling must come before the outer quotes are added, or those would be doubled too: a"b
    // becomes "a""b".
    out.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

struct Row
{
    int line = 0;
    QStringList fields;
};

// Splits RFC 4180 text into rows; a row's line is where it starts. Empty lines are no rows.
bool splitRows(const QString &text, QList<Row> &rows, int &errorLine, QString &error)
{
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        Row row;
        row.line = line;
        // Only LF and CR LF end a line; a CR on its own is ordinary text. The blank line still
        // counts, so later rows keep their true line numbers.
        if (text[i] == QLatin1Char('\n') ||
            (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))) {
            i += text[i] == QLatin1Char('\r') ? 2 : 1;
            ++line;
            continue;
        }
        bool rowDone = false;
        while (!rowDone) {
            QString field;
            // i may equal n here: after a comma that ends the text one more empty field is due, so
            // "a," gives two fields.
            if (i < n && text[i] == QLatin1Char('"')) {
                ++i;
                for (;;) {
                    // Without its closing quote the field has swallowed the rest of the text, so
                    // the line where the row began is the useful one to report.
                    if (i >= n) {
                        errorLine = row.line;
                        error = QStringLiteral("a quoted field is not closed");
                        return false;
                    }
                    const QChar c = text[i++];
                    if (c == QLatin1Char('"')) {
                        if (i < n && text[i] == QLatin1Char('"')) {
                            field += c;
                            ++i;
                            continue;
                        }
                        break;
                    }
                    // Counting LF alone makes a CR LF inside quotes one line.
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                }
                if (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') &&
                    !(text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))) {
                    errorLine = line;
                    error = QStringLiteral("text after the closing quote of a field");
                    return false;
                }
            } else {
                // A quote that is not the first character of a field is kept as plain text.
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') &&
                       !(text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')))
                    field += text[i++];
            }
            row.fields << field;
            if (i < n && text[i] == QLatin1Char(',')) {
                ++i;
                continue;
            }
            // The field scan stops only at a comma, a line break or the end, so a CR here has its
            // LF behind it and skipping two stays within the text.
            if (i < n)
                i += text[i] == QLatin1Char('\r') ? 2 : 1;
            ++line;
            rowDone = true;
        }
        rows << row;
    }
    return true;
}

// Parses into 64 bits first so that the range test sees the real value: 40000 parses but is
// refused, not wrapped. An empty field is refused too, and out is left untouched on failure.
bool toInt16(const QString &field, qint16 &out)
{
    const QString t = field.trimmed();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < -32768 || v > 32767)
        return false;
    out = static_cast<qint16>(v);
    return true;
}

// Called only after toInt16() has refused the field, so text made of digits alone must be out of
// range, even when it is too long for 64 bits.
QString describeNumber(const QString &field)
{
    const QString t = field.trimmed();
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (digits.match(t).hasMatch())
        return QStringLiteral("%1 is outside the 16-bit range -32768…32767").arg(t);
    return QStringLiteral("'%1' is not a number").arg(field);
}

} // namespace

QString header()
{
    QString h = QStringLiteral("Chimei,SeiriNum");
    for (int k = 1; k <= kFareColumns; ++k)
        h += QStringLiteral(",Fare%1").arg(k);
    return h;
}

QByteArray toCsv(const QList<StopRecord> &records)
{
    QString out = header() + QLatin1Char('\n');
    for (const StopRecord &r : records) {
        out += quoted(r.Chimei) + QLatin1Char(',') + QString::number(r.SeiriNum);
        for (int k = 1; k <= kFareColumns; ++k)
            out += QLatin1Char(',') + QString::number(r.Fare[k]);
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

ParseResult fromCsv(const QByteArray &utf8)
{
    ParseResult result;
    auto fail = [&result](int line, const QString &why) {
        result.records.clear();
        result.errorLine = line;
        result.error = why;
        return result;
    };

    QByteArray bytes = utf8;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the data an error instead of something kept
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        // The decoder does not say where it failed, so each line is decoded again on its own.
        // Splitting at LF bytes cannot cut a character, because UTF-8 never uses that byte inside
        // a longer sequence.
        const QList<QByteArray> lines = bytes.split('\n');
        for (qsizetype l = 0; l < lines.size(); ++l) {
            QStringDecoder d(QStringDecoder::Utf8);
            (void)QString(d(lines[l]));
            if (d.hasError())
                return fail(int(l) + 1, QStringLiteral("the text is not UTF-8"));
        }
        return fail(1, QStringLiteral("the text is not UTF-8"));
    }

    QList<Row> rows;
    int errorLine = 0;
    QString error;
    if (!splitRows(text, rows, errorLine, error))
        return fail(errorLine, error);
    if (rows.isEmpty())
        return fail(1, QStringLiteral("no header line (Chimei,SeiriNum,Fare1,…)"));

    const Row &head = rows.first();
    bool headOk = head.fields.size() >= 2 && head.fields.size() <= kFareColumns + 2 &&
                  head.fields[0].trimmed() == QLatin1String("Chimei") &&
                  head.fields[1].trimmed() == QLatin1String("SeiriNum");
    // Column 2 must be Fare1, column 3 Fare2 and so on. The header may stop early, but it cannot
    // skip or reorder fares.
    for (qsizetype f = 2; headOk && f < head.fields.size(); ++f)
        headOk = head.fields[f].trimmed() == QStringLiteral("Fare%1").arg(f - 1);
    if (!headOk || head.line != 1)
        return fail(head.line, QStringLiteral("the first line must be the header Chimei,SeiriNum,Fare1,…,Fare150"));
    const qsizetype columns = head.fields.size();

    if (rows.size() == 1)
        return fail(head.line, QStringLiteral("no rows after the header"));
    // rows[0] is the header, so the first row too many is at kFareRows + 1; this test guarantees
    // that index exists.
    if (rows.size() - 1 > kFareRows)
        return fail(rows[kFareRows + 1].line,
                    QStringLiteral("more than %1 rows (the fare table has %1 rows)").arg(kFareRows));

    for (qsizetype r = 1; r < rows.size(); ++r) {
        const Row &row = rows[r];
        if (row.fields.size() < 2)
            return fail(row.line, QStringLiteral("no SeiriNum column"));
        // The header has at most kFareColumns + 2 fields, so this test also keeps the index f - 1
        // below within the fares.
        if (row.fields.size() > columns)
            return fail(row.line, QStringLiteral("%1 columns, the header has %2").arg(row.fields.size()).arg(columns));
        StopRecord rec;
        // The name is taken as it stands, blanks included, while header cells and numbers are
        // trimmed.
        rec.Chimei = row.fields[0];
        const Sjis::Encoded name = Sjis::encode(rec.Chimei);
        if (!name.ok())
            return fail(row.line, QStringLiteral("the name '%1' has a character Shift-JIS cannot represent: %2")
                                      .arg(rec.Chimei, Sjis::characterAt(rec.Chimei, name.badIndex)));
        // The limit is on the Shift-JIS bytes, not on the characters. The encoded form serves only
        // these checks; the record keeps the text.
        if (name.bytes.size() > 0xFFFF)
            return fail(row.line, QStringLiteral("the name is longer than 65535 bytes"));
        if (!toInt16(row.fields[1], rec.SeiriNum))
            return fail(row.line, QStringLiteral("SeiriNum: ") + describeNumber(row.fields[1]));
        for (qsizetype f = 2; f < row.fields.size(); ++f) {
            if (!toInt16(row.fields[f], rec.Fare[f - 1]))
                return fail(row.line, QStringLiteral("Fare%1: ").arg(f - 1) + describeNumber(row.fields[f]));
        }
        result.records << rec;
    }
    return result;
}

} // namespace Hy3Csv
