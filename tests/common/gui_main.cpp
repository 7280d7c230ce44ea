// SPDX-License-Identifier: MIT
// One main for every test program: a QApplication (offscreen unless the test says otherwise),
// the face substitutions the program installs at start-up, the lower folders handed their hosts
// over the window registry as start-up does (so a test may register windows by hand), then
// GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "app/Windows.h"
#include "base/AppInfo.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppInfo::installFontSubstitutions();
    Windows::connectModules();
    return RUN_ALL_TESTS();
}
