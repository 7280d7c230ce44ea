// SPDX-License-Identifier: MIT
// The announcement tape's view of the real windows, reached by their names as the rest of the
// program's contract does: options read from frmOption's controls at the moment they are needed,
// the group grpM_Tape and the step handler Command2_Click on frmCtl, the stop count of the route.
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/DataIo.h"
#include "sound/mdlM_Tape.h"

namespace mdlM_Tape {
namespace {

QWidget *window(QStringView name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

template<typename T>
T *control(QStringView windowName, const QString &name)
{
    QWidget *w = window(windowName);
    return w ? w->findChild<T *>(name) : nullptr;
}

bool optionSelected(const char *name)
{
    const QRadioButton *b = control<QRadioButton>(u"frmOption", QLatin1String(name));
    return b && b->isChecked();
}

class WindowsTapeHost final : public TapeHost
{
public:
    bool isVista() override { return false; }
    QString soundFile(int index) override
    {
        const QLineEdit *e = control<QLineEdit>(u"frmOption", QStringLiteral("txtSelectSound(%1)").arg(index));
        return e ? e->text() : QString();
    }
    bool alwaysSound() override { return optionSelected("Option2(2)"); }
    bool soundSynchronous() override { return optionSelected("Option7(0)"); }
    bool routeLoaded() override { return DataIo::StopCount > 0; }
    void stepDisplay(int index) override
    {
        if (QWidget *ctl = window(u"frmCtl"))
            QMetaObject::invokeMethod(ctl, "Command2_Click", Qt::DirectConnection, Q_ARG(int, index));
    }
    void setGroupEnabled(bool enabled) override
    {
        if (auto *group = control<QGroupBox>(u"frmCtl", QStringLiteral("grpM_Tape")))
            group->setEnabled(enabled);
    }
    void setGroupCaption(const QString &caption) override
    {
        if (auto *group = control<QGroupBox>(u"frmCtl", QStringLiteral("grpM_Tape")))
            group->setTitle(caption);
    }
    void setButtonsEnabled(bool enabled) override
    {
        for (const char *name : {"cmdTapeNext", "cmdTapeBack", "cmdTapeStop", "cmdTapeSet"}) {
            if (auto *b = control<QPushButton>(u"frmCtl", QLatin1String(name)))
                b->setEnabled(enabled);
        }
    }
    QWidget *owner() override { return window(u"frmCtl"); }
};

} // namespace

TapeHost &windowsHost()
{
    static WindowsTapeHost host;
    return host;
}

} // namespace mdlM_Tape
