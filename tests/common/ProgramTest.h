// SPDX-License-Identifier: MIT
#pragma once

// The real program started offscreen, as main() starts it: startUp() with a fresh route state, on a
// settings file and a view settings file of the test's own (none at first, in a private folder),
// route setting's hold at 0 ms and the end of the system counted instead of ending the process.
// stopProgram() deletes the three windows and clears the window registry.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

class Form1;
class frmCtl;
class frmOption;

namespace TestSupport {

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { startProgram(); }
    void TearDown() override { stopProgram(); }

    // Starts the program (again, after stopProgram) and fills form, ctl and opt.
    void startProgram();
    void stopProgram();
    // The settings file start-up reads and the confirmed close writes, from the next start on.
    void useSettingsFile(const QString &path) { m_settingsFile = path; }
    QString settingsFile() const { return m_settingsFile; }
    // The same for the view settings file (scale, background, dot face).
    void useViewFile(const QString &path) { m_viewFile = path; }
    QString viewFile() const { return m_viewFile; }

    // Clicks the control panel's button of that objectName, as the operator does.
    void click(const QString &name);
    // Route setting on the keypad: "系統" digits "区間" digits "リセット".
    void setRouteByKeypad(const QString &route, const QString &section);

    Form1 *form = nullptr;
    frmCtl *ctl = nullptr;
    frmOption *opt = nullptr;
    int endCalls = 0; // confirmed closes that reached the end of the system

private:
    QTemporaryDir m_home;
    QString m_settingsFile = m_home.filePath(QStringLiteral("ved4.in4"));
    QString m_viewFile = m_home.filePath(QStringLiteral("ved4-view.json"));
};

} // namespace TestSupport
