// SPDX-License-Identifier: MIT
// A fixture for the link check: core calling a function that only settings defines, through a
// bare declaration the include check cannot see, must be refused.
int settingsOnlyCount(); // tests/house/bad-links/settings/Above.cpp

int coreCount()
{
    return settingsOnlyCount() + 1;
}
