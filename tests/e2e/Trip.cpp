// SPDX-License-Identifier: MIT
#include "Trip.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>

#include <gst/gst.h>

#include "app/Windows.h"
#include "common/TestSupport.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "core/startup.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"
#include "display/ChimeiTestSupport.h"
#include "display/V_Edavo.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"

using namespace std::chrono_literals;

namespace E2e {

// The path is fixed at compile time, so the tests read the tree they were built from, whatever the
// working directory.
QString sourceRoot()
{
    return QStringLiteral(VED4_SOURCE_ROOT);
}

// absolutePath() also removes the "..", which matters because SetUp() uses the result as a link
// target: a relative one would be resolved from the link's own folder.
QString sampleRoutes()
{
    return QDir(QStringLiteral(VED4_BIN_DIR "/../data/routes")).absolutePath();
}

// A file that cannot be opened gives an empty list, and rows with fewer than two fields are
// skipped. The row "A,5,170,200" becomes name A, ticket number 5, fares 170 and 200. The split is
// at every comma, so a name cannot contain one, and a field that is no number reads as 0.
QList<SourceStop> readRouteSource(const QString &route)
{
    QFile file(sourceRoot() + QStringLiteral("/data/routes/") + route + QStringLiteral(".csv"));
    QList<SourceStop> stops;
    if (!file.open(QIODevice::ReadOnly))
        return stops;
    QTextStream in(&file);
    in.readLine(); // header
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(','));
        if (fields.size() < 2)
            continue;
        SourceStop s;
        s.name = fields[0];
        s.seiriNum = fields[1].toInt();
        for (int i = 2; i < fields.size(); ++i)
            s.fares << fields[i].toInt();
        stops << s;
    }
    return stops;
}

// Installs itself on construction and remembers the backend it replaced; the destructor puts that
// one back. Backends that overlap therefore have to be destroyed in reverse order.
ListeningBackend::ListeningBackend()
{
    m_previous = ApiLib::setMediaBackend(this);
}

ListeningBackend::~ListeningBackend()
{
    ApiLib::setMediaBackend(m_previous);
}

// By the time this runs the operation has been carried out, as its result is part of the record.
// The result is passed on unchanged, so the program behaves as it would without the listener.
qint32 ListeningBackend::keep(Sent s)
{
    sent << s;
    return s.result;
}

// The four operations go straight to the GStreamer backend, not to m_previous, which is kept only
// to be restored.
qint32 ListeningBackend::open(const QString &file, ApiLib::MediaType type, const QString &alias, ApiLib::Wait wait)
{
    return keep({QStringLiteral("open"), alias, file, ApiLib::gstreamerBackend().open(file, type, alias, wait)});
}

qint32 ListeningBackend::play(const QString &alias, bool fromStart, ApiLib::Wait wait)
{
    return keep({QStringLiteral("play"), alias, {}, ApiLib::gstreamerBackend().play(alias, fromStart, wait)});
}

qint32 ListeningBackend::stop(const QString &alias)
{
    return keep({QStringLiteral("stop"), alias, {}, ApiLib::gstreamerBackend().stop(alias)});
}

qint32 ListeningBackend::close(const QString &alias)
{
    return keep({QStringLiteral("close"), alias, {}, ApiLib::gstreamerBackend().close(alias)});
}

// Matches the end of the alias, so whatever precedes the channel name does not count. Opens that
// failed are listed too.
QStringList ListeningBackend::opened(const QString &channel) const
{
    QStringList files;
    for (const Sent &s : sent)
        if (s.operation == u"open" && s.alias.endsWith(channel))
            files << s.file;
    return files;
}

QStringList ListeningBackend::failures() const
{
    QStringList out;
    for (const Sent &s : sent)
        if (s.result != ApiLib::MciOk)
            out << QStringLiteral("%1 %2 %3 -> %4").arg(s.operation, s.alias, s.file).arg(s.result);
    return out;
}

// Runs once before the first test, so the sink is in place before any program starts. With sync
// off, fakesink takes data as fast as it comes, and a sound need not last its real length.
void Trip::SetUpTestSuite()
{
    // Everything audible goes into a sink that does not wait for the clock.
    ApiLib::setAudioSinkFactory([] {
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        if (sink)
            g_object_set(sink, "sync", FALSE, nullptr);
        return sink;
    });
}

// The order matters: the script needs the links, the program needs the settings file the script
// writes, and the listener has to be installed before start() to catch sounds made during
// start-up.
void Trip::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // A build folder of our own for the first-run script: its tool and the sample routes.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("data")));
    ASSERT_TRUE(QFile::link(QStringLiteral(VED4_BIN_DIR "/ved4-in4"), m_dir.filePath(QStringLiteral("bin/ved4-in4"))));
    ASSERT_TRUE(QFile::link(sampleRoutes(), m_dir.filePath(QStringLiteral("data/routes"))));
    QProcess run;
    run.start(QStringLiteral("bash"), {sourceRoot() + QStringLiteral("/scripts/first-run.sh"), m_dir.path()});
    ASSERT_TRUE(run.waitForFinished(30000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    useSettingsFile(m_dir.filePath(QStringLiteral("bin/ved4.in4")));
    ASSERT_TRUE(QFile::exists(settingsFile()));
    sounds = new ListeningBackend;
    start();
}

void Trip::TearDown()
{
    stop();
    // GoogleTest calls TearDown() even when SetUp() stopped at an assertion. The pointer may then
    // still be null, which delete accepts. The listener goes after the program, which can still
    // send operations while closing.
    delete sounds;
    sounds = nullptr;
}

void Trip::start()
{
    startProgram();
    // A failed ASSERT inside startProgram() only leaves that function, so this stops here before
    // form is used.
    ASSERT_FALSE(HasFatalFailure());
    form->show();
    QCoreApplication::processEvents();
}

void Trip::stop()
{
    stopProgram();
}

// The handler is registered first because the click returns only when the dialog has closed.
// Command4 names two buttons: the one that opens the dialog and the one inside it that accepts the
// choice.
void Trip::choosePrefixMode(int mode)
{
    TestSupport::whenModalAppears([mode](QWidget *w) {
        w->findChild<QComboBox *>(QStringLiteral("Combo6"))->setCurrentIndex(mode);
        w->findChild<QPushButton *>(QStringLiteral("Command4"))->click();
    });
    click(QStringLiteral("Command4"));
    EXPECT_EQ(prefixMode(), mode);
}

int Trip::prefixMode() const
{
    return opt->Combo6->currentIndex();
}

// The frame handler runs while action is still inside the scrolling call. Setting a short name
// there ends the cycle, which lets action return. If nothing scrolls, the handler changes nothing
// and the answer is false.
bool Trip::endingScroll(const std::function<void()> &action)
{
    // On a clock of its own, the cycle's first frame ends it.
    ChimeiTest::VirtualClock clock;
    bool ran = false;
    clock.onFrame = [&] {
        if (form->ChimeiCtl->isScrolling()) {
            ran = true;
            form->ChimeiCtl->SetChimei(QStringLiteral("止"));
        }
    };
    action();
    return ran;
}

QString Trip::cell(int k) const
{
    return form->Degit(k)->Value().toString();
}

// Formats the value with the modes as they are now and does not read the picture. Modes changed
// since the last redraw therefore show here first.
QString Trip::shown(int k) const
{
    const V_Edavo *d = form->Degit(k);
    return DegitText(d->Value(), d->ZeroMode(), d->FillZero(), d->Shift(), d->Keta());
}

int Trip::litPixels(int k) const
{
    const V_Edavo *d = form->Degit(k);
    const int bgr = d->DegitForeColor();
    // The low byte is red: 0x72D2F8 gives red F8, green D2, blue 72.
    const QColor lit(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    const QImage &img = d->buffer();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // All three channels must be within 40 of the lit colour. With the default colours an
            // unlit pixel, 0x969696, is left out because its red is 98 away.
            if (qAbs(p.red() - lit.red()) < 40 && qAbs(p.green() - lit.green()) < 40 &&
                qAbs(p.blue() - lit.blue()) < 40)
                ++n;
        }
    return n;
}

QString Trip::ticketLabel(int k) const
{
    return form->lblSeiriNum(k)->text();
}

// Returned by value, so it is a snapshot that later drawing on the surface does not change.
QImage Trip::chimeiShown() const
{
    return form->ChimeiCtl->Picture1->image();
}

// Size, colours and fonts are copied from the live display before SetChimei() draws, so only the
// name and the prefix mode can make the pictures differ. A name that scrolls would hold
// SetChimei() until its cycle ends.
QImage Trip::chimeiAs(const QString &name, int tsugiwaMode) const
{
    ChimeiCtl_C2 reference;
    const ChimeiCtl_C2 *c = form->ChimeiCtl;
    reference.resize(c->size());
    reference.setBackColor(c->BackColor());
    reference.setForeColor(c->ForeColor());
    reference.setTsugiwaColor(c->TsugiwaColor());
    reference.setFontMode(c->FontMode());
    reference.setFontBold(c->FontBold());
    reference.setTsugiwaFontMode(c->TsugiwaFontMode());
    reference.setTsugiwaBold(c->TsugiwaBold());
    reference.setDotFont(c->dotFont());
    reference.setTsugiwaMode(tsugiwaMode);
    reference.SetChimei(name);
    return reference.Picture1->image();
}

// Creates the folder when needed; a picture already saved under the same name is replaced.
void Trip::shoot(QWidget *window, const QString &name) const
{
    const QString dir = QStringLiteral(VED4_BIN_DIR "/../e2e-shots");
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace E2e
