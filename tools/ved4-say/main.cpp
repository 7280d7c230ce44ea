// SPDX-License-Identifier: MIT
// ved4-say: what the speech engine says, without a window (ved4-say --help). With --route, the
// route's own readings file beside its announcements is added as route setting does, and its own
// names file gives the English names.
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <optional>

#include "ToolCommandLine.h"
#include "base/FileLookup.h"
#include "base/InputFile.h"
#include "base/OutputFile.h"
#include "core/DataIo.h"
#include "route/AnnounceFile.h"
#include "route/FareFile.h"
#include "route/RouteNames.h"
#include "sound/JaSpeechEngine.h"
#include "sound/SpeechSettings.h"

namespace {

// Turns the command line into one Options value, readies one speech engine in layers, gathers the
// texts into a single list, then prints each text's form or synthesizes it to WAV. The layers have
// a fixed order (settings file, voice, English, readings), because the voice and English steps
// change a copy of the settings already in the engine; a settings file loaded after them would
// undo both. A plain text is a list of one, so it shares the path of a route until the output is
// written. Refused input ends through fail with 1, wrong usage with 2.
int fail(const QString &text)
{
    std::fprintf(stderr, "ved4-say: %s\n", text.toUtf8().constData());
    return 1;
}

const char kUsage[] =
    "usage: ved4-say [--settings FILE] [--voice FILE|espeak] [--readings FILE] [--english [--names FILE]]\n"
    "                --reading|--phonemes|--labels TEXT\n"
    "       ved4-say [...] TEXT -o OUT.wav\n"
    "       ved4-say [...] --route FOLDER ROUTE -o DIR | --reading | --phonemes\n";

// An empty why prints the usage text alone, which is what parse leaves when neither a text nor a
// route was given. The result is 2, for main to return as it is, so that a script can tell wrong
// usage from the 1 of fail.
int usage(const QString &why = {})
{
    if (!why.isEmpty())
        ToolCommandLine::printErr(QStringLiteral("ved4-say: ") + why + u'\n');
    ToolCommandLine::printErr(QString::fromLatin1(kUsage) + QStringLiteral("ved4-say --help tells more\n"));
    return 2;
}

// Goes out as UTF-8 whatever the locale, and through fputs, so a percent sign in the text is not
// taken for a format.
void printLine(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
}

// What parse returns keeps two rules that main relies on: exactly one of routeFolder and text is
// filled, and output is filled exactly when mode is Speech. That is why an empty routeFolder is
// enough to tell a plain text from a route later on.
struct Options
{
    enum Mode { Speech, Reading, Phonemes, Labels };
    Mode mode = Speech;
    QString settings;
    QString voice;
    QStringList readings;
    bool english = false;
    // Empty when not given; main then looks for the route's own names file.
    QString names;
    QString routeFolder, route;
    QString output;
    QStringList text;
};

void define(QCommandLineParser &parser)
{
    parser.addOption(ToolCommandLine::helpOption());
    // Entries with nullptr are plain switches, which parse asks for with isSet; the others name
    // the value they take and are fetched with value or values.
    ToolCommandLine::addOptions(
        parser, {
                    {"reading", nullptr, "print the katakana reading instead of speaking"},
                    {"phonemes", nullptr, "print what goes to espeak-ng instead of speaking"},
                    {"labels", nullptr, "print the full-context labels that go to the HTS voice, one a line"},
                    {"voice", "FILE",
                     "the HTS voice file to speak with, or espeak for espeak-ng's voice (default: the settings' "
                     "voice, the installed HTS voice when there is one)"},
                    {"o", "OUT",
                     "the WAV file to write; with --route the folder for one numbered WAV file per announcement "
                     "(ROUTE-01.wav …), all of them or none"},
                    {"route", "FOLDER",
                     "every announcement of route ROUTE (the next argument) from FOLDER/ROUTEtp.csv, as "
                     "route setting reads it, with the route's own readings (ROUTEreadings.json)"},
                    {"settings", "FILE",
                     "voice, speed, pitch, volume and readings from a speech settings file (ved4-speech.json; "
                     "default: the defaults)"},
                    {"readings", "FILE",
                     "adds the readings of a readings file (as from-gtfs writes them); may be given more than "
                     "once"},
                    {"english", nullptr,
                     "adds \"The next stop is …\" after an announcement of a stop with an English name; the "
                     "printouts give it after a tab"},
                    {"names", "FILE",
                     "the stops' English names for --english (default with --route: the route's ROUTEnames.json)"},
                });
    parser.addPositionalArgument(
        QStringLiteral("TEXT"),
        QStringLiteral("the text to say (its words joined by blanks); with --route, the route as typed on the keypad"),
        QStringLiteral("TEXT|ROUTE"));
}

// The options, or nothing for wrong usage (the reason, when there is one, in why).
std::optional<Options> parse(const QCommandLineParser &parser, QString &why)
{
    Options o;
    // These are separate tests, not a chain, so of several modes the last one tested wins:
    // --labels with --reading gives Labels, in whatever order they were typed.
    if (parser.isSet(QStringLiteral("reading")))
        o.mode = Options::Reading;
    if (parser.isSet(QStringLiteral("phonemes")))
        o.mode = Options::Phonemes;
    if (parser.isSet(QStringLiteral("labels")))
        o.mode = Options::Labels;
    o.voice = parser.value(QStringLiteral("voice"));
    o.settings = parser.value(QStringLiteral("settings"));
    // values keeps every occurrence, in the order given, where value would return only the last
    // one.
    o.readings = parser.values(QStringLiteral("readings"));
    o.english = parser.isSet(QStringLiteral("english"));
    o.names = parser.value(QStringLiteral("names"));
    o.output = parser.value(QStringLiteral("o"));
    o.routeFolder = parser.value(QStringLiteral("route"));
    const QStringList words = parser.positionalArguments();
    // Asks whether the option was given, not whether its value is filled: with an empty FOLDER the
    // word still goes to route and text stays empty, so the next check refuses it.
    if (parser.isSet(QStringLiteral("route"))) {
        if (words.size() != 1) {
            why = QStringLiteral("--route FOLDER takes one ROUTE after it, and no text");
            return std::nullopt;
        }
        o.route = words.first();
    } else {
        o.text = words;
    }
    // Equal answers mean both are empty or both filled. The branches above never fill both, so
    // this catches a command line with no text, or an empty FOLDER.
    if (o.routeFolder.isEmpty() == o.text.isEmpty())
        return std::nullopt; // either a text or a route
    // Both wrong pairings in one comparison: speech without -o is true == true, --reading with -o
    // is false == false. An empty output then tells which of the two it was.
    if ((o.mode == Options::Speech) == o.output.isEmpty()) {
        why = o.output.isEmpty() ? QStringLiteral("speech goes to a file: give -o")
                                 : QStringLiteral("-o goes with speech, not with --reading, --phonemes or --labels");
        return std::nullopt;
    }
    return o;
}

// The voice --voice names (a file, or espeak); false when that file cannot be used. Without
// --voice, a settings voice that cannot be used is noted and espeak-ng speaks.
bool chooseVoice(JaSpeechEngine &engine, const QString &voice)
{
    if (voice.isEmpty()) {
        if (engine.voiceProblemWorthSaying())
            std::fprintf(stderr, "ved4-say: note: the HTS voice %s; espeak-ng speaks instead\n",
                         engine.voiceProblem().toUtf8().constData());
        return true;
    }
    // Works on a copy of the current settings, so the speed, pitch and readings of a settings file
    // survive a --voice.
    SpeechSettings s = engine.settings();
    // The word espeak becomes an empty file name, so a voice file really called that has to be
    // given with a path, as ./espeak.
    s.voiceFile = voice == u"espeak" ? QString() : voice;
    engine.setSettings(s, false);
    return engine.voiceProblem().isEmpty();
}

// What --reading, --phonemes and --labels print for each text.
void printTexts(JaSpeechEngine &engine, const Options &o, const QStringList &texts, const RouteNames &names)
{
    // Labels are handled apart because one text gives many lines: they carry neither an
    // announcement number nor the English sentence.
    if (o.mode == Options::Labels) {
        for (const QString &text : texts)
            for (const QString &label : engine.labels(text))
                printLine(label);
        return;
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString &text = texts.at(i);
        QString line = o.mode == Options::Reading ? engine.reading(text) : engine.phonemes(text);
        // names is empty unless English is on, and a stop may have no English name; an empty
        // sentence leaves the line without its tab.
        const QString sentence = engine.englishSentence(names.englishFor(text));
        if (!sentence.isEmpty())
            line += u'\t' + (o.mode == Options::Reading ? sentence : engine.englishPhonemes(sentence));
        // Numbers count from 1, as the WAV files do, so the third announcement prints as 3, a tab
        // and its reading. The line is filled in last, so a %1 inside it is not taken for a
        // placeholder.
        printLine(o.routeFolder.isEmpty() ? line : QStringLiteral("%1\t%2").arg(i + 1).arg(line));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    define(parser);
    const ToolCommandLine::Refusal refusal = ToolCommandLine::parse(parser, QCoreApplication::arguments());
    // Comes before the refusal is looked at, so --help still answers with 0 when something else on
    // the command line is wrong.
    if (parser.isSet(QStringLiteral("help"))) {
        ToolCommandLine::printOut(ToolCommandLine::helpText(
            parser,
            QString::fromLatin1(kUsage) +
                QStringLiteral("\nWhat the speech engine says, without a window: a text or a route's announcements, "
                               "as a reading,\nas phonemes or as speech in WAV files.\n"),
            QStringLiteral("Exit status: 0 done, 1 refused (the reason on standard error, nothing half written), 2 "
                           "wrong usage.\n")));
        return 0;
    }
    if (refusal)
        return usage(refusal.why());
    QString why;
    const std::optional<Options> options = parse(parser, why);
    if (!options)
        return usage(why);
    const Options &o = *options;

    JaSpeechEngine::Paths paths;
    paths.settingsFile.clear(); // the defaults unless --settings says otherwise
    std::unique_ptr<JaSpeechEngine> engine = JaSpeechEngine::create(paths);
    if (!engine)
        return fail(QStringLiteral("the speech engine cannot start: install open-jtalk-mecab-naist-jdic, "
                                   "espeak-ng-data and GStreamer (scripts/install-deps.sh)"));
    if (!o.settings.isEmpty()) {
        QString settingsWhy;
        const std::optional<SpeechSettings> s = SpeechSettings::read(o.settings, &settingsWhy);
        if (!s)
            return fail(QStringLiteral("cannot read the speech settings %1: %2").arg(o.settings, settingsWhy));
        engine->setSettings(*s, false);
    }
    if (!chooseVoice(*engine, o.voice))
        return fail(QStringLiteral("cannot use the HTS voice %1").arg(engine->voiceProblem()));
    // Only ever switches English on: a settings file that already asks for it keeps it without
    // --english.
    if (o.english) {
        SpeechSettings s = engine->settings();
        s.english = true;
        engine->setSettings(s, false);
    }

    // The announcements to say, with the file each came from for messages.
    QStringList texts;
    QStringList readingFiles = o.readings;
    // The stem of all the route's files (tp.csv, readings.json, names.json, .hy3) and of the WAV
    // files written. It stays empty for a plain text.
    QString fareFileName;
    if (!o.routeFolder.isEmpty()) {
        fareFileName = DataIo::fareFileName(o.route);
        const QString file = AnnounceFile::find(o.routeFolder, fareFileName);
        if (fareFileName.isEmpty() || file.isEmpty())
            return fail(QStringLiteral("no announcement file %1tp.csv in %2").arg(fareFileName, o.routeFolder));
        InputFile::Result tapeRefusal;
        // Failure comes in two kinds: no result when the file cannot be read at all, and a result
        // with ok false when a line in it is no announcement.
        const std::optional<AnnounceFile::ReadResult> read = AnnounceFile::read(file, &tapeRefusal);
        if (!read)
            return fail(QStringLiteral("cannot read %1: %2")
                            .arg(file, InputFile::describe(tapeRefusal, AnnounceFile::kMaxFileBytes)));
        const AnnounceFile::ReadResult &r = *read;
        if (!r.ok)
            return fail(QStringLiteral("%1, line %2: not an announcement (text, step flag, sound flag)")
                            .arg(file)
                            .arg(r.index));
        for (qsizetype i = 0; i < r.entries.size(); ++i) {
            // The program would leave out what Shift-JIS cannot hold: say so instead.
            if (r.entries.at(i).Text.contains(QChar::ReplacementCharacter))
                return fail(QStringLiteral("%1, line %2: bytes that are not Shift-JIS").arg(file).arg(i + 1));
            texts << r.entries.at(i).Text;
        }
        // A route without a readings file is no error. When there is one it goes first: with
        // --readings A and B, the order is the route's own, A, B.
        const QString own =
            FileLookup::find(QDir(o.routeFolder).filePath(fareFileName + QStringLiteral("readings.json")));
        if (!own.isEmpty())
            readingFiles.prepend(own);
    } else {
        const QString text = o.text.join(u' ');
        // Bytes of the argument that could not be decoded arrive as the replacement character, so
        // finding it means damaged input.
        if (text.contains(QChar::ReplacementCharacter))
            return fail(QStringLiteral("the text is not valid UTF-8"));
        texts << text;
    }
    QList<ReadingOverride> readings;
    // The lists are joined in file order, with duplicates kept, and a single unreadable file ends
    // the run.
    for (const QString &file : std::as_const(readingFiles)) {
        QString readingsWhy;
        const std::optional<QList<ReadingOverride>> list = SpeechSettings::readOverrides(file, &readingsWhy);
        if (!list)
            return fail(QStringLiteral("cannot read the readings %1: %2").arg(file, readingsWhy));
        readings += *list;
    }
    engine->setRouteReadings(readings, readingFiles.join(u' '));

    // The English names, when English is asked for.
    RouteNames names;
    // Asks the engine and not o.english, since the settings file may have switched English on.
    // With English off, a --names file is not even opened.
    if (engine->settings().english) {
        QString file = o.names;
        if (file.isEmpty() && !o.routeFolder.isEmpty())
            file = FileLookup::find(QDir(o.routeFolder).filePath(fareFileName + QStringLiteral("names.json")));
        // Only a plain text must have a names file; a route without one goes on with empty names
        // and gets no English sentences.
        if (file.isEmpty() && o.routeFolder.isEmpty())
            return fail(QStringLiteral("English needs the stops' English names: give --names FILE"));
        if (!file.isEmpty()) {
            QString namesWhy;
            const std::optional<RouteNames> read = RouteNames::read(file, &namesWhy);
            if (!read)
                return fail(QStringLiteral("cannot read the names %1: %2").arg(file, namesWhy));
            names = *read;
        }
        // The program uses a route's names only with the fare data they were made for.
        const QString fare =
            o.routeFolder.isEmpty()
                ? QString()
                : FileLookup::find(QDir(o.routeFolder).filePath(fareFileName + QStringLiteral(".hy3")));
        // Also checks a file given with --names. Without a fare file there is nothing to compare
        // with, and the names are taken as they are.
        if (!names.isEmpty() && !fare.isEmpty()) {
            const InputFile::Result in = InputFile::read(fare, DataIo::kMaxFileBytes, InputFile::Beyond::Ignore);
            const FareFile::ReadResult table = in.ok() ? FareFile::parse(in.bytes) : FareFile::ReadResult{};
            QStringList rows;
            for (const StopRecord &r : table.records)
                rows << r.Chimei;
            if (table.status != FareFile::ReadStatus::Ok || !names.matches(rows))
                return fail(QStringLiteral("%1 is not of the stops of %2: the program would not use it")
                                .arg(names.source(), fare));
        }
    }

    if (o.mode != Options::Speech) {
        printTexts(*engine, o, texts, names);
        return 0;
    }

    // Everything is spoken before anything is written, so a failure leaves no half set of files.
    QList<QByteArray> wavs;
    // Keeps the order of texts, since the position in wavs becomes the number in the file name.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        wavs << engine->wav(engine->synthesizeAnnouncement(texts.at(i), names.englishFor(texts.at(i))));
        // Asked inside the loop, while the answer still belongs to this text. A cut is only a
        // note: the shortened speech is written and the exit status stays 0.
        if (engine->wasCut())
            std::fprintf(
                stderr, "ved4-say: note: %s: its speech is cut at %d seconds, as the program cuts it\n",
                qPrintable(o.routeFolder.isEmpty() ? QStringLiteral("the text") : QStringLiteral("line %1").arg(i + 1)),
                JaSpeechEngine::kMaxSpeechSeconds);
    }
    // A plain text put exactly one entry into texts, so first is there, and -o names the file
    // itself instead of a folder.
    if (o.routeFolder.isEmpty()) {
        if (const std::optional<OutputFile::Error> e = OutputFile::write(o.output, wavs.first()))
            return fail(QStringLiteral("cannot write %1: %2").arg(o.output, OutputFile::describe(*e)));
        return 0;
    }
    if (!QDir().mkpath(o.output))
        return fail(QStringLiteral("cannot make the folder %1").arg(o.output));
    // At least two digits, more when the count needs them, so that the files sort by name: 9
    // announcements start at 01, 120 at 001.
    const int width = std::max(2, int(QString::number(wavs.size()).size()));
    // All the files or none: a failure leaves the files of an earlier run as they were.
    OutputFile::Batch batch;
    for (qsizetype i = 0; i < wavs.size(); ++i)
        batch.add(QDir(o.output).filePath(
                      QStringLiteral("%1-%2.wav").arg(fareFileName).arg(i + 1, width, 10, QLatin1Char('0'))),
                  wavs.at(i));
    // The error carries the path it concerns, which the message needs because a batch holds many
    // files.
    if (const std::optional<OutputFile::Error> e = batch.commit())
        return fail(QStringLiteral("cannot write %1: %2 (nothing written)").arg(e->path, OutputFile::describe(*e)));
    printLine(QStringLiteral("wrote %1 files %2-%3.wav … in %4")
                  .arg(wavs.size())
                  .arg(fareFileName)
                  .arg(1, width, 10, QLatin1Char('0'))
                  .arg(o.output));
    return 0;
}
