// SPDX-License-Identifier: MIT
#include "BenchRoute.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/Windows.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "core/startup.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"

namespace BenchRoute {

// Makes a synthetic route, writes it to disk, drives the program's windows through it and reads
// the process's memory use. setRoute needs both the file from writeRoute and the windows from
// startWindows; stopWindows comes last. The windows are reached through the Windows accessors, so
// no state is kept here.
QList<StopRecord> stops(int count, int nameLength)
{
    static const QString kana = QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ");
    static const QString digits = QStringLiteral("０１２３４５６７８９");
    QList<StopRecord> out;
    out.reserve(count);
    for (int r = 1; r <= count; ++r) {
        StopRecord s;
        QString name;
        // Four full-width digits of the stop number make every name different, kana fill the rest.
        const QString number = QString::number(r).rightJustified(4, u'0');
        for (int k = 0; k < nameLength; ++k) {
            // Stop 12 with ten characters starts ００１２ and goes on with kana from index 16. Names
            // shorter than four characters are kana alone.
            if (k < 4 && nameLength >= 4)
                name += digits.at(number.at(k).digitValue());
            else
                name += kana.at((r + k) % kana.size());
        }
        s.Chimei = name;
        s.SeiriNum = qint16(r);
        for (int k = 1; k <= kFareColumns; ++k)
            s.Fare[k] = qint16(100 + 10 * ((r + k) % 90));
        out << s;
    }
    return out;
}

void writeRoute(const QString &folder, const QString &route, const QList<StopRecord> &records)
{
    QString error;
    if (!FareFile::write(QDir(folder).filePath(route + QStringLiteral(".hy3")), records, &error)) {
        std::fprintf(stderr, "cannot write the route: %s\n", qPrintable(error));
        std::exit(2);
    }
}

void startWindows(bool speech)
{
    // Set before startUp(), so that nothing made there gets a real engine.
    if (!speech)
        mdlM_Tape::setSpeechEngineFactory([] { return std::unique_ptr<SpeechEngine>(); });
    Form1 *form = startUp();
    form->show();
    Windows::ctl()->setResetHold(std::chrono::milliseconds(0));
    Windows::ctl()->setEndSystem([] {});
}

bool setRoute(const QString &folder, const QString &route)
{
    frmOption *opt = Windows::option();
    frmCtl *ctl = Windows::ctl();
    opt->Text2(0)->setText(folder);
    opt->Text2(1)->setText(folder);
    // The keypad's fields, then its "リセット": the operator's route setting.
    ctl->Label2(0)->setText(route);
    ctl->Label2(2)->setText(QStringLiteral("1"));
    // Cleared first, or the count left by an earlier setting of the same route would make a
    // refusal look like success.
    Windows::ctl()->route().StopCount = 0;
    ctl->Command1_Click(1);
    return Windows::ctl()->route().StopCount > 0 && Windows::ctl()->route().RouteNo == route;
}

void stopWindows()
{
    // The pointers are fetched before unwire(), so the deletes do not depend on what the accessors
    // return afterwards.
    frmCtl *ctl = Windows::ctl();
    frmOption *option = Windows::option();
    Form1 *form = Windows::form1();
    Windows::unwire();
    delete ctl;
    delete option;
    delete form;
}

static double statusMiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The key includes its colon. A line giving 2048 kB yields 2.0; an unreadable file or a
        // key not found yields -1.
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

double residentMiB()
{
    return statusMiB("VmRSS:");
}
double peakResidentMiB()
{
    // The high-water mark still counts memory that has since been given back.
    return statusMiB("VmHWM:");
}

} // namespace BenchRoute
