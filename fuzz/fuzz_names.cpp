// SPDX-License-Identifier: MIT
// The route's English names file over arbitrary bytes: a file that reads keeps to the limits, holds
// no control characters, matches its own names, and names only its own English names.
#include "FuzzFile.h"
#include "base/PlainText.h"
#include "route/RouteNames.h"

#include <QStringList>

#include <algorithm>

namespace {

bool clean(const QString &text)
{
    return PlainText::cleaned(text) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzFile(data, size, QStringLiteral("1names.json"));
    QString error;
    const std::optional<RouteNames> names = RouteNames::read(path, &error);
    if (!names) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const QList<RouteNames::Stop> &stops = names->stops();
    if (stops.size() > RouteNames::kMaxStops)
        std::abort();
    QStringList rows;
    QString all;
    for (const RouteNames::Stop &s : stops) {
        if (s.name.size() > RouteNames::kMaxNameLength || s.en.size() > RouteNames::kMaxNameLength || !clean(s.name) ||
            !clean(s.en) || s.en != s.en.simplified())
            std::abort();
        rows << s.name;
        all += s.name;
    }
    if (!names->matches(rows))
        std::abort();
    for (int row = 0; row <= int(stops.size()) + 1; ++row) {
        const QString en = names->english(row);
        if (row < 1 || row > stops.size() ? !en.isEmpty() : en != stops.at(row - 1).en)
            std::abort();
    }
    // An announcement naming the stops: either no English name or one of the file's.
    for (const QString &text : {all, stops.isEmpty() ? QString() : stops.constFirst().name}) {
        const QString en = names->englishFor(text);
        if (!en.isEmpty() &&
            std::none_of(stops.cbegin(), stops.cend(), [&en](const RouteNames::Stop &s) { return s.en == en; }))
            std::abort();
    }
    return 0;
}
