// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Reads the files of a .zip archive (stored or deflated entries) into memory: enough for a GTFS
// feed, which is a flat archive of text files. Folders inside the archive are kept in the names.
namespace Zip {

// Archives above this size, or entries that inflate beyond it, are refused rather than read.
inline constexpr qint64 kMaxBytes = 512ll * 1024 * 1024;

std::optional<QHash<QString, QByteArray>> readAll(const QString &path, QString *error);

} // namespace Zip
