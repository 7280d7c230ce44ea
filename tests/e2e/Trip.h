// SPDX-License-Identifier: MIT
#pragma once

// The real program as a new user meets it: the settings file written by scripts/first-run.sh,
// the sample routes of the build, the full start-up, the control panel driven by objectNames.
// Sounds go through the real media interpreter and speech engine into a silent sink.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include "common/ProgramTest.h"
#include "sound/ApiLib.h"

namespace E2e {

// One row of a route's CSV source under data/routes: name, ticket number, fare columns.
struct SourceStop
{
    QString name;
    int seiriNum = 0;
    QList<int> fares; // fares[0] is column 1
};
QList<SourceStop> readRouteSource(const QString &route);

// The build's sample route folder (<build>/data/routes) and the source tree.
QString sampleRoutes();
QString sourceRoot();

// Forwards every media operation to the real interpreter and keeps what it answered.
class ListeningBackend : public ApiLib::MediaBackend
{
public:
    ListeningBackend();
    ~ListeningBackend() override;
    qint32 open(const QString &file, ApiLib::MediaType type, const QString &alias, ApiLib::Wait wait) override;
    qint32 play(const QString &alias, bool fromStart, ApiLib::Wait wait) override;
    qint32 stop(const QString &alias) override;
    qint32 close(const QString &alias) override;

    struct Sent
    {
        QString operation; // open, play, stop, close
        QString alias;
        QString file; // of an open
        qint32 result;
    };
    QList<Sent> sent;
    // Files opened on a channel, in order.
    QStringList opened(const QString &channel) const;
    // Operations that failed.
    QStringList failures() const;

private:
    qint32 keep(Sent sent);

    ApiLib::MediaBackend *m_previous = nullptr;
};

class Trip : public TestSupport::ProgramTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the program (again) with the settings file of the first run.
    void start();
    // Tears the windows down as the end of the process would.
    void stop();

    template <typename T> T *ctlChild(const QString &name) const
    {
        T *w = findUnder<T>(reinterpret_cast<QObject *>(ctl), name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    template <typename T> T *optChild(const QString &name) const
    {
        T *w = findUnder<T>(reinterpret_cast<QObject *>(opt), name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    template <typename T> static T *findUnder(QObject *root, const QString &name)
    {
        return root ? root->findChild<T *>(name) : nullptr;
    }

    // The "次は" mode chosen in the options dialog ("設定..." then OK), as the operator does.
    void choosePrefixMode(int mode);
    // The "次は" mode in force.
    int prefixMode() const;

    // Runs action; a scroll cycle it starts is ended from inside with a short name (the call
    // that showed a long name returns only then). True when one ran.
    bool endingScroll(const std::function<void()> &action);

    // Value text and shown digits of fare cell k.
    QString cell(int k) const;
    QString shown(int k) const;
    // Pixels of cell k in its lit colour.
    int litPixels(int k) const;
    QString ticketLabel(int k) const;

    // The stop-name display as it is now, and as a fresh element shows name with the prefix mode.
    QImage chimeiShown() const;
    QImage chimeiAs(const QString &name, int tsugiwaMode) const;

    // Saves a picture of a window under <build>/e2e-shots/.
    void shoot(QWidget *window, const QString &name) const;

    QTemporaryDir m_dir;
    ListeningBackend *sounds = nullptr;
};

} // namespace E2e
