// SPDX-License-Identifier: MIT
// The control panel's settings halves and the write at the confirmed close go through the link
// the wiring hands core; without one they do nothing.
#include <QApplication>

#include <gtest/gtest.h>

#include "FakeOptions.h"
#include "common/TestSupport.h"
#include "core/Form1.h"
#include "core/Windows.h"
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

// Core's two windows and the options without the dialog, wired as the start-up wires them.
class SettingsLink : public ::testing::Test
{
protected:
    SettingsLink() { Windows::wire(form, ctl, options); }
    ~SettingsLink() override { Windows::unwire(); }
    void TearDown() override { Windows::setSettingsLink(nullptr); }
    RecordingLink link;
    Form1 form;
    FakeOptions options;
    frmCtl ctl;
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
