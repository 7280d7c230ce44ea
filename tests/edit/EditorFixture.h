// SPDX-License-Identifier: MIT
#pragma once

// What the tests of the route editor share: the sample routes the build makes, route 00021's files
// copied into a folder of the test's own, and the editor window that is shown.

#include <QApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include "EditorWindow.h"

namespace EditorFixture {

inline const QString kSamples = QStringLiteral(VED4_BIN_DIR "/../data/routes");
inline const QStringList kRoute21 = {QStringLiteral("21.hy3"), QStringLiteral("21tp.csv"),
                                     QStringLiteral("21names.json")};

inline bool copyRoute21(const QString &folder)
{
    for (const QString &f : kRoute21)
        if (!QFile::copy(kSamples + QLatin1Char('/') + f, folder + QLatin1Char('/') + f))
            return false;
    return true;
}

// The editor window on the screen, or nullptr.
inline EditorWindow *shownEditor()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *e = qobject_cast<EditorWindow *>(w); e && e->isVisible())
            return e;
    return nullptr;
}

} // namespace EditorFixture
