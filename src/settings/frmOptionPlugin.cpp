// SPDX-License-Identifier: MIT
// Ticket plug-in selection on the ticket-preview page: the chooser, the listing and the clear.
#include "settings/frmOption.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

int frmOption::SetPlgin(const QString &path)
{
    if (path.isEmpty())
        return 0;
    // The listing goes through the support library's plug-in operations (not linked yet).
    return 0;
}

void frmOption::Command11_Click()
{
    // The company list and the preview size stay as they are.
    txtSeiriPlgDir->clear();
    txtPlginComment->clear();
    List1->clear();
}
