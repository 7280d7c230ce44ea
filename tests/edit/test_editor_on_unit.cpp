// SPDX-License-Identifier: MIT
// The route editor from the unit: its menu item opens the editor on the route that is set, and
// "try on the unit" sets the saved route on the running unit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "EditorWindow.h"
#include "common/ProgramTest.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/V_Edavo.h"
#include "edit/EditorFixture.h"
#include "settings/frmOption.h"

namespace {

class EditorOnUnit : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(EditorFixture::copyRoute21(m_data.path()));
        startProgram();
        opt->Text2(0)->setText(m_data.path());
        opt->Text2(1)->setText(m_data.path());
    }

    QAction *fileAction(EditorWindow *e, const QString &text) const
    {
        for (QAction *a : e->findChildren<QAction *>())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    QTemporaryDir m_data;
};

} // namespace

TEST_F(EditorOnUnit, MenuOpensTheRouteSetAndTryingSetsTheSavedRoute)
{
    setRouteByKeypad(QStringLiteral("21"), QStringLiteral("1"));
    ASSERT_EQ(ctl->route().StopCount, 46);
    QAction *item = form->findChild<QAction *>(QStringLiteral("MnuRouteEdit"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("路線データの編集…"));
    item->trigger();
    EditorWindow *e = EditorFixture::shownEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->routeText(), QStringLiteral("21"));
    EXPECT_EQ(e->document().route().stops.size(), 46);
    // Triggered again, the same window comes forward.
    item->trigger();
    EXPECT_EQ(EditorFixture::shownEditor(), e);

    e->document().setStopField(0, EditDocument::Name, QStringLiteral("新川駅前"));
    e->document().setFare(1, 1, 220);
    QAction *tryIt = fileAction(e, QStringLiteral("運賃表示器で試す(&T)"));
    ASSERT_NE(tryIt, nullptr);
    tryIt->trigger();
    EXPECT_FALSE(e->isWindowModified()) << "saved first";
    QTRY_COMPARE(ctl->route().FareTable(1).Chimei, QStringLiteral("新川駅前"));
    EXPECT_EQ(ctl->route().FareTable(2).Fare[1], 220);
    EXPECT_EQ(ctl->route().RouteNo, QStringLiteral("21"));
    // The unit shows the saved route: a step on shows the changed fare in cell 1.
    click(QStringLiteral("Command2(1)"));
    QTRY_COMPARE(form->Degit(1)->Value().toInt(), 220);
    e->close();
}

TEST_F(EditorOnUnit, WithoutARouteTheEditorStartsANewOne)
{
    form->findChild<QAction *>(QStringLiteral("MnuRouteEdit"))->trigger();
    EditorWindow *e = EditorFixture::shownEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->routeText().isEmpty());
    EXPECT_TRUE(e->document().route().stops.isEmpty());
    EXPECT_TRUE(e->windowTitle().startsWith(QStringLiteral("新しい系統")));
    e->close();
}
