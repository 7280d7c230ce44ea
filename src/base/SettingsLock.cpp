// SPDX-License-Identifier: MIT
#include "base/SettingsLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

// The path is made absolute at once, so a later change of the working directory cannot alter the
// lock's place or the path shown in the message.
SettingsLock::SettingsLock(const QString &settingsPath) : m_settingsPath(QFileInfo(settingsPath).absoluteFilePath())
{
    const QString folder = QFileInfo(m_settingsPath).absolutePath();
    // The folder is asked, not the settings file, because the lock is a new file in it. A folder
    // that does not exist fails here too and leads to the fallback.
    const bool writable = ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
    // Looked up only when needed: Qt warns when it has to make up a runtime folder.
    QString runtime;
    if (!writable)
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!writable && runtime.isEmpty()) {
        // The state folder (XDG_STATE_HOME, ~/.local/state when unset or not absolute).
        const QString state = qEnvironmentVariable("XDG_STATE_HOME");
        runtime = (QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state")) +
                  QStringLiteral("/ved4");
    }
    m_lockPath = lockPathFor(m_settingsPath, writable, runtime);
}

// Defined here, where QLockFile is complete; the header only declares it, and unique_ptr needs the
// whole type to delete it. Destroying a held QLockFile releases the lock.
SettingsLock::~SettingsLock() = default;

QString SettingsLock::lockPathFor(const QString &settingsPath, bool folderWritable, const QString &runtimeFolder)
{
    const QFileInfo file(settingsPath);
    if (folderWritable)
        return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".lock");
    // The empty path tells acquire() that there is no place for a lock, and it answers
    // Unavailable.
    if (runtimeFolder.isEmpty())
        return QString();
    // One runtime folder serves settings files from many folders, so the file name alone could
    // clash. The first 16 hex digits (64 bits) of the path's hash keep two files of the same name
    // apart.
    const QByteArray key = QCryptographicHash::hash(file.absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return QDir::cleanPath(runtimeFolder) + QStringLiteral("/ved4-") + file.fileName() + QLatin1Char('-') +
           QString::fromLatin1(key.toHex().left(16)) + QStringLiteral(".lock");
}

SettingsLock::State SettingsLock::acquire()
{
    // A second call must stop here: replacing m_lock below would destroy the lock already held and
    // so release it.
    if (m_state == State::Held)
        return m_state;
    m_state = State::Unavailable;
    if (m_lockPath.isEmpty())
        return m_state;
    // The result is not needed: without the folder tryLock fails with an error other than
    // LockFailedError, and the state stays Unavailable.
    QDir().mkpath(QFileInfo(m_lockPath).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Stale only when its holder is gone: a copy that has run for hours still holds the file.
    m_lock->setStaleLockTime(0);
    // Only LockFailedError means that another holder exists. Other errors, such as a missing
    // permission, say nothing about other copies and leave Unavailable.
    if (m_lock->tryLock(0))
        m_state = State::Held;
    else if (m_lock->error() == QLockFile::LockFailedError)
        m_state = State::HeldByOther;
    return m_state;
}

std::optional<SettingsLock::Holder> SettingsLock::holder() const
{
    Holder h;
    // The information is read from the lock file at this moment, so it can be gone if the holder
    // has ended since acquire().
    if (!m_lock || !m_lock->getLockInfo(&h.pid, &h.host, &h.program))
        return std::nullopt;
    return h;
}

QString SettingsLock::heldText() const
{
    QString who = QStringLiteral("別のコピー");
    // Without holder information the message still works and names just another copy.
    if (const std::optional<Holder> h = holder())
        who += QStringLiteral("（%1、プロセス %2）")
                   .arg(h->program.isEmpty() ? QStringLiteral("?") : h->program)
                   .arg(h->pid);
    // Both values go into one arg call, so a "%2" inside the path is not taken for a placeholder.
    return QStringLiteral("設定ファイル %1 は%2が使っています。\r\n\r\n"
                          "再試行: もう一方のコピーを終了してから押すと、このコピーが設定ファイルを使います。\r\n"
                          "無視: このまま続けます。このコピーは設定ファイルに書き込みません。\r\n"
                          "中止: このコピーを終了します。")
        .arg(QDir::toNativeSeparators(m_settingsPath), who);
}
