// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Files named by the user are looked up exactly, then without regard to case, as files made on a
// case-insensitive system would be found ("12.HY3" for "12.hy3", "chime.WAV" for "Chime.wav").
namespace FileLookup {

enum class Status {
    Found,    // path is the file
    NotAFile, // the exact name exists but is no regular file (a folder, …); path is that name
    NoFile,   // the folder exists, nothing in it has the name in any case
    NoFolder, // the folder itself does not exist
};

struct Result
{
    Status status = Status::NoFile;
    QString path; // as the caller wrote it, with the name as found; empty for NoFile and NoFolder
};

Result lookup(const QString &path);

// The file found that way; empty when there is none.
QString find(const QString &path);

} // namespace FileLookup
