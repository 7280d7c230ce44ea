// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QLockFile;

// One copy of the program per settings file. The lock stands beside the file (".ved4.in4.lock"),
// or in the user's runtime folder where the settings folder forbids new files; a lock whose holder
// has died (its process gone) is taken over, so a killed copy never blocks the next one.
class SettingsLock
{
public:
    enum class State {
        Held,        // this copy holds the file
        HeldByOther, // another live copy holds it: this one must not write it
        Unavailable, // no lock could be made anywhere; the copy runs as it did before there was one
    };
    struct Holder
    {
        qint64 pid = 0;
        QString host;
        QString program;
    };

    explicit SettingsLock(const QString &settingsPath);
    ~SettingsLock();
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

    // Tries once, without waiting.
    State acquire();
    State state() const { return m_state; }
    // The copy that holds the lock, as its lock file says (after acquire() gave HeldByOther).
    std::optional<Holder> holder() const;
    QString settingsPath() const { return m_settingsPath; }
    QString lockPath() const { return m_lockPath; }

    // The rule: beside the file while its folder takes new files, else in runtimeFolder under a
    // name made from the file's absolute path.
    static QString lockPathFor(const QString &settingsPath, bool folderWritable, const QString &runtimeFolder);

    // The start-up message of a copy that found the file held, with the choices it offers: 再試行,
    // 無視 (on without writing the file), 中止.
    QString heldText() const;

private:
    QString m_settingsPath;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    State m_state = State::Unavailable;
};
