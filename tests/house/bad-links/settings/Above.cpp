// SPDX-License-Identifier: MIT
// A fixture for the link check: settings calling down into core is the arrows' way.
int coreCount(); // tests/house/bad-links/core/Upward.cpp

int settingsOnlyCount()
{
    return 41;
}

int settingsTotal()
{
    return coreCount() + settingsOnlyCount();
}
