// SPDX-License-Identifier: MIT
#pragma once

// The dots of one character cell of the stop-name display: 18 × 18, one bit a dot.

#include <QtAlgorithms>
#include <QtGlobal>

#include <array>

struct DotCell
{
    static constexpr int kSize = 18;

    std::array<quint32, kSize> rows{}; // bit i of rows[j]: the dot in column i of row j

    bool dot(int i, int j) const
    {
        return i >= 0 && i < kSize && j >= 0 && j < kSize && ((rows[std::size_t(j)] >> i) & 1u);
    }
    void set(int i, int j)
    {
        if (i >= 0 && i < kSize && j >= 0 && j < kSize)
            rows[std::size_t(j)] |= 1u << i;
    }
    int count() const
    {
        int n = 0;
        for (quint32 r : rows)
            n += qPopulationCount(r);
        return n;
    }
    bool operator==(const DotCell &) const = default;
};
