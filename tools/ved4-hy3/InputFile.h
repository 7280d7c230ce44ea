// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Every outside file the importer reads goes through here, so that a pipe, a device or an endless
// file can never block or exhaust it.
namespace InputFile {

// The bytes of the regular file at path (links followed), at most limit of them. Refuses, with the
// path and the reason: anything that is not a regular file, a file that would block, a file that
// turns out longer than limit while it is read (the size stat reports is never trusted).
std::optional<QByteArray> read(const QString &path, qint64 limit, QString *error);

// "512 MiB", "16 KiB", "300 bytes": a limit as a message says it.
QString describeSize(qint64 bytes);

} // namespace InputFile
