// SPDX-License-Identifier: MIT
// The one lookup of the user's files: exact name first, then the folder's entries in any case.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "base/FileLookup.h"
#include "common/TestSupport.h"

using FileLookup::Status;

// Resolves paths against a real temporary folder holding two files and one subfolder, and compares
// the answers with a table. Each row goes through both lookup and find: lookup gives a status and
// a path, and find must agree with it by giving the path for Found alone and an empty string
// otherwise.
TEST(FileLookup, ExactThenWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("12.HY3"), "x"));
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("chime.wav"), "x"));
    // A folder with a file's name: lookup must tell it apart from a missing name and still give
    // its path.
    ASSERT_TRUE(QDir(dir.path()).mkdir("panel.bmp"));
    const QString d = dir.path() + "/";

    const struct
    {
        const char *what;
        QString path;
        Status status;
        QString found;
    } cases[] = {
        {"exact name", d + "chime.wav", Status::Found, d + "chime.wav"},
        {"the name in another case, the folder as written", d + "12.hy3", Status::Found, d + "12.HY3"},
        {"upper case asked, lower case there", d + "CHIME.WAV", Status::Found, d + "chime.wav"},
        {"a folder of that name is no file", d + "panel.bmp", Status::NotAFile, d + "panel.bmp"},
        {"nothing of that name", d + "none.wav", Status::NoFile, QString()},
        {"the folder is missing", d + "nofolder/chime.wav", Status::NoFolder, QString()},
        {"no name at all", QString(), Status::NoFile, QString()},
    };
    for (const auto &c : cases) {
        const FileLookup::Result r = FileLookup::lookup(c.path);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.path, c.found) << c.what;
        // For panel.bmp lookup gives a path, yet find must give none.
        EXPECT_EQ(FileLookup::find(c.path), c.status == Status::Found ? c.found : QString()) << c.what;
    }
}
