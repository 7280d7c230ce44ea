// SPDX-License-Identifier: MIT
#include "Commands.h"

#include "Hy3Csv.h"
#include "ToolCommandLine.h"
#include "base/InputFile.h"
#include "base/PlainText.h"
#include "base/Sjis.h"
#include "core/DataIo.h"
#include "route/AnnounceFile.h"
#include "supportlib/MsgBox.h"

#include <cstdio>

#include <unistd.h>

using ToolCommandLine::printErr;
using ToolCommandLine::printOut;

namespace {

// Implements the dump, build, check and check-tape commands, each as a define function that
// declares its arguments and a run function that returns the exit status. A run function first
// counts its arguments and returns 2 before touching a file, then returns 1 for a refusal and 0
// when done. Dump and build turn a fare file into a CSV table and back, while the two checks load
// data through the same DataIo and AnnounceFile code that they report on. Dump keeps standard
// output for its table, and the checks print their verdicts there, refusals included; notes on
// dropped control characters go to standard error.
QString droppedNote(const QString &where, int dropped)
{
    return QStringLiteral("ved4-hy3: %1: %2 control characters dropped from the stop names\n").arg(where).arg(dropped);
}

} // namespace

void defineDump(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("FILE.hy3"), QStringLiteral("the fare data file to read"));
}

int runDump(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1)
        return 2;
    // Route setting's own words fit a route's file; a path given here that names no regular file
    // is said as it is.
    InputFile::Result refusal;
    // The descriptor itself is not used: the open is a probe that fills refusal, and
    // FareFile::load below opens the path again by name. A NotFound result is let through, so that
    // load words that case itself.
    const int fd = InputFile::open(args[0], &refusal);
    if (fd >= 0) {
        ::close(fd);
    } else if (refusal.status != InputFile::Status::NotFound) {
        printErr(args[0] + QStringLiteral(": ") + InputFile::describe(refusal, FareFile::kMaxFileBytes) +
                 QLatin1Char('\n'));
        return 1;
    }
    const FareFile::Loaded loaded = FareFile::load(args[0]);
    if (!loaded.ok()) {
        printErr(loaded.refusal + QLatin1Char('\n'));
        return 1;
    }
    const QList<StopRecord> &records = loaded.records;
    const int dropped = loaded.dropped;
    // Said on stderr: stdout stays the table, which reads back into the same (clean) file.
    if (dropped > 0)
        printErr(droppedNote(args[0], dropped));
    const QByteArray csv = Hy3Csv::toCsv(records);
    std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
    // The table may still sit in the stdio buffer here. Flushing now lets a failed write show in
    // the exit status, which a flush at program exit could not do.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void defineBuild(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("FILE.csv"),
                                 QStringLiteral("the fare table: a header line Chimei,SeiriNum,Fare1…Fare150, then "
                                                "one line a stop (UTF-8)"));
    // The third argument gives the option a value name, which is what makes the parser expect a
    // value after -o.
    parser.addOption(QCommandLineOption(QStringLiteral("o"),
                                        QStringLiteral("the fare data file to write; nothing is written when a line "
                                                       "is refused"),
                                        QStringLiteral("FILE.hy3")));
}

int runBuild(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    // QCommandLineParser has no notion of a required option, so the presence of -o is tested by
    // hand along with the argument count.
    if (args.size() != 1 || !parser.isSet(QStringLiteral("o")))
        return 2;
    const QString &in = args[0];
    const QString out = parser.value(QStringLiteral("o"));
    // The same limit goes to read and to describe, so a refusal for size names the limit that was
    // applied. Keep the two in step.
    const InputFile::Result file = InputFile::read(in, Hy3Csv::kMaxCsvBytes);
    if (!file.ok()) {
        printErr(QStringLiteral("ved4-hy3: %1: %2; nothing written\n")
                     .arg(in, InputFile::describe(file, Hy3Csv::kMaxCsvBytes)));
        return 1;
    }
    const Hy3Csv::ParseResult parsed = Hy3Csv::fromCsv(file.bytes);
    if (!parsed.ok()) {
        printErr(
            QStringLiteral("ved4-hy3: %1:%2: %3; nothing written\n").arg(in).arg(parsed.errorLine).arg(parsed.error));
        return 1;
    }
    QString error;
    // The output path is first used here, after the whole table has parsed, so a refused line
    // leaves an existing fare file as it was.
    if (!FareFile::write(out, parsed.records, &error)) {
        printErr(QStringLiteral("ved4-hy3: %1: %2\n").arg(out, error));
        return 1;
    }
    return 0;
}

void defineCheck(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("the fare data folder"));
    parser.addPositionalArgument(QStringLiteral("ROUTE"), QStringLiteral("the route as typed on the keypad (00021)"));
    parser.addPositionalArgument(QStringLiteral("SECTION"),
                                 QStringLiteral("the section as typed (\"\" for none); prints \"OK <stops> <row>\" or "
                                                "the message route setting would show"));
}

int runCheck(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    // An empty section typed as "" still counts as an argument, so a check without a section also
    // has three.
    if (args.size() != 3)
        return 2;
    // As route setting does it: folder normalised, route read as a number for the file name,
    // section read and clamped, then the load step with its message box, into a route of our own.
    const QString folder = DataIo::normaliseFolder(args[0]);
    DataIo::RouteState route;
    route.RouteNo = args[1];
    route.StartSection = DataIo::startSectionFromText(args[2]);
    QString shown;
    // Stands in for the message box during the load: it keeps the text and answers Ok, so nothing
    // waits for a user. A second box would overwrite the text of the first.
    MsgBox::setHook([&shown](const MsgBox::Request &request) {
        shown = request.text;
        return QMessageBox::Ok;
    });
    const bool ok = route.LoadFareData(folder, DataIo::fareFileName(route.RouteNo), route.StartSection);
    // The hook refers to the local variable shown, so it has to be removed before this function
    // returns, on success and on failure alike. That is why it comes before the test of ok.
    MsgBox::setHook({});
    if (!ok) {
        printOut(shown + QLatin1Char('\n'));
        return 1;
    }
    // The path in the note is joined without a separator, which relies on the form normaliseFolder
    // gives the folder.
    if (route.DroppedControls > 0)
        printErr(
            droppedNote(folder + DataIo::fareFileName(route.RouteNo) + QStringLiteral(".hy3"), route.DroppedControls));
    // The row is printed one higher than CurStop, so CurStop 4 appears as row 5.
    printOut(QStringLiteral("OK %1 %2\n").arg(route.StopCount).arg(route.CurStop + 1));
    return 0;
}

namespace {

// Narrower than trimmed(), which strips every kind of white space: only a space or a tab may
// surround a quoted text.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Why the announcement reader refuses a line, told by splitting it as the reader does. The reader
// alone decides that a line fails; this only puts its reason into words.
QString whyRefused(const QString &line)
{
    // Tested first because a line of blanks alone would otherwise be split into one empty field
    // and reported as a wrong field count.
    if (line.trimmed().isEmpty())
        return QStringLiteral("an empty line; every line must be an announcement (remove it)");
    if (line.size() > AnnounceFile::kMaxLineLength)
        return QStringLiteral("%1 characters; an announcement is at most %2")
            .arg(line.size())
            .arg(AnnounceFile::kMaxLineLength);
    QStringList fields;
    qsizetype pos = 0;
    // Each turn takes one field and leaves pos on the comma after it or at the end of the line.
    // For "A, B",1,0 the quote at 0 closes at 5, giving A, B with its comma kept; pos moves to the
    // comma at 6, then 1 and 0 follow, three fields in all.
    for (;;) {
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        if (pos < line.size() && line[pos] == u'"') {
            const qsizetype end = line.indexOf(u'"', pos + 1);
            if (end < 0)
                return QStringLiteral("the text's double quote is never closed");
            // A quoted text is kept exactly, blanks inside the quotes included, while an unquoted
            // field is trimmed.
            fields << line.mid(pos + 1, end - pos - 1);
            pos = end + 1;
            while (pos < line.size() && isBlank(line[pos]))
                ++pos;
            if (pos < line.size() && line[pos] != u',')
                return QStringLiteral("text after the closing double quote (a quoted text cannot hold a double "
                                      "quote)");
        } else {
            qsizetype end = line.indexOf(u',', pos);
            if (end < 0)
                end = line.size();
            fields << line.mid(pos, end - pos).trimmed();
            pos = end;
        }
        // The end is tested before the comma is stepped over, so a trailing comma yields one more,
        // empty field. The line A,1, therefore has three fields and is refused for its empty sound
        // flag, not for its field count.
        if (pos >= line.size())
            break;
        ++pos;
    }
    if (fields.size() != 3)
        return QStringLiteral("%1 fields; a line holds three: the text, the step flag and the sound flag%2")
            .arg(fields.size())
            .arg(fields.size() > 3 ? QStringLiteral(" (a text with a comma goes in double quotes)") : QString());
    const char *names[] = {"step flag", "sound flag"};
    for (int f = 1; f <= 2; ++f) {
        bool ok = false;
        // Parsed wider than the allowed range on purpose of the message: 40000 converts and is
        // reported as out of range, not as something other than a number.
        const qlonglong v = fields[f].toLongLong(&ok, 10);
        // The field as the terminal may show it.
        if (!ok)
            return QStringLiteral("the %1 '%2' is not a whole number")
                .arg(QLatin1String(names[f - 1]), PlainText::cleaned(fields[f]));
        if (v < -32768 || v > 32767)
            return QStringLiteral("the %1 %2 is outside -32768…32767").arg(QLatin1String(names[f - 1]), fields[f]);
    }
    // Reached when the splitting above finds no fault although the reader refused the line, so
    // there is always some text to print.
    return QStringLiteral("the program's reader refuses this line");
}

} // namespace

void defineCheckTape(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("the announcement folder"));
    parser.addPositionalArgument(QStringLiteral("ROUTE"),
                                 QStringLiteral("the route as typed on the keypad; prints \"OK <announcements>\" or "
                                                "the line that fails and why"));
}

int runCheckTape(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        return 2;
    const QString name = DataIo::fareFileName(args[1]);
    // The name is built by the same function that names the fare file, so one typed route leads to
    // both files.
    const QString path = AnnounceFile::find(args[0], name);
    if (path.isEmpty()) {
        printOut(QStringLiteral("no announcement file %1tp.csv in %2 (in any case)\n").arg(name, args[0]));
        return 1;
    }
    const InputFile::Result file = InputFile::read(path, AnnounceFile::kMaxFileBytes);
    if (!file.ok()) {
        printOut(QStringLiteral("%1: %2, which the program does not read\n")
                     .arg(path, InputFile::describe(file, AnnounceFile::kMaxFileBytes)));
        return 1;
    }
    const QByteArray &bytes = file.bytes;
    const AnnounceFile::ReadResult r = AnnounceFile::parse(bytes);
    if (r.ok) {
        if (r.dropped > 0)
            printErr(QStringLiteral("ved4-hy3: %1: %2 control characters dropped from the announcements\n")
                         .arg(path)
                         .arg(r.dropped));
        printOut(QStringLiteral("OK %1 announcements\n").arg(r.entries.size()));
        return 0;
    }
    if (r.entries.isEmpty()) {
        printOut(QStringLiteral("%1: no announcements (the file is empty)\n").arg(path));
        return 1;
    }
    // Lines as the reader cuts them.
    QStringList lines = Sjis::decode(bytes).split(u'\n');
    // r.index counts lines from 1 and the list from 0, so index 3 takes lines[2]. value() gives an
    // empty string, not a crash, for an index outside the list.
    QString line = lines.value(r.index - 1);
    // Splitting at the line feed leaves the carriage return of a CRLF file on the line. It is
    // removed so that it counts neither towards the length nor as part of the last field.
    if (line.endsWith(u'\r'))
        line.chop(1);
    printOut(QStringLiteral("%1 line %2: %3\n").arg(path).arg(r.index).arg(whyRefused(line)));
    return 1;
}
