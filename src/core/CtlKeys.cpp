// SPDX-License-Identifier: MIT
#include "core/CtlKeys.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>

#include "core/Form1.h"
#include "core/OptionsView.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "sound/mdlSndAPI.h"

namespace {

const QString kReset = QStringLiteral("Command1"); // the リセット of the panel in front

bool isKeypadKey(const QString &button)
{
    // The opening bracket is part of the match, so CommandButton1(0) to CommandButton1(11) all
    // count: R and S obey the keypad's rule just as the digits do.
    return button.startsWith(QLatin1String("CommandButton1("));
}

} // namespace

CtlKeys::CtlKeys(frmCtl *ctl) : QObject(ctl), m_ctl(ctl)
{
    // Installed on the application, not on a window, so the filter sees a press before whichever
    // child widget has the focus; eventFilter then narrows it to the two windows.
    qApp->installEventFilter(this);
    labelButtons();
}

CtlKeys::~CtlKeys()
{
    qApp->removeEventFilter(this);
}

const QList<CtlKeys::Binding> &CtlKeys::bindings()
{
    static const QList<Binding> table = [] {
        QList<Binding> t = {
            {Qt::Key_Right, QStringLiteral("Command2(1)"), QStringLiteral("→")},
            {Qt::Key_Space, QStringLiteral("Command2(1)"), QStringLiteral("Space")},
            {Qt::Key_Left, QStringLiteral("Command2(0)"), QStringLiteral("←")},
            {Qt::Key_R, QStringLiteral("CommandButton1(10)"), QStringLiteral("R")},
            {Qt::Key_S, QStringLiteral("CommandButton1(11)"), QStringLiteral("S")},
            {Qt::Key_Return, kReset, QStringLiteral("Enter")},
            {Qt::Key_Enter, kReset, QStringLiteral("Enter")},
            {Qt::Key_C, QStringLiteral("Check1"), QStringLiteral("C")},
            {Qt::Key_N, QStringLiteral("cmdTapeNext"), QStringLiteral("N")},
            {Qt::Key_B, QStringLiteral("cmdTapeBack"), QStringLiteral("B")},
            {Qt::Key_Delete, QStringLiteral("cmdTapeStop"), QStringLiteral("Delete")},
        };
        // Qt's digit key codes are consecutive: Qt::Key_0 + 7 is Qt::Key_7, which clicks
        // CommandButton1(7).
        for (int d = 0; d <= 9; ++d)
            t.append({Qt::Key_0 + d, QStringLiteral("CommandButton1(%1)").arg(d), QString::number(d)});
        return t;
    }();
    return table;
}

QAbstractButton *CtlKeys::button(const QString &name) const
{
    // Resolved at each press, since the panel in front can change between two presses; kReset
    // stands for either of two buttons.
    if (name == kReset)
        return m_ctl->Command1(keypadInFront() ? 1 : 0);
    return m_ctl->findChild<QAbstractButton *>(name);
}

bool CtlKeys::keypadInFront() const
{
    // Of two siblings the later child lies in front.
    const QObjectList &children = m_ctl->children();
    // The order is read from the child list itself, so it follows raise() and lower() with no
    // state to keep in step.
    return children.indexOf(m_ctl->Frame1(1)) > children.indexOf(m_ctl->Frame1(0));
}

void CtlKeys::labelButtons()
{
    // Grouped by button first, because a second setToolTip would replace the first: Command2(1)
    // gets "→ / Space". Return and Enter share one label, which the contains check lists once.
    QMap<QString, QStringList> keys;
    for (const Binding &b : bindings())
        if (!keys[b.button].contains(b.label))
            keys[b.button].append(b.label);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const QString tip = tr("キー: %1").arg(it.value().join(QStringLiteral(" / ")));
        if (it.key() == kReset) {
            m_ctl->Command1(0)->setToolTip(tip);
            m_ctl->Command1(1)->setToolTip(tip);
        } else if (QAbstractButton *b = m_ctl->findChild<QAbstractButton *>(it.key())) {
            b->setToolTip(tip);
        }
    }
}

// The keypad has no key of its own for it: it takes one digit off the field the keys type into,
// and sounds as the keys do.
void CtlKeys::keypadBackspace()
{
    // No button is clicked here that could refuse the key, so the panel's enabled state is checked
    // by hand.
    if (!m_ctl->Frame1(1)->isEnabled())
        return;
    mdlSndAPI::PlaySnd(Windows::options()->soundFile(1), QStringLiteral("S1"), 0, 0);
    QLabel *field = m_ctl->Label2(m_ctl->KeyInMode == -1 ? 0 : 2);
    // chopped() must not be asked for more characters than there are; on an empty field qMin gives
    // 0 and the text stays empty.
    field->setText(field->text().chopped(qMin<qsizetype>(1, field->text().size())));
}

bool CtlKeys::press(QKeyEvent *event, QObject *receiver)
{
    // Shift and the numeric pad's modifier are not in the mask, so Shift+N acts as N and the pad's
    // digits work.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = event->key();
    const bool repeat = event->isAutoRepeat();
    Form1 *form = Windows::form1();

    if (key == Qt::Key_F11) {
        // A held F11 is still consumed but toggles once; otherwise the window would flip with each
        // repeat.
        if (!repeat)
            form->setUnitFullScreen(!form->unitFullScreen());
        return true;
    }
    if (key == Qt::Key_Escape) {
        // Outside full screen Esc is passed on, so it keeps its usual meaning there.
        if (!form->unitFullScreen())
            return false;
        form->setUnitFullScreen(false);
        return true;
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && qobject_cast<QAbstractSlider *>(receiver))
        return false;
    if (key == Qt::Key_Backspace) {
        if (!repeat && keypadInFront())
            keypadBackspace();
        return true;
    }
    for (const Binding &b : bindings()) {
        if (b.key != key)
            continue;
        // Returning true swallows the press without a click, so a held Space or a digit typed
        // behind the other panel does not reach the focused widget instead.
        if (repeat || (isKeypadKey(b.button) && !keypadInFront()))
            return true;
        // click() refuses a disabled button, as the mouse does.
        if (QAbstractButton *target = button(b.button))
            target->click();
        return true;
    }
    return false;
}

bool CtlKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // Qt also delivers a key to the window object, which is not a QWidget, before the widget;
    // passing that one on keeps a single press from acting twice.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    QWidget *window = widget->window();
    // Dialogs are windows of their own, so typing in them is left alone.
    if (window != m_ctl && window != Windows::form1())
        return false;
    return press(static_cast<QKeyEvent *>(event), watched);
}
