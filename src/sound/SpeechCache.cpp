// SPDX-License-Identifier: MIT
#include "sound/SpeechCache.h"

std::optional<QByteArray> SpeechCache::find(const QString &key)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend()) {
        ++m_stats.misses;
        return std::nullopt;
    }
    ++m_stats.hits;
    // Moves the key to the back, since evictFor takes from the front.
    m_order.removeOne(key);
    m_order << key;
    return *it;
}

bool SpeechCache::contains(const QString &key) const
{
    // Changes neither the order nor the hit and miss counts, so asking does not keep an entry
    // longer.
    const std::lock_guard lock(m_mutex);
    return m_entries.contains(key);
}

// The caller holds m_mutex, which cannot be locked twice by one thread. With a limit of 100, 90
// held and 30 to come, an oldest entry of 25 goes, and 65 + 30 fits.
void SpeechCache::evictFor(qsizetype bytes)
{
    while (!m_order.isEmpty() && m_stats.bytes + bytes > m_maxBytes) {
        const QString oldest = m_order.takeFirst();
        m_stats.bytes -= m_entries.take(oldest).size();
        ++m_stats.evictions;
    }
}

void SpeechCache::insert(const QString &key, const QByteArray &pcm)
{
    const std::lock_guard lock(m_mutex);
    if (pcm.size() > m_maxBytes)
        return;
    // An old entry under this key leaves first, so its bytes are not counted twice and its removal
    // is not an eviction.
    if (const auto it = m_entries.constFind(key); it != m_entries.cend()) {
        m_stats.bytes -= it->size();
        m_entries.remove(key);
        m_order.removeOne(key);
    }
    evictFor(pcm.size());
    m_entries.insert(key, pcm);
    m_order << key;
    m_stats.bytes += pcm.size();
    m_stats.entries = m_entries.size();
}

void SpeechCache::clear()
{
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_order.clear();
    m_stats.bytes = 0;
    m_stats.entries = 0;
}

SpeechCache::Stats SpeechCache::stats() const
{
    const std::lock_guard lock(m_mutex);
    Stats s = m_stats;
    s.entries = m_entries.size();
    return s;
}
