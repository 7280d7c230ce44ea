// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Every outside file the importer reads goes through here, so that a pipe, a device or an endless
// file can never block or exhaust it.
namespace InputFile {

// A descriptor of the regular file at path (links followed), opened for reading without ever
// blocking; the caller closes it. -1, with the path and the reason in error, for anything that is
// not a regular file (a folder, a device, a pipe) or cannot be opened.
int open(const QString &path, QString *error);

// The bytes of the regular file at path, at most limit of them: refused as open() refuses, and
// when it would block or turns out longer than limit while it is read (the size stat reports is
// never trusted).
std::optional<QByteArray> read(const QString &path, qint64 limit, QString *error);

// "512 MiB", "16 KiB", "300 bytes": a limit as a message says it.
QString describeSize(qint64 bytes);

} // namespace InputFile
