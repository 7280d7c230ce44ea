// SPDX-License-Identifier: MIT
#include "display/GlyphCache.h"

#include <QHash>

namespace GlyphCache {

// Found by argument-dependent lookup, so it lives beside Key.
static size_t qHash(const Key &k, size_t seed = 0)
{
    return qHashMulti(seed, k.piece, k.face, k.pixels, k.bold, k.drawY);
}

namespace {

// A day of names uses a few hundred characters; the bound only keeps a run of odd input small
// (an entry is under 200 bytes).
constexpr qsizetype kMaxEntries = 8192;

struct State
{
    QHash<Key, DotCell> cells;
    bool enabled = true;
};

State &state()
{
    // Kept for the whole run, like the fonts it was sampled from.
    static auto &s = *new State;
    return s;
}

} // namespace

std::optional<DotCell> find(const Key &key)
{
    const State &s = state();
    if (!s.enabled)
        return std::nullopt;
    const auto it = s.cells.constFind(key);
    if (it == s.cells.constEnd())
        return std::nullopt;
    return *it;
}

void insert(const Key &key, const DotCell &cell)
{
    State &s = state();
    if (!s.enabled)
        return;
    if (s.cells.size() >= kMaxEntries)
        s.cells.clear();
    s.cells.insert(key, cell);
}

void clear()
{
    state().cells.clear();
}

int size()
{
    return int(state().cells.size());
}

void setEnabled(bool enabled)
{
    state().enabled = enabled;
    if (!enabled)
        clear();
}

} // namespace GlyphCache
