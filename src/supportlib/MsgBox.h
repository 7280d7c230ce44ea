// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The one place the program shows a message box. Normally an ordinary modal QMessageBox; a tool
// or a test may install a hook that receives the request instead (and answers it).
namespace MsgBox {

struct Request
{
    QString text;
    QString title; // already resolved: the application title when the caller gave none
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

using Hook = std::function<QMessageBox::StandardButton(const Request &)>;

// Shows the box and returns the button pressed. An empty title means the application title.
QMessageBox::StandardButton show(QWidget *parent, const QString &text, const QString &title = QString(),
                                 QMessageBox::Icon icon = QMessageBox::NoIcon,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Installs a hook (an empty hook restores the real boxes). Returns the previous one.
Hook setHook(Hook hook);

} // namespace MsgBox
