// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Text read from a file (stop names, readings, English names, announcements) keeps no character
// that would act on a terminal or draw as a stray glyph: C0 controls but the line feed, DEL, C1
// controls, the bidirectional embeddings, overrides (U+202A–U+202E) and isolates (U+2066–U+2069),
// and a surrogate without its pair. Every reader drops them once, here, as it reads. The line feed
// stays: a stop name may have two lines (the ticket plug-ins draw them), and readers of lines have
// split at it already.
namespace PlainText {

bool isControl(char32_t c);

// Drops such characters from text; how many were dropped.
int clean(QString &text);

// text without them; adds the number dropped to *dropped.
QString cleaned(QString text, int *dropped = nullptr);

} // namespace PlainText
