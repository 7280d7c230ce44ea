// SPDX-License-Identifier: MIT
// ved4-say: what the speech engine says, without a window.
//   ved4-say --reading TEXT                 prints the katakana reading
//   ved4-say --phonemes TEXT                prints what goes to espeak-ng
//   ved4-say TEXT -o OUT.wav                writes the speech as a WAV file
//   ved4-say --route FOLDER ROUTE -o DIR    one numbered WAV per announcement of the route
//   ved4-say --route FOLDER ROUTE --reading one reading per announcement (also --phonemes)
// --settings FILE takes voice, speed, pitch, volume and overrides from a speech settings file
// (else the defaults); --readings FILE adds a route's readings (with --route, the route's own
// readings file beside its announcements is added as route setting does). --english (or the
// settings' "english") adds "The next stop is …" after an announcement that names a stop with an
// English name: of --names FILE, or with --route of the route's own names file; the printouts give
// it after a tab.
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <optional>

#include "base/FileLookup.h"
#include "base/InputFile.h"
#include "base/OutputFile.h"
#include "core/DataIo.h"
#include "core/FareFile.h"
#include "sound/AnnounceList.h"
#include "sound/JaSpeechEngine.h"
#include "sound/RouteNames.h"
#include "sound/SpeechSettings.h"

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "ved4-say: %s\n", text.toUtf8().constData());
    return 1;
}

int usage()
{
    std::fprintf(stderr, "usage: ved4-say [--settings FILE] [--readings FILE] [--english [--names FILE]]\n"
                         "                --reading|--phonemes TEXT\n"
                         "       ved4-say [...] TEXT -o OUT.wav\n"
                         "       ved4-say [...] --route FOLDER ROUTE -o DIR | --reading | --phonemes\n");
    return 2;
}

void printLine(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
}

struct Options
{
    enum Mode { Speech, Reading, Phonemes };
    Mode mode = Speech;
    QString settings;
    QStringList readings;
    bool english = false;
    QString names;
    QString routeFolder, route;
    QString output;
    QStringList text;
};

std::optional<Options> parse(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        auto value = [&](QString &into) {
            if (i + 1 >= args.size())
                return false;
            into = args.at(++i);
            return true;
        };
        if (a == u"--reading") {
            o.mode = Options::Reading;
        } else if (a == u"--phonemes") {
            o.mode = Options::Phonemes;
        } else if (a == u"--settings") {
            if (!value(o.settings))
                return std::nullopt;
        } else if (a == u"--readings") {
            QString file;
            if (!value(file))
                return std::nullopt;
            o.readings << file;
        } else if (a == u"--english") {
            o.english = true;
        } else if (a == u"--names") {
            if (!value(o.names))
                return std::nullopt;
        } else if (a == u"--route") {
            if (!value(o.routeFolder) || !value(o.route))
                return std::nullopt;
        } else if (a == u"-o") {
            if (!value(o.output))
                return std::nullopt;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            return std::nullopt;
        } else {
            o.text << a;
        }
    }
    const bool route = !o.routeFolder.isEmpty();
    if (route == !o.text.isEmpty())
        return std::nullopt; // either a text or a route
    if ((o.mode == Options::Speech) == o.output.isEmpty())
        return std::nullopt; // speech needs -o, a printout takes none
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parse(QCoreApplication::arguments());
    if (!options)
        return usage();
    const Options &o = *options;

    JaSpeechEngine::Paths paths;
    paths.settingsFile.clear(); // the defaults unless --settings says otherwise
    std::unique_ptr<JaSpeechEngine> engine = JaSpeechEngine::create(paths);
    if (!engine)
        return fail(QStringLiteral("the speech engine cannot start: install open-jtalk-mecab-naist-jdic, "
                                   "espeak-ng-data and GStreamer (scripts/install-deps.sh)"));
    if (!o.settings.isEmpty()) {
        QString why;
        const std::optional<SpeechSettings> s = SpeechSettings::read(o.settings, &why);
        if (!s)
            return fail(QStringLiteral("cannot read the speech settings %1: %2").arg(o.settings, why));
        engine->setSettings(*s, false);
    }
    if (o.english) {
        SpeechSettings s = engine->settings();
        s.english = true;
        engine->setSettings(s, false);
    }

    // The announcements to say, with the file each came from for messages.
    QStringList texts;
    QStringList readingFiles = o.readings;
    QString fareFileName;
    if (!o.routeFolder.isEmpty()) {
        fareFileName = DataIo::fareFileName(o.route);
        const QString file = AnnounceFile::find(o.routeFolder, fareFileName);
        if (fareFileName.isEmpty() || file.isEmpty())
            return fail(QStringLiteral("no announcement file %1tp.csv in %2").arg(fareFileName, o.routeFolder));
        InputFile::Result refusal;
        const std::optional<AnnounceFile::ReadResult> read = AnnounceFile::read(file, &refusal);
        if (!read)
            return fail(QStringLiteral("cannot read %1: %2")
                            .arg(file, InputFile::describe(refusal, AnnounceFile::kMaxFileBytes)));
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
        const QString own =
            FileLookup::find(QDir(o.routeFolder).filePath(fareFileName + QStringLiteral("readings.json")));
        if (!own.isEmpty())
            readingFiles.prepend(own);
    } else {
        const QString text = o.text.join(u' ');
        if (text.contains(QChar::ReplacementCharacter))
            return fail(QStringLiteral("the text is not valid UTF-8"));
        texts << text;
    }
    QList<ReadingOverride> readings;
    for (const QString &file : std::as_const(readingFiles)) {
        QString why;
        const std::optional<QList<ReadingOverride>> list = SpeechSettings::readOverrides(file, &why);
        if (!list)
            return fail(QStringLiteral("cannot read the readings %1: %2").arg(file, why));
        readings += *list;
    }
    engine->setRouteReadings(readings, readingFiles.join(u' '));

    // The English names, when English is asked for.
    RouteNames names;
    if (engine->settings().english) {
        QString file = o.names;
        if (file.isEmpty() && !o.routeFolder.isEmpty())
            file = FileLookup::find(QDir(o.routeFolder).filePath(fareFileName + QStringLiteral("names.json")));
        if (file.isEmpty() && o.routeFolder.isEmpty())
            return fail(QStringLiteral("English needs the stops' English names: give --names FILE"));
        if (!file.isEmpty()) {
            QString why;
            const std::optional<RouteNames> read = RouteNames::read(file, &why);
            if (!read)
                return fail(QStringLiteral("cannot read the names %1: %2").arg(file, why));
            names = *read;
        }
        // The program uses a route's names only with the fare data they were made for.
        const QString fare =
            o.routeFolder.isEmpty()
                ? QString()
                : FileLookup::find(QDir(o.routeFolder).filePath(fareFileName + QStringLiteral(".hy3")));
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
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString &text = texts.at(i);
            QString line = o.mode == Options::Reading ? engine->reading(text) : engine->phonemes(text);
            const QString sentence = engine->englishSentence(names.englishFor(text));
            if (!sentence.isEmpty())
                line += u'\t' + (o.mode == Options::Reading ? sentence : engine->englishPhonemes(sentence));
            printLine(o.routeFolder.isEmpty() ? line : QStringLiteral("%1\t%2").arg(i + 1).arg(line));
        }
        return 0;
    }

    // Everything is spoken before anything is written, so a failure leaves no half set of files.
    QList<QByteArray> wavs;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        wavs << engine->wav(engine->synthesizeAnnouncement(texts.at(i), names.englishFor(texts.at(i))));
        if (engine->wasCut())
            std::fprintf(
                stderr, "ved4-say: note: %s: its speech is cut at %d seconds, as the program cuts it\n",
                qPrintable(o.routeFolder.isEmpty() ? QStringLiteral("the text") : QStringLiteral("line %1").arg(i + 1)),
                JaSpeechEngine::kMaxSpeechSeconds);
    }
    if (o.routeFolder.isEmpty()) {
        if (const std::optional<OutputFile::Error> e = OutputFile::write(o.output, wavs.first()))
            return fail(QStringLiteral("cannot write %1: %2").arg(o.output, OutputFile::describe(*e)));
        return 0;
    }
    if (!QDir().mkpath(o.output))
        return fail(QStringLiteral("cannot make the folder %1").arg(o.output));
    const int width = std::max(2, int(QString::number(wavs.size()).size()));
    // All the files or none: a failure leaves the files of an earlier run as they were.
    OutputFile::Batch batch;
    for (qsizetype i = 0; i < wavs.size(); ++i)
        batch.add(QDir(o.output).filePath(
                      QStringLiteral("%1-%2.wav").arg(fareFileName).arg(i + 1, width, 10, QLatin1Char('0'))),
                  wavs.at(i));
    if (const std::optional<OutputFile::Error> e = batch.commit())
        return fail(QStringLiteral("cannot write %1: %2 (nothing written)").arg(e->path, OutputFile::describe(*e)));
    printLine(QStringLiteral("wrote %1 files %2-%3.wav … in %4")
                  .arg(wavs.size())
                  .arg(fareFileName)
                  .arg(1, width, 10, QLatin1Char('0'))
                  .arg(o.output));
    return 0;
}
