// SPDX-License-Identifier: MIT
#include "route/AnnounceFile.h"

#include <QStringList>

#include "base/FileLookup.h"
#include "base/PlainText.h"
#include "base/Sjis.h"

namespace AnnounceFile {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Reads the next comma-separated field of line from pos; pos ends after its comma, or at the end.
bool nextField(const QString &line, qsizetype &pos, QString &field, bool &last)
{
    while (pos < line.size() && isBlank(line.at(pos)))
        ++pos;
    if (pos < line.size() && line.at(pos) == u'"') {
        const qsizetype end = line.indexOf(u'"', pos + 1);
        if (end < 0)
            return false;
        field = line.mid(pos + 1, end - pos - 1);
        pos = end + 1;
        while (pos < line.size() && isBlank(line.at(pos)))
            ++pos;
        if (pos < line.size() && line.at(pos) != u',')
            return false;
    } else {
        qsizetype end = line.indexOf(u',', pos);
        if (end < 0)
            end = line.size();
        field = line.mid(pos, end - pos).trimmed();
        pos = end;
    }
    last = pos >= line.size();
    if (!last)
        ++pos; // the comma
    return true;
}

bool toInt16(const QString &field, qint16 &value)
{
    bool ok = false;
    const qlonglong v = field.toLongLong(&ok, 10);
    if (!ok || v < -32768 || v > 32767)
        return false;
    value = qint16(v);
    return true;
}

bool parseRecord(const QString &line, AnnounceEntry &entry, int &dropped)
{
    qsizetype pos = 0;
    QString text, step, sound;
    bool last = false;
    if (!nextField(line, pos, text, last) || last)
        return false;
    if (!nextField(line, pos, step, last) || last)
        return false;
    // A fourth field would be read as the text of a record the file has no line for.
    if (!nextField(line, pos, sound, last) || !last)
        return false;
    AnnounceEntry e;
    e.Text = PlainText::cleaned(text, &dropped);
    if (!toInt16(step, e.StepFlag) || !toInt16(sound, e.SoundFlag))
        return false;
    entry = e;
    return true;
}

} // namespace

ReadResult parse(const QByteArray &bytes)
{
    ReadResult r;
    QStringList lines = Sjis::decode(bytes).split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // The newline that ends the last record, and blank lines after it, make no record.
    while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
        lines.removeLast();
    r.entries.resize(lines.size());
    if (lines.isEmpty())
        return r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        r.index = int(i + 1);
        if (lines.at(i).size() > kMaxLineLength || !parseRecord(lines.at(i), r.entries[i], r.dropped))
            return r;
    }
    r.ok = true;
    return r;
}

std::optional<ReadResult> read(const QString &path, InputFile::Result *refusal)
{
    InputFile::Result file = InputFile::read(path, kMaxFileBytes);
    if (!file.ok()) {
        if (refusal)
            *refusal = std::move(file);
        return std::nullopt;
    }
    return parse(file.bytes);
}

QString find(const QString &folder, const QString &fareFileName)
{
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(u'\\'))
        dir += u'/';
    if (dir.endsWith(u'\\'))
        dir.back() = u'/';
    return FileLookup::find(dir + fareFileName + QStringLiteral("tp.csv"));
}

QString writable(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A bare text may not hold a comma, nor start with the quote that would open a quoted one.
    if (out.contains(QLatin1Char('"')) &&
        (out.contains(QLatin1Char(',')) || out.trimmed().startsWith(QLatin1Char('"'))))
        out.remove(QLatin1Char('"'));
    return out;
}

QByteArray line(const QString &text, int stepFlag, int soundFlag)
{
    const QByteArray bytes = Sjis::encode(text).bytes;
    const QByteArray field = text.contains(QLatin1Char('"')) ? bytes : '"' + bytes + '"';
    return field + ',' + QByteArray::number(stepFlag) + ',' + QByteArray::number(soundFlag) + "\r\n";
}

EncodeResult encode(const QList<AnnounceEntry> &entries)
{
    EncodeResult r;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const AnnounceEntry &e = entries.at(i);
        const Sjis::Encoded text = Sjis::encode(e.Text);
        if (!text.ok()) {
            r.error = QStringLiteral("announcement %1: a character Shift-JIS cannot hold: %2")
                          .arg(i + 1)
                          .arg(Sjis::characterAt(e.Text, text.badIndex));
            return r;
        }
        // The reader is the judge: a line break, a quote it would end the text at, blanks it would
        // trim or a character it drops make a line that reads back as another entry.
        const QByteArray bytes = line(e.Text, e.StepFlag, e.SoundFlag);
        const ReadResult back = parse(bytes);
        if (!back.ok || back.entries.size() != 1 || back.entries.first() != e) {
            r.error = QStringLiteral("announcement %1: no line can hold the text as it is").arg(i + 1);
            return r;
        }
        r.bytes += bytes;
    }
    return r;
}

} // namespace AnnounceFile
