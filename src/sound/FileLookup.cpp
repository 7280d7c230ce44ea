// SPDX-License-Identifier: MIT
#include "sound/FileLookup.h"

#include <QDir>
#include <QFileInfo>

namespace FileLookup {

QString find(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (info.isFile())
        return path;
    const QString name = info.fileName();
    if (name.isEmpty())
        return QString();
    const QDir dir = info.dir();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries) {
        // Only the file name is compared without case; the folder is used as written. The front of
        // path is kept, so sounds/CHIME.wav can give sounds/chime.wav, still a relative path.
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return path.left(path.size() - name.size()) + e;
    }
    return QString();
}

} // namespace FileLookup
