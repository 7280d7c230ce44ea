// SPDX-License-Identifier: MIT
#include "base/Sjis.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace {

// iconv descriptors are costly to open and not thread-safe: one pair per thread, kept open.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    iconv_t get() const { return m_cd; }
    void reset() const { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

const Converter &toSjis()
{
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

const Converter &fromSjis()
{
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}

// Converts one complete unit (a character or surrogate pair); returns false when it has no form.
bool convertUnit(const Converter &c, const char *in, size_t inLen, QByteArray &out)
{
    char buf[16];
    char *src = const_cast<char *>(in);
    char *dst = buf;
    size_t left = inLen;
    size_t room = sizeof buf;
    c.reset();
    if (iconv(c.get(), &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0)
        return false;
    out.append(buf, static_cast<qsizetype>(dst - buf));
    return true;
}

// What the decoder makes of each character of the code page, built once from iconv's own answers:
// a single byte from 0x80 up at [byte], a lead byte and the byte after it at [lead << 8 | next].
// Asking iconv for each character of a long text took about 100 ns a character.
constexpr char16_t kNoCharacter = 0xFFFF; // U+FFFF is no character, and no code of 932 gives it

const std::array<char16_t, 65536> &decodeTable()
{
    static const std::array<char16_t, 65536> table = [] {
        std::array<char16_t, 65536> t;
        t.fill(kNoCharacter);
        const Converter c("UTF-16LE", "CP932"); // of its own: the table may be built on any thread
        QByteArray unit;
        auto convert = [&](const char *in, size_t len) {
            unit.clear();
            // Every character of 932 is one UTF-16 code unit.
            if (!convertUnit(c, in, len, unit) || unit.size() != 2)
                return kNoCharacter;
            return char16_t(quint8(unit[0]) | (quint8(unit[1]) << 8));
        };
        for (int b = 0x80; b < 0x100; ++b) {
            const char lead = char(b);
            if (Sjis::charLength(quint8(b)) == 1) {
                t[b] = convert(&lead, 1);
                continue;
            }
            for (int next = 0; next < 0x100; ++next) {
                const char pair[2] = {lead, char(next)};
                t[(b << 8) | next] = convert(pair, 2);
            }
        }
        return t;
    }();
    return table;
}

} // namespace

namespace Sjis {

Encoded encode(QStringView text)
{
    Encoded result;
    result.bytes.reserve(text.size() * 2);
    const Converter &c = toSjis();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) { // ASCII maps to itself; the common case stays cheap
            result.bytes.append(static_cast<char>(u));
            continue;
        }
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype before = result.bytes.size();
        const char *unit = reinterpret_cast<const char *>(text.data() + i);
        bool ok = convertUnit(c, unit, size_t(units) * 2, result.bytes);
        if (ok) {
            // iconv maps some characters one way only (U+301C to the code of U+FF5E): such a
            // character would come back as another one, so it counts as unrepresentable.
            QByteArray back;
            ok = convertUnit(fromSjis(), result.bytes.constData() + before, size_t(result.bytes.size() - before),
                             back) &&
                 back == QByteArray(unit, units * 2);
        }
        if (!ok) {
            result.bytes.truncate(before);
            result.badIndex = i;
            return result;
        }
        i += units - 1;
    }
    return result;
}

QString characterAt(QStringView text, qsizetype index)
{
    char32_t code = text[index].unicode();
    qsizetype units = 1;
    if (QChar::isHighSurrogate(code) && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text[index], text[index + 1]);
        units = 2;
    }
    const QString point = QStringLiteral("U+%1").arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'));
    if (!QChar::isPrint(code) || QChar::isSurrogate(code))
        return point;
    return QStringLiteral("'%1' (%2)").arg(text.sliced(index, units).toString(), point);
}

QString decode(QByteArrayView bytes)
{
    const std::array<char16_t, 65536> &table = decodeTable();
    QString out(bytes.size(), Qt::Uninitialized); // never more code units than bytes
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    const auto *from = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char b = from[i];
        if (b < 0x80) {
            *to++ = b;
            ++i;
            continue;
        }
        const int len = charLength(b);
        if (len == 2 && i + 1 >= size) { // lead byte at the end: the character was cut
            *to++ = QChar::ReplacementCharacter;
            break;
        }
        const char16_t u = table[len == 2 ? (b << 8) | from[i + 1] : b];
        if (u == kNoCharacter) {
            // Not a character: drop the byte alone, so a valid character after it survives.
            *to++ = QChar::ReplacementCharacter;
            ++i;
        } else {
            *to++ = u;
            i += len;
        }
    }
    out.truncate(to - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}

bool representable(QStringView text)
{
    return encode(text).ok();
}

} // namespace Sjis
