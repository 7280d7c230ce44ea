// SPDX-License-Identifier: MIT
// The route editor of the unit's menu 路線データの編集…: one editor window at a time, on the fare
// folder the options name, whose "try on the unit" sets the saved route on this unit.
#include <QDir>
#include <QPointer>
#include <QTimer>

#include "EditorWindow.h"
#include "UnitSettings.h"
#include "app/Windows.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/OptionsView.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "supportlib/MsgBox.h"

namespace Windows {

namespace {

QString unitFolder()
{
    return DataIo::normaliseFolder(options()->fareDataFolder());
}

class EditorLink final : public RouteEditorLink
{
public:
    void openRouteEditor(const QString &routeText) override
    {
        // A window closed a moment ago is still there until its deletion runs.
        if (!m_window || !m_window->isVisible()) {
            UnitSettings settings = UnitSettings::read();
            settings.takeLook(*form1()->ChimeiCtl);
            m_window = new EditorWindow(settings);
            m_window->setAttribute(Qt::WA_DeleteOnClose);
            m_window->setFolder(unitFolder());
            m_window->setTryOnUnit([window = m_window.data()](const QString &folder, const QString &route) {
                if (QDir(folder) != QDir(unitFolder())) {
                    MsgBox::show(window,
                                 QStringLiteral("運賃表示器は %1 から読みます。保存したフォルダー %2 とは違います。")
                                     .arg(QDir::toNativeSeparators(unitFolder()), QDir::toNativeSeparators(folder)),
                                 QString(), QMessageBox::Warning);
                    return;
                }
                // From the event loop: route setting may go on while the first name scrolls.
                QTimer::singleShot(0, window, [route] { ctl()->setRouteByKeypad(route, QStringLiteral("1")); });
            });
            if (!routeText.isEmpty())
                m_window->openRoute(routeText);
        }
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }

private:
    QPointer<EditorWindow> m_window;
};

} // namespace

RouteEditorLink &routeEditor()
{
    static EditorLink link;
    return link;
}

} // namespace Windows
