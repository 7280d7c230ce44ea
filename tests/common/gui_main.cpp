// SPDX-License-Identifier: MIT
// One main for every test program: a QApplication (offscreen unless the test says otherwise),
// the face substitutions the program installs at start-up, in a test of the whole program the
// lower folders handed their hosts over the window registry as start-up does (so a test may
// wire windows by hand, common/WiredWindows.h), then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "base/AppInfo.h"
#ifdef VED4_TEST_PROGRAM
#include "app/Windows.h"
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppInfo::installFontSubstitutions();
#ifdef VED4_TEST_PROGRAM
    Windows::connectModules();
#endif
    return RUN_ALL_TESTS();
}
