// SPDX-License-Identifier: MIT
#include "base/PlainText.h"

namespace PlainText {

bool isControl(char32_t c)
{
    return (c < 0x20 && c != u'\n') || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || (c >= 0xD800 && c <= 0xDFFF);
}

// Scans first and copies only from the first suspect unit on, so a text without one returns before
// anything is allocated. The scan also stops at a valid surrogate pair, since isControl is true
// for either half.
int clean(QString &text)
{
    // Most texts are clean: leave them (and their shared data) alone.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto pairAt = [&text, n](qsizetype at) {
        return text.at(at).isHighSurrogate() && at + 1 < n && text.at(at + 1).isLowSurrogate();
    };
    while (i < n && !isControl(text.at(i).unicode()))
        ++i;
    if (i == n)
        return 0;
    QString out;
    out.reserve(n);
    out.append(QStringView(text).left(i));
    int dropped = 0;
    while (i < n) {
        // The pair test must come before isControl: U+1F600 is stored as D83D DE00, and each half
        // alone would be dropped.
        if (pairAt(i)) {
            out.append(text.at(i));
            out.append(text.at(i + 1));
            i += 2;
        } else if (isControl(text.at(i).unicode())) {
            ++dropped;
            ++i;
        } else {
            out.append(text.at(i++));
        }
    }
    // A text that stopped the scan only for a valid pair gets here with nothing dropped and keeps
    // its own data.
    if (dropped > 0)
        text = std::move(out);
    return dropped;
}

QString cleaned(QString text, int *dropped)
{
    const int n = clean(text);
    // Added, not assigned, so one counter can run over many texts; the caller sets it to zero
    // first.
    if (dropped)
        *dropped += n;
    return text;
}

} // namespace PlainText
