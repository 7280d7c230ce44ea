// SPDX-License-Identifier: MIT
#pragma once

// The readers that take a path get each input as a file of its own, in a folder kept for the run.
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

inline QString fuzzFile(const uint8_t *data, size_t size, const QString &name)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}
