// SPDX-License-Identifier: MIT
#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::fprintf(stderr, "ved4: the simulator's windows are not built yet.\n");
    return 1;
}
