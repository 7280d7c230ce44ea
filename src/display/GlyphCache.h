// SPDX-License-Identifier: MIT
#pragma once

// The dots sampled for each (piece, face, size, bold, position) the stop-name display has drawn,
// so that showing a name samples each glyph once per run instead of at every SetChimei. Glyphs
// depend on nothing else, so one cache serves every element.

#include <QString>

#include <optional>

#include "display/DotCell.h"

namespace GlyphCache {

struct Key
{
    QString piece;
    QString face; // a family of the glyph surface, or a face of the dot font
    int pixels = 0;
    bool bold = false;
    int drawY = 0;
    bool operator==(const Key &) const = default;
};

std::optional<DotCell> find(const Key &key);
void insert(const Key &key, const DotCell &cell);
void clear();
int size();

// Off: every lookup misses and nothing is kept, as before there was a cache (the benchmark
// compares the two).
void setEnabled(bool enabled);

} // namespace GlyphCache
