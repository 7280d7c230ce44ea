// SPDX-License-Identifier: MIT
// The main of a test of a library on Qt Core only: a QCoreApplication, no platform, no widgets.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
