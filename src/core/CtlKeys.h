// SPDX-License-Identifier: MIT
#pragma once

// Keyboard driving on both windows (the unit and the control panel). Every key clicks the
// control panel's button, so it runs that button's handler with its sounds, and a disabled or
// hidden button refuses the key as it refuses the mouse. The keys show in the buttons' tooltips.
//
//   → Space  データ送り        ←  データ戻し       C  表示消去
//   0–9  keypad digits        Backspace  the last digit off the keypad's field
//   R  系統   S  区間         Enter  リセット of the entry panel in front
//   N  放送 送り   B  放送 戻し   Delete  ■ (stop speaking)
//   F11  full screen on and off   Esc  leaves full screen
//
// The keypad's keys act only while the keypad panel is in front. A scroll bar that has the focus
// keeps its arrow keys. Keys held down do not repeat.

#include <QList>
#include <QObject>
#include <QString>

class frmCtl;
class QAbstractButton;
class QKeyEvent;

class CtlKeys : public QObject
{
    Q_OBJECT

public:
    explicit CtlKeys(frmCtl *ctl);
    ~CtlKeys() override;

    // One key and the control panel's button it clicks ("Command2(1)"); "Command1" is the
    // リセット of the panel in front. The label is how the tooltips name the key.
    struct Binding
    {
        int key;
        QString button;
        QString label;
    };
    static const QList<Binding> &bindings();

    // What the key does on either window; false for a key that is not ours (it goes on as usual).
    bool press(QKeyEvent *event, QObject *receiver);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *button(const QString &name) const;
    bool keypadInFront() const;
    void keypadBackspace();
    void labelButtons();

    frmCtl *m_ctl;
};
