// SPDX-License-Identifier: MIT
#include "Zip.h"

#include <QFile>

#include <zlib.h>

namespace Zip {

namespace {

quint16 u16(const QByteArray &b, qint64 at)
{
    return quint16(uchar(b[at])) | quint16(uchar(b[at + 1])) << 8;
}

quint32 u32(const QByteArray &b, qint64 at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

std::optional<QByteArray> inflateRaw(const char *data, qint64 size, qint64 expected)
{
    if (expected < 0 || expected > kMaxBytes)
        return std::nullopt;
    QByteArray out(qsizetype(expected), Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    zs.avail_in = uInt(size);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const qint64 produced = qint64(zs.total_out);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || produced != expected)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<QHash<QString, QByteArray>> readAll(const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return std::nullopt;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    if (f.size() > kMaxBytes)
        return fail(QStringLiteral("archive too large"));
    const QByteArray z = f.readAll();

    // The end-of-central-directory record sits in the last 64 KiB + 22 bytes.
    qint64 eocd = -1;
    for (qint64 i = z.size() - 22; i >= 0 && i >= z.size() - 22 - 65535; --i) {
        if (u32(z, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd < 0)
        return fail(QStringLiteral("not a zip archive"));
    const quint16 count = u16(z, eocd + 10);
    qint64 at = u32(z, eocd + 16);

    QHash<QString, QByteArray> files;
    for (int n = 0; n < count; ++n) {
        if (at + 46 > z.size() || u32(z, at) != 0x02014b50)
            return fail(QStringLiteral("damaged central directory"));
        const quint16 method = u16(z, at + 10);
        const qint64 csize = u32(z, at + 20);
        const qint64 usize = u32(z, at + 24);
        const quint16 nameLen = u16(z, at + 28);
        const quint16 extraLen = u16(z, at + 30);
        const quint16 commentLen = u16(z, at + 32);
        const qint64 local = u32(z, at + 42);
        if (at + 46 + nameLen > z.size())
            return fail(QStringLiteral("damaged central directory"));
        const QString name = QString::fromUtf8(z.mid(at + 46, nameLen));
        at += 46 + nameLen + extraLen + commentLen;
        if (name.endsWith(QLatin1Char('/')))
            continue;
        if (local + 30 > z.size() || u32(z, local) != 0x04034b50)
            return fail(QStringLiteral("damaged entry %1").arg(name));
        const qint64 dataAt = local + 30 + u16(z, local + 26) + u16(z, local + 28);
        if (dataAt + csize > z.size())
            return fail(QStringLiteral("damaged entry %1").arg(name));
        if (method == 0) {
            if (csize != usize)
                return fail(QStringLiteral("damaged entry %1").arg(name));
            files.insert(name, z.mid(dataAt, csize));
        } else if (method == 8) {
            auto data = inflateRaw(z.constData() + dataAt, csize, usize);
            if (!data)
                return fail(QStringLiteral("cannot inflate %1").arg(name));
            files.insert(name, *data);
        } else {
            return fail(QStringLiteral("entry %1 uses an unsupported compression method").arg(name));
        }
    }
    return files;
}

} // namespace Zip
