// SPDX-License-Identifier: MIT
#pragma once

// A file's bytes read and written whole, for every test, those on Qt Core alone too.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestSupport {

// Bytes of a file, or empty.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace TestSupport
