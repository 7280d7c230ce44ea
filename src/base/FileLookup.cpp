// SPDX-License-Identifier: MIT
#include "base/FileLookup.h"

#include <QDir>
#include <QFileInfo>

namespace FileLookup {

// Tries the name exactly as given and scans its folder only when that fails, so an exact match
// wins over one in another case; find() passes on nothing but regular files.
Result lookup(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo exact(path);
    if (exact.exists())
        return {exact.isFile() ? Status::Found : Status::NotAFile, path};
    const QDir dir = exact.dir();
    if (!dir.exists())
        return {Status::NoFolder, {}};
    const QString name = exact.fileName();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        // Entries come sorted by name, so the first match wins; "data/12.HY3" becomes
        // "data/12.hy3".
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return {Status::Found, path.left(path.size() - name.size()) + entry};
    }
    return {};
}

QString find(const QString &path)
{
    const Result r = lookup(path);
    return r.status == Status::Found ? r.path : QString();
}

} // namespace FileLookup
