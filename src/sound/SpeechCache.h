// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

// Synthesised speech kept for the announcements that may be spoken next, keyed by everything that
// decides the samples (the voice, its settings and the labels of the reading), bounded in bytes: the
// entry used longest ago goes first. Safe to use from the synthesis thread and the caller's at once.
class SpeechCache
{
public:
    // A few minutes of 48 kHz speech.
    static constexpr qsizetype kDefaultMaxBytes = 32 << 20;
    explicit SpeechCache(qsizetype maxBytes = kDefaultMaxBytes) : m_maxBytes(maxBytes) {}

    std::optional<QByteArray> find(const QString &key);
    bool contains(const QString &key) const;
    // An entry larger than the whole cache is not kept.
    void insert(const QString &key, const QByteArray &pcm);
    void clear();

    struct Stats
    {
        qint64 hits = 0, misses = 0, evictions = 0;
        qsizetype entries = 0, bytes = 0;
    };
    Stats stats() const;

private:
    void evictFor(qsizetype bytes);

    mutable std::mutex m_mutex;
    qsizetype m_maxBytes;
    QHash<QString, QByteArray> m_entries;
    QList<QString> m_order; // least recently used first
    Stats m_stats;
};
