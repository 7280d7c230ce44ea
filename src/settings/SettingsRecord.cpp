// SPDX-License-Identifier: MIT
#include "settings/SettingsRecord.h"

#include "base/Sjis.h"

#include <QtEndian>

#include <algorithm>

#include <limits>

// Converts a settings record to and from its binary form, driven by the tables kFields and
// kCellFields. parse() and serialize() walk these tables in the same order, so table order is file
// order and a change to it changes the format. parse() lays the bytes over a base record and stops
// at the first field that does not fit, and misfit() uses that position to explain an overlong
// string. number() and setNumber() hide whether a numeric field is 16 or 32 bits wide.
qint32 FieldDesc::number(const SettingsRecord &r) const
{
    Q_ASSERT(kind != FieldKind::String);
    auto &rec = const_cast<SettingsRecord &>(r);
    return isWide(kind) ? *int32(rec) : qint32(*int16(rec));
}

// The caller keeps v within the field's range: a 16-bit field takes only the low 16 bits, so 70000
// would be stored as 4464. String fields are ruled out by an assertion, which acts only in builds
// that have assertions on.
void FieldDesc::setNumber(SettingsRecord &r, qint32 v) const
{
    Q_ASSERT(kind != FieldKind::String);
    if (isWide(kind))
        *int32(r) = v;
    else
        *int16(r) = qint16(v);
}

// Compares names exactly, case included. The result points into kFields and is null for an unknown
// name.
const FieldDesc *findField(QAnyStringView name)
{
    for (const FieldDesc &f : kFields) {
        if (QAnyStringView::equal(name, QLatin1StringView(f.name)))
            return &f;
    }
    return nullptr;
}

namespace SettingsCodec {

SettingsRecord defaults(const DynamicDefaults &dyn)
{
    SettingsRecord r;
    for (const FieldDesc &f : kFields) {
        // The dynamic cases continue the outer loop and so skip the fixed default below; only None
        // breaks out of the switch and reaches it.
        switch (f.dynamicDefault) {
        case DynamicDefault::Today:
            *f.string(r) = dyn.fixedDate;
            continue;
        case DynamicDefault::CtlLeft:
            f.setNumber(r, dyn.ctlLeft);
            continue;
        case DynamicDefault::CtlTop:
            f.setNumber(r, dyn.ctlTop);
            continue;
        case DynamicDefault::None:
            break;
        }
        if (f.kind == FieldKind::String)
            f.string(r)->clear();
        else
            f.setNumber(r, f.defaultValue);
    }
    // The colours, the cell count and the cells are not in kFields, so the loop above does not set
    // them.
    r.CustColors.fill(0);
    r.CellCount = kCellCount;
    r.Cells.fill(CellSetting{});
    return r;
}

namespace {

// Little-endian reader over the file's bytes; every read checks the length first.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    qsizetype pos() const { return m_pos; }

    bool int16(qint16 &out)
    {
        // A failed read changes neither out nor the position. parse() relies on this to keep the
        // base value and to report where the field begins.
        if (m_bytes.size() - m_pos < 2)
            return false;
        out = qFromLittleEndian<qint16>(m_bytes.data() + m_pos);
        m_pos += 2;
        return true;
    }
    bool int32(qint32 &out)
    {
        if (m_bytes.size() - m_pos < 4)
            return false;
        out = qFromLittleEndian<qint32>(m_bytes.data() + m_pos);
        m_pos += 4;
        return true;
    }
    bool string(QString &out)
    {
        if (m_bytes.size() - m_pos < 2)
            return false;
        // The length is unsigned and counts encoded bytes, not characters.
        const quint16 n = qFromLittleEndian<quint16>(m_bytes.data() + m_pos);
        // With 10 bytes left, 8 remain after the length, so a declared 9 fails. The position stays
        // on the length, where misfit() reads it again.
        if (m_bytes.size() - m_pos - 2 < n)
            return false; // the text runs past the end: the field is missing, not cut
        out = Sjis::decode(m_bytes.sliced(m_pos + 2, n));
        m_pos += 2 + n;
        return true;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

void putInt16(QByteArray &out, qint16 v)
{
    char b[2];
    qToLittleEndian<qint16>(v, b);
    out.append(b, 2);
}

void putInt32(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

} // namespace

ParseResult parse(QByteArrayView bytes, const SettingsRecord &base)
{
    ParseResult res;
    // Fields the bytes do not reach keep the values of base.
    res.record = base;
    SettingsRecord &r = res.record;
    Reader in(bytes);

    auto finish = [&](int missingField) {
        res.firstMissingField = missingField;
        res.consumed = in.pos();
        return res;
    };

    for (int i = 0; i < kFieldCount; ++i) {
        const FieldDesc &f = kFields[i];
        bool ok;
        if (f.kind == FieldKind::String)
            ok = in.string(*f.string(r));
        else if (isWide(f.kind))
            ok = in.int32(*f.int32(r));
        else
            ok = in.int16(*f.int16(r));
        if (!ok)
            return finish(i);
    }
    // From here on a short end is reported as kFieldCount, meaning that all named fields were
    // read. Only complete tells such an end from a full record.
    for (qint32 &c : r.CustColors) {
        if (!in.int32(c))
            return finish(kFieldCount);
    }
    if (!in.int16(r.CellCount))
        return finish(kFieldCount);
    // Exactly forty entries, whatever the stored count says.
    for (CellSetting &cell : r.Cells) {
        for (const CellFieldDesc &cf : kCellFields) {
            if (!in.int16(cell.*cf.member))
                return finish(kFieldCount);
        }
    }
    // Bytes after the last cell do not prevent this; consumed then is smaller than the input size.
    res.complete = true;
    return finish(kFieldCount);
}

QString misfit(QByteArrayView bytes)
{
    const ParseResult read = parse(bytes, SettingsRecord{});
    if (read.complete || read.firstMissingField >= kFieldCount)
        return QString();
    const FieldDesc &f = kFields[read.firstMissingField];
    // At least two bytes left means the length itself could be read, so it was the text that ran
    // past the end.
    if (f.kind != FieldKind::String || bytes.size() - read.consumed < 2)
        return QString(); // ends between fields, or inside a length: a short file
    // With 100 bytes and a string at byte 40 declaring 500, only 58 bytes follow the length, and
    // the message names the field, 40 and 500.
    const quint16 declared = qFromLittleEndian<quint16>(bytes.data() + read.consumed);
    return QStringLiteral("its %1 bytes do not fit the record: %2 at byte %3 declares %4 bytes; it begins %5")
        .arg(bytes.size())
        .arg(QLatin1StringView(f.name))
        .arg(read.consumed)
        .arg(declared)
        .arg(QString::fromLatin1(bytes.first(std::min<qsizetype>(bytes.size(), 8)).toByteArray().toHex(' ')));
}

Serialized serialize(const SettingsRecord &record)
{
    Serialized out;
    out.bytes.reserve(kEmptyRecordSize + 1024);
    auto &r = const_cast<SettingsRecord &>(record); // the field table hands out mutable refs; nothing is changed

    for (const FieldDesc &f : kFields) {
        if (f.kind == FieldKind::String) {
            const QString &text = *f.string(r);
            const Sjis::Encoded enc = Sjis::encode(text);
            if (!enc.ok()) {
                out.problems.append(
                    {QString::fromLatin1(f.name), StringProblem::Reason::Unrepresentable, enc.badIndex});
                // An empty string takes the field's place, so the fields after it still parse. The
                // text is not in the bytes, so callers must look at problems before using them.
                putInt16(out.bytes, 0);
            } else if (enc.bytes.size() > std::numeric_limits<quint16>::max()) {
                // The limit is on encoded bytes: 65535 still fits the length and 65536 does not.
                // No single character is at fault, hence the index -1.
                out.problems.append({QString::fromLatin1(f.name), StringProblem::Reason::TooLong, -1});
                putInt16(out.bytes, 0);
            } else {
                // The casts keep the bit pattern: 40000 passes as -25536, is written as the bytes
                // 40 9C, and reads back as 40000 through the unsigned length.
                putInt16(out.bytes, qint16(quint16(enc.bytes.size())));
                out.bytes.append(enc.bytes);
            }
        } else if (isWide(f.kind)) {
            putInt32(out.bytes, *f.int32(r));
        } else {
            putInt16(out.bytes, *f.int16(r));
        }
    }
    for (qint32 c : record.CustColors)
        putInt32(out.bytes, c);
    // The constant is written, not the record's own CellCount, which may hold any number parse()
    // found in a file.
    putInt16(out.bytes, kCellCount);
    for (const CellSetting &cell : record.Cells) {
        for (const CellFieldDesc &cf : kCellFields)
            putInt16(out.bytes, cell.*cf.member);
    }
    return out;
}

} // namespace SettingsCodec
