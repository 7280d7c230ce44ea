// SPDX-License-Identifier: MIT
#include "Sjis.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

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

QString decode(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    const Converter &c = fromSjis();
    QByteArray unit;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.append(QChar(b));
            ++i;
            continue;
        }
        const int len = charLength(b);
        if (len == 2 && i + 1 >= bytes.size()) { // lead byte at the end: the character was cut
            out.append(QChar(QChar::ReplacementCharacter));
            break;
        }
        unit.clear();
        if (convertUnit(c, bytes.data() + i, size_t(len), unit)) {
            out.append(QStringView(reinterpret_cast<const char16_t *>(unit.constData()), unit.size() / 2));
            i += len;
        } else {
            // Not a character: drop the byte alone, so a valid character after it survives.
            out.append(QChar(QChar::ReplacementCharacter));
            ++i;
        }
    }
    return out;
}

bool representable(QStringView text)
{
    return encode(text).ok();
}

} // namespace Sjis
