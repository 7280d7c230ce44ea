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

// The announcement file of a route, read and written: Qt Core only.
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

// The text as one line can hold it: line breaks become blanks, and a text with a double quote that
// cannot go bare (it also holds a comma, or starts with the quote) loses its quotes, which are not
// spoken anyway. The reader ends a quoted text at the next double quote (there is no escape for
// one) and a bare text at the next comma.
QString writable(const QString &text);

// One line in Shift-JIS, ended by CR LF: the text in double quotes, or bare when it holds one.
// text must be writable() and representable in Shift-JIS.
QByteArray line(const QString &text, int stepFlag, int soundFlag);

struct EncodeResult
{
    QByteArray bytes;
    QString error; // empty when ok: the entry whose text no line can hold
    bool ok() const { return error.isEmpty(); }
};

// The file's bytes for entries, one line each; parse() gives the entries back. Refuses a text that
// Shift-JIS cannot hold or whose line would not read back as it is (not writable(), blanks at the
// ends of a bare text, a character the reader drops).
EncodeResult encode(const QList<AnnounceEntry> &entries);

} // namespace AnnounceFile
