// SPDX-License-Identifier: MIT
// The CSV reader of the feed's files. A feed's stop_times.txt and fare_rules.txt run to tens of
// thousands of rows, of which an import reads a few hundred: the fields stay spans of the file's
// bytes until one is asked for, so reading a file costs one pass and one span a field.
#include "Gtfs.h"

#include "base/Sjis.h"

#include <QStringDecoder>

#include <cstring>

namespace Gtfs {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// Well-formed UTF-8 as Qt's decoder takes it (no overlong forms, surrogates or code points past
// U+10FFFF; noncharacters are text), without making the text.
bool isUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        uchar low = 0x80, high = 0xBF; // the second byte's range
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : low;
            high = c == 0xED ? 0x9F : high;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : low;
            high = c == 0xF4 ? 0x8F : high;
        } else {
            return false;
        }
        if (n - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// The first line that is not UTF-8, and whether the whole file reads as Shift-JIS instead.
QString notUtf8(const QString &file, const QByteArray &bytes)
{
    int line = 1;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype to = bytes.indexOf('\n', from);
        if (to < 0)
            to = bytes.size();
        QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(d(QByteArrayView(bytes).sliced(from, to - from)));
        if (d.hasError())
            break;
        ++line;
        from = to + 1;
    }
    const bool sjis = !Sjis::decode(bytes).contains(QChar::ReplacementCharacter);
    return QStringLiteral("%1 line %2: this file is not UTF-8%3")
        .arg(file)
        .arg(line)
        .arg(sjis ? QStringLiteral(" (it reads as Shift-JIS: convert it first, e.g. iconv -f CP932 -t UTF-8)")
                  : QString());
}

// Whether the character at p (valid UTF-8) is a blank as QChar::isSpace has it; *length gets its
// bytes.
bool isBlank(const uchar *p, int *length)
{
    if (p[0] < 0x80) {
        *length = 1;
        return p[0] == ' ' || (p[0] >= '\t' && p[0] <= '\r');
    }
    char32_t u = 0;
    if (p[0] < 0xE0) {
        *length = 2;
        u = char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    } else if (p[0] < 0xF0) {
        *length = 3;
        u = char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    } else {
        *length = 4;
        return false; // no blank lies past U+FFFF
    }
    return QChar::isSpace(u);
}

// QString::fromUtf8 drops a byte-order mark at the start; inside the file one is text.
QString decoded(QByteArrayView v)
{
    QString out;
    while (v.startsWith(QByteArrayView(kBom))) {
        out += QChar(0xFEFF);
        v = v.sliced(3);
    }
    return out + QString::fromUtf8(v);
}

} // namespace

QByteArrayView Table::view(int row, int column) const
{
    if (column < 0 || column >= header.size())
        return {};
    const Span s = m_fields[qsizetype(row) * header.size() + column];
    return QByteArrayView((s.unescaped ? m_unescaped : m_bytes).constData() + s.offset, s.size);
}

QString Table::value(int row, int column) const
{
    return decoded(view(row, column));
}

Index indexBy(const Table &t, int column)
{
    Index index;
    for (int i = 0; i < t.rowCount(); ++i)
        index[t.view(i, column)] << i;
    return index;
}

std::optional<Table> parseCsv(const QString &file, const QByteArray &bytes, QString *error)
{
    if (!isUtf8(bytes)) {
        *error = notUtf8(file, bytes);
        return std::nullopt;
    }
    Table t;
    t.file = file;
    t.m_bytes = bytes;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // The decoder took one mark and the reader another.
    for (int k = 0; k < 2 && n - i >= 3 && std::memcmp(p + i, kBom, 3) == 0; ++k)
        i += 3;

    QList<Table::Span> record;
    int width = -1; // the header's fields, once read
    int line = 1;
    int recordLine = 1;
    qsizetype recordStart = i;
    // The field being read: where it began, its first and past its last non-blank byte (unquoted),
    // or its opening and closing quotes.
    qsizetype fieldStart = i, first = -1, last = -1, open = -1, close = -1;
    bool doubled = false;

    auto endField = [&]() {
        Table::Span s{0, 0, 0};
        if (open < 0) {
            if (first >= 0)
                s = Table::Span{quint32(first), quint32(last - first), 0};
        } else if (open == fieldStart && !doubled) {
            s = Table::Span{quint32(open + 1), quint32(close - open - 1), 0};
        } else {
            // The blanks before the opening quote stay, as they always have.
            const qsizetype from = t.m_unescaped.size();
            t.m_unescaped.append(bytes.constData() + fieldStart, open - fieldStart);
            for (qsizetype k = open + 1; k < close; ++k) {
                t.m_unescaped.append(char(p[k]));
                if (p[k] == '"')
                    ++k;
            }
            s = Table::Span{quint32(from), quint32(t.m_unescaped.size() - from), 1};
        }
        record << s;
        first = last = open = close = -1;
        doubled = false;
    };
    auto endRecord = [&](qsizetype next) -> bool {
        endField();
        const bool blank = record.size() == 1 && record[0].size == 0;
        if (!blank) {
            if (width < 0) {
                width = int(record.size());
                for (const Table::Span &s : std::as_const(record))
                    t.header << decoded(
                        QByteArrayView((s.unescaped ? t.m_unescaped : bytes).constData() + s.offset, s.size));
            } else {
                while (record.size() > width && record.last().size == 0)
                    record.removeLast();
                if (record.size() != width) {
                    *error = QStringLiteral("%1 line %2: %3 fields where the header has %4")
                                 .arg(file)
                                 .arg(recordLine)
                                 .arg(record.size())
                                 .arg(width);
                    return false;
                }
                t.m_fields.append(record);
                t.m_lines << recordLine;
            }
        }
        record.clear();
        fieldStart = recordStart = next;
        return true;
    };

    while (i < n) {
        const uchar c = p[i];
        if (open >= 0 && close < 0) {
            if (c == '"') {
                if (i + 1 < n && p[i + 1] == '"') {
                    doubled = true;
                    i += 2;
                    continue;
                }
                close = i;
            } else if (c == '\n') {
                ++line;
            }
            ++i;
            continue;
        }
        if (c == '"' && open < 0 && first < 0) {
            open = i++;
        } else if (c == ',') {
            endField();
            fieldStart = ++i;
        } else if (c == '\r' || c == '\n') {
            // CR LF and a lone CR both end the record
            i += c == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
            if (!endRecord(i))
                return std::nullopt;
            recordLine = ++line;
        } else {
            int length = 1;
            const bool blank = isBlank(p + i, &length);
            if (open >= 0 && !blank) {
                *error = QStringLiteral("%1 line %2: text after a closing quote").arg(file).arg(line);
                return std::nullopt;
            }
            if (open < 0 && !blank) {
                if (first < 0)
                    first = i;
                last = i + length;
            }
            i += length;
        }
    }
    if (open >= 0 && close < 0) {
        *error = QStringLiteral("%1 line %2: a quoted field is never closed").arg(file).arg(recordLine);
        return std::nullopt;
    }
    if (i > recordStart && !endRecord(i))
        return std::nullopt;
    if (width < 0) {
        *error = QStringLiteral("%1 line 1: the file is empty").arg(file);
        return std::nullopt;
    }
    return t;
}

} // namespace Gtfs
