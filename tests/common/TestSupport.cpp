// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <unistd.h>

namespace TestSupport {

MessageBoxRecorder::MessageBoxRecorder(QMessageBox::StandardButton answer) : m_answer(answer)
{
    // The hook holds this object's address, hence no copying. Nested recorders must go in reverse
    // order of their making, since each puts back the hook it found.
    m_previous = MsgBox::setHook([this](const MsgBox::Request &r) {
        m_requests.append(r);
        return m_answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    MsgBox::setHook(std::move(m_previous));
}

QStringList MessageBoxRecorder::texts() const
{
    QStringList out;
    for (const auto &r : m_requests)
        out << r.text;
    return out;
}

// Returns at once; the timer, owned by qApp, does the waiting and needs a running event loop to
// tick.
void whenModalAppears(std::function<void(QWidget *)> onBox, int timeoutMs)
{
    auto timer = new QTimer(qApp);
    // Armed inside one dialog for the next: that dialog is still the active modal widget until
    // the next one is shown, and on a loaded machine the poll can come first.
    QPointer<QWidget> armedOn = QApplication::activeModalWidget();
    // Shared with the lambda, which outlives this call.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, armedOn, elapsed, timeoutMs, onBox = std::move(onBox)]() {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w != armedOn) {
            // Stopped before onBox, which may run an event loop of its own where another tick
            // would call it twice. deleteLater, because the timer is still emitting.
            timer->stop();
            timer->deleteLater();
            onBox(w);
        } else if (elapsed->elapsed() > timeoutMs) {
            // Time is up: onBox is not called and nothing is reported, so the test has to notice
            // that itself.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

ToolRun runTool(const QString &tool, const QStringList &args, int timeoutMs, bool asOrdinaryUser)
{
    QProcess p;
    const QString program = QStringLiteral(VED4_BIN_DIR "/") + tool;
    if (asOrdinaryUser && ::geteuid() == 0)
        p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                       QStringLiteral("--clear-groups"), program} +
                                               args);
    else
        p.start(program, args);
    ToolRun r;
    // Also false when the tool could not be started. Either way the result keeps exit code -1 and
    // empty output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash leaves -1, but what the tool had printed is still collected below.
    if (p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace TestSupport
