// SPDX-License-Identifier: MIT
#include "ProgramTest.h"

#include <QAbstractButton>

#include <chrono>

#include "app/Windows.h"
#include "base/ViewSettings.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "core/startup.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"

namespace TestSupport {

// An ASSERT here leaves only this function, so a caller that goes on to use the windows checks
// HasFatalFailure() first.
void ProgramTest::startProgram()
{
    ASSERT_TRUE(m_home.isValid());
    // Both paths are set before startUp(), so that start-up works on the test's own files.
    mdlIniIoEx::setIniFilePath(m_settingsFile);
    ViewSettings::setPath(m_viewFile);

    form = startUp();
    ctl = Windows::ctl();
    opt = Windows::option();
    ASSERT_TRUE(form && ctl && opt);
    form->applyView(ViewSettings::load(m_viewFile)); // as main() does
    ctl->setResetHold(std::chrono::milliseconds(0));
    // The count is not reset here, so it adds up over restarts within one test.
    ctl->setEndSystem([this] { ++endCalls; });
}

// May run again from TearDown() after a test's own call: the pointers are null by then, and
// deleting null does nothing.
void ProgramTest::stopProgram()
{
    Windows::unwire();
    delete ctl;
    delete opt;
    delete form;
    ctl = nullptr;
    opt = nullptr;
    form = nullptr;
    mdlIniIoEx::setIniFilePath(QString());
    ViewSettings::setPath(QString());
}

void ProgramTest::click(const QString &name)
{
    auto *button = ctl ? ctl->findChild<QAbstractButton *>(name) : nullptr;
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
}

// Route "12" with an empty section presses 10, 1, 2, 11, then Command1(1). A character that is no
// digit gives -1, a button name click() has to find or fail on.
void ProgramTest::setRouteByKeypad(const QString &route, const QString &section)
{
    click(QStringLiteral("CommandButton1(10)"));
    for (QChar d : route)
        click(QStringLiteral("CommandButton1(%1)").arg(d.digitValue()));
    click(QStringLiteral("CommandButton1(11)"));
    for (QChar d : section)
        click(QStringLiteral("CommandButton1(%1)").arg(d.digitValue()));
    click(QStringLiteral("Command1(1)"));
}

} // namespace TestSupport
