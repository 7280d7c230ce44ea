// SPDX-License-Identifier: MIT
// The route editor on a real desktop: opened from the unit's right-click menu on a sample route, a
// stop name and a fare changed with the keyboard, saved with Ctrl+S, and tried on the unit with F5,
// which then shows both.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QTableView>
#include <QTemporaryDir>

#include "Desktop.h"
#include "EditorWindow.h"
#include "common/ProgramTest.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"
#include "edit/EditorFixture.h"
#include "settings/frmOption.h"

using Desktop::waitUntil;
using Desktop::x11;

namespace {

class DesktopEdit : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(EditorFixture::copyRoute21(m_data.path()));
        startProgram();
        ASSERT_FALSE(HasFatalFailure());
        opt->Text2(0)->setText(m_data.path());
        opt->Text2(1)->setText(m_data.path());
        form->show();
        ASSERT_TRUE(waitUntil([this] { return x11().viewable(xcb_window_t(form->winId())); })) << "the unit mapped";
    }

    // A real click on a cell of a table, then keys typed into it and Return.
    static bool typeInto(QTableView *view, int row, int column, const QString &text)
    {
        const QModelIndex at = view->model()->index(row, column);
        view->scrollTo(at);
        return Desktop::clickAt(view->viewport(), view->visualRect(at).center()) &&
               waitUntil([&] { return view->currentIndex() == at; }) &&
               Desktop::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}) &&
               Desktop::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }

    QTemporaryDir m_data;
};

} // namespace

TEST_F(DesktopEdit, NameAndFareChangedWithTheKeyboardShowOnTheUnit)
{
    // The unit set on route 21 first: the menu opens the editor on it.
    ctl->setRouteByKeypad(QStringLiteral("21"), QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([this] { return ctl->route().StopCount == 46; }));
    ASSERT_TRUE(Desktop::clickAt(form, form->rect().center(), 3)) << "right click on the unit";
    ASSERT_TRUE(waitUntil([this] { return form->MnuForm->isVisible(); })) << "its menu";
    QAction *item = form->findChild<QAction *>(QStringLiteral("MnuRouteEdit"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(Desktop::clickAt(form->MnuForm, form->MnuForm->actionGeometry(item).center()));
    ASSERT_TRUE(waitUntil([] {
        return EditorFixture::shownEditor() && x11().viewable(xcb_window_t(EditorFixture::shownEditor()->winId()));
    })) << "路線データの編集… opened the editor";
    EditorWindow *e = EditorFixture::shownEditor();
    EXPECT_EQ(e->routeText(), QStringLiteral("21"));
    e->raise();
    e->activateWindow();
    ASSERT_TRUE(waitUntil([e] { return e->isActiveWindow(); }));

    ASSERT_TRUE(typeInto(e->stopsView(), 0, 0, QStringLiteral("Shinkawa")));
    ASSERT_TRUE(waitUntil([e] { return e->document().route().stops[0].name == QStringLiteral("Shinkawa"); }))
        << "the name typed";
    EXPECT_TRUE(e->isWindowModified());
    ASSERT_TRUE(Desktop::xdotool({QStringLiteral("key"), QStringLiteral("alt+2")})) << "the fares page";
    ASSERT_TRUE(waitUntil([e] { return e->faresView()->isVisible(); }));
    ASSERT_TRUE(typeInto(e->faresView(), 1, 0, QStringLiteral("230")));
    ASSERT_TRUE(waitUntil([e] { return e->document().route().stops[1].fare[1] == 230; })) << "the fare typed";

    ASSERT_TRUE(Desktop::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    ASSERT_TRUE(waitUntil([e] { return !e->isWindowModified(); })) << "saved";
    ASSERT_TRUE(Desktop::xdotool({QStringLiteral("key"), QStringLiteral("F5")})) << "運賃表示器で試す";
    ASSERT_TRUE(waitUntil([this] { return ctl->route().FareTable(1).Chimei == QStringLiteral("Shinkawa"); }))
        << "the unit set the saved route";

    // The unit shows the new name as a twin of its display element shows it.
    ChimeiCtl_C2 twin;
    const QMetaObject *meta = twin.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        if (meta->property(i).isWritable())
            meta->property(i).write(&twin, meta->property(i).read(form->ChimeiCtl));
    twin.setDotFont(form->ChimeiCtl->dotFont());
    twin.resize(form->ChimeiCtl->size());
    twin.SetChimei(QStringLiteral("Shinkawa"));
    auto shown = [](QWidget *w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const bool same = waitUntil([&] { return shown(form->ChimeiCtl) == shown(&twin); });
    if (!same) {
        form->ChimeiCtl->grab().save(QStringLiteral("/tmp/desktop-edit-unit.png"));
        twin.grab().save(QStringLiteral("/tmp/desktop-edit-twin.png"));
    }
    ASSERT_TRUE(same) << "the name on the unit";
    // A step on: the changed fare in the first cell.
    ctl->Command2_Click(1);
    EXPECT_TRUE(waitUntil([this] { return form->Degit(1)->Value().toInt() == 230; })) << "the fare on the unit";
    e->close();
}
