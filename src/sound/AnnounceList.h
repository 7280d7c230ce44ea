// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

#include "base/InputFile.h"

// One line of a route's announcement file "<route>tp.csv": the text spoken, whether stepping to it
// also steps the fare display (StepFlag 1), and which pre-announcement sound goes before it
// (SoundFlag 1, 2, 3).
struct AnnounceEntry
{
    QString Text;
    qint16 StepFlag = 0;
    qint16 SoundFlag = 0;
    bool operator==(const AnnounceEntry &) const = default;
};

// Pure parts of the announcement tape, kept free of windows so they can be tested alone.
namespace AnnounceFile {

// What reading a file produced. On failure the list holds as many entries as the file has lines,
// filled up to the record that failed, and index is that record's number: the state a failed load
// leaves behind.
struct ReadResult
{
    bool ok = false;
    QList<AnnounceEntry> entries; // entry i of the tape is entries[i - 1]
    int index = 0;
    int dropped = 0; // control characters dropped from the texts (PlainText)
};

// Announcement files are a few KiB; anything larger than this is not one.
inline constexpr qint64 kMaxFileBytes = 16 << 20;
// No announcement is this long: a longer line fails as a record that is no announcement (its
// speech would run for many minutes).
inline constexpr int kMaxLineLength = 2000;

// Parses the Shift-JIS bytes of an announcement file: one record per line, three comma-separated
// fields (text, StepFlag, SoundFlag); a text in double quotes may hold commas; blanks before a field
// are skipped; a final empty line is ignored. An empty file, a line longer than kMaxLineLength
// characters, a line without its three fields, a field that is not a whole number or one outside
// the 16-bit range fail.
ReadResult parse(const QByteArray &bytes);

// Reads and parses the file at path (InputFile, at most kMaxFileBytes). Nothing when the file is
// refused before it is parsed (missing, not a regular file, too large, unreadable): the refusal
// is then in *refusal when given.
std::optional<ReadResult> read(const QString &path, InputFile::Result *refusal = nullptr);

// The announcement file of a route: folder + fareFileName + "tp.csv", found exactly, then with the
// file name in any case. Empty when neither exists.
QString find(const QString &folder, const QString &fareFileName);

} // namespace AnnounceFile
