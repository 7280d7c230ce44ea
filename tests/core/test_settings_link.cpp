// SPDX-License-Identifier: MIT
// The control panel's settings halves and the write at the confirmed close go through the link
// the wiring hands core; without one they do nothing.
#include <QApplication>

#include <gtest/gtest.h>

#include "app/Windows.h"
#include "common/TestSupport.h"
#include "common/WiredWindows.h"
#include "core/frmCtl.h"

namespace {

class RecordingLink final : public Windows::SettingsLink
{
public:
    void GetCtrlDataInfo(frmCtl &ctl) override { calls << QStringLiteral("get"), panels << &ctl; }
    void SetCtrlDataInfo(frmCtl &ctl) override { calls << QStringLiteral("set"), panels << &ctl; }
    void writeSettingsFile() override { calls << QStringLiteral("write"); }
    QStringList calls;
    QList<frmCtl *> panels;
};

class SettingsLink : public ::testing::Test
{
protected:
    void TearDown() override { Windows::connectModules(); }
    RecordingLink link;
    TestSupport::WiredWindows windows;
    frmCtl &ctl = windows.ctl;
};

TEST_F(SettingsLink, ThePanelsHalvesAndTheWriteReachTheLink)
{
    Windows::setSettingsLink(&link);
    ctl.GetCtrlDataInfo();
    ctl.SetCtrlDataInfo();
    ASSERT_EQ(link.calls, QStringList({"get", "set"}));
    EXPECT_EQ(link.panels, QList<frmCtl *>({&ctl, &ctl}));

    bool ended = false;
    ctl.setEndSystem([&] { ended = true; });
    TestSupport::MessageBoxRecorder boxes(QMessageBox::Yes);
    EXPECT_TRUE(ctl.queryUnload());
    EXPECT_EQ(link.calls.value(2), QStringLiteral("write")) << "the confirmed close writes the settings";
    EXPECT_TRUE(ended);
}

TEST_F(SettingsLink, ALinkTakenAwayIsCalledNoMore)
{
    Windows::setSettingsLink(&link);
    Windows::setSettingsLink(nullptr);
    ctl.SetCtrlDataInfo();
    ctl.GetCtrlDataInfo();
    Windows::writeSettingsFile();
    EXPECT_TRUE(link.calls.isEmpty()) << link.calls.join(u' ').toStdString();
}

} // namespace
