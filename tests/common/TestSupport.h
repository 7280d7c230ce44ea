// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include "common/FileBytes.h"
#include "supportlib/MsgBox.h"

namespace TestSupport {

// Captures every message box the program asks for while it lives, answering each with `answer`.
class MessageBoxRecorder
{
public:
    explicit MessageBoxRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    const QList<MsgBox::Request> &requests() const { return m_requests; }
    QStringList texts() const;
    void setAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }

private:
    QList<MsgBox::Request> m_requests;
    QMessageBox::StandardButton m_answer;
    MsgBox::Hook m_previous;
};

// Calls `onBox` with the next modal widget that appears (polled every 10 ms, for up to timeoutMs),
// from inside whatever event loop is running then: one other than the modal widget active when it
// is armed. Use it to answer a real modal dialog.
void whenModalAppears(std::function<void(QWidget *)> onBox, int timeoutMs = 5000);

// Path of a file in the test's own source folder (its fixtures).
#ifdef VED4_TEST_SOURCE_DIR
inline QString fixture(const QString &relative)
{
    return QStringLiteral(VED4_TEST_SOURCE_DIR "/") + relative;
}
#endif

// What one of our command-line tools did: its exit code (-1 when it crashed or did not finish in
// time) and its output.
struct ToolRun
{
    int exitCode = -1;
    QString out, err;
};
// Runs the tool of that name from the build's bin folder with args, waiting up to timeoutMs.
// asOrdinaryUser: when the test runs as root, the tool runs as the user nobody (root passes every
// permission check).
ToolRun runTool(const QString &tool, const QStringList &args, int timeoutMs = 60000, bool asOrdinaryUser = false);

} // namespace TestSupport
