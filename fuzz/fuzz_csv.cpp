// SPDX-License-Identifier: MIT
// The CSV readers of ved4-hy3: the fare table form of `build` and the GTFS feed files of `from-gtfs`.
#include "Gtfs.h"
#include "Hy3Csv.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Hy3Csv::ParseResult r = Hy3Csv::fromCsv(bytes);
    if (r.ok()) {
        // what it accepted dumps and reads back the same
        const Hy3Csv::ParseResult again = Hy3Csv::fromCsv(Hy3Csv::toCsv(r.records));
        if (!again.ok() || again.records != r.records)
            std::abort();
    }
    QString error;
    const auto t = Gtfs::parseCsv(QStringLiteral("fuzz.txt"), bytes, &error);
    if (t) {
        // every field of every row can be read, and rows start on lines in the file's order
        int lastLine = 0;
        for (int row = 0; row < t->rowCount(); ++row) {
            if (t->line(row) <= lastLine)
                std::abort();
            lastLine = t->line(row);
            for (int column = 0; column < int(t->header.size()); ++column) {
                if (t->value(row, column).toUtf8() != t->view(row, column))
                    std::abort();
            }
        }
    } else if (error.isEmpty()) {
        std::abort();
    }
    return 0;
}
