// SPDX-License-Identifier: MIT
// frmCtl: route setting from the two entry panels, the keypad, the digit lists, panel switching.
#include "frmCtl.h"

#include <QCoreApplication>
#include <QDate>
#include <QMouseEvent>
#include <QScopeGuard>

#include <utility>

#include "base/Clock.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/OptionsView.h"
#include "core/RouteRules.h"
#include "core/Windows.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"

namespace {

QString soundFile(int index)
{
    return Windows::options()->soundFile(index);
}

// The selected item's text, nothing when no item is selected.
QString selectedDigit(const QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// A press on the digit already selected changes no selection, yet it is a click like any other.
class SelectedItemPress : public QObject
{
public:
    SelectedItemPress(QListWidget *list, std::function<void()> click)
        : QObject(list), m_list(list), m_click(std::move(click))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const auto *press = static_cast<QMouseEvent *>(event);
        // Ctrl deselects, and the selection change sounds then.
        if (press->button() != Qt::LeftButton || (press->modifiers() & Qt::ControlModifier))
            return false;
        const QListWidgetItem *item = m_list->itemAt(press->position().toPoint());
        if (item && item->isSelected())
            m_click();
        return false;
    }

private:
    QListWidget *m_list;
    std::function<void()> m_click;
};

} // namespace

void frmCtl::connectDigitList(QListWidget *list, std::function<void()> click)
{
    connect(list, &QListWidget::itemSelectionChanged, this, click);
    list->viewport()->installEventFilter(new SelectedItemPress(list, std::move(click)));
}

void frmCtl::Command1_Click(int index)
{
    // A 表示消去 click handled inside this route setting's yields (before and after its hold)
    // would blank a display that is then drawn over with stepping enabled: it waits, and takes
    // effect once the route is set, before its stop is shown. Not later: a first name that scrolls
    // keeps this call running until another name stops it.
    ++m_routeSettingDepth;
    const bool clearedAtStart = Check1->isChecked();
    bool released = false;
    const auto release = [this, clearedAtStart, &released] {
        if (std::exchange(released, true))
            return false;
        return --m_routeSettingDepth == 0 && Check1->isChecked() != clearedAtStart;
    };
    auto onRefusal = qScopeGuard([this, &release] {
        if (release())
            Check1_Click();
    });

    const OptionsView *opt = Windows::options();
    Form1 *form = Windows::form1();
    const QString fareFolder = DataIo::normaliseFolder(opt->fareDataFolder());
    const QString announceFolder = DataIo::normaliseFolder(opt->announceDataFolder());

    // The route-setting sound plays even when the route is refused.
    mdlSndAPI::PlaySnd(soundFile(0), QStringLiteral("S1"), 0, 0);

    QString routeText, sectionText;
    if (index == 0) {
        for (QListWidget *list : m_List2)
            routeText += selectedDigit(list);
        for (QListWidget *list : m_List3)
            sectionText += selectedDigit(list);
    } else {
        routeText = m_Label2[0]->text();
        sectionText = m_Label2[2]->text();
    }
    const qint16 startSection = DataIo::startSectionFromText(sectionText);
    const QString fareFileName = DataIo::fareFileName(routeText);

    // A refused entry leaves the running route whole: its number, its section (the first fare
    // cell stepping writes) and its tape with the readings stay in force until a load succeeds.
    if (!m_route.LoadFareData(fareFolder, fareFileName, startSection, this))
        return;
    m_route.RouteNo = routeText;
    m_route.StartSection = startSection;
    m_tape.LoadAnnounce(announceFolder, fareFileName);

    ChimeiCtl_C2 *chimei = form->ChimeiCtl;
    SavedTsugiwaMode = qint16(chimei->TsugiwaMode());
    chimei->setTsugiwaMode(0);
    chimei->SetChimei(QStringLiteral("系統設定"));
    chimei->setTsugiwaMode(SavedTsugiwaMode);

    for (int i = 1; i <= kCellCount; ++i)
        form->Degit(i)->ResetDegit(true);

    // Paint the lit cells and the text, then hold the interface as the real unit does.
    QCoreApplication::processEvents();
    Clock::current().sleep(m_resetHold);

    for (int i = 1; i <= kCellCount; ++i)
        form->Degit(i)->setValue(QVariant::fromValue(qint16(0)));

    m_Command2[0]->setEnabled(true);
    m_Command2[1]->setEnabled(true);
    Check1->setEnabled(true);

    if (opt->ticketDate() != OptionsView::TicketDate::Fixed)
        SeiriDate = RouteRules::dateText(QDate::currentDate());
    else
        SeiriDate = opt->fixedTicketDate();

    chimei->setTsugiwaMode(SavedTsugiwaMode);
    onRefusal.dismiss();
    const bool clearClicked = release();
    Q_EMIT routeSet();
    // The clear display clicked meanwhile has the last word: its release shows the stop.
    if (clearClicked)
        Check1_Click();
    else
        DispData(qint16(m_route.CurStop + 1));
}

void frmCtl::CommandButton1_Click(int index)
{
    // Every key sounds, also one that is ignored.
    mdlSndAPI::PlaySnd(soundFile(1), QStringLiteral("S1"), 0, 0);
    if (index >= 0 && index <= 9) {
        const bool routeField = KeyInMode == -1;
        QLabel *field = routeField ? m_Label2[0] : m_Label2[2];
        if (RouteRules::keypadAccepts(field->text(), routeField))
            field->setText(field->text() + QString::number(index));
    } else if (index == 10) {
        KeyInMode = -1;
        m_Label2[0]->clear();
    } else if (index == 11) {
        KeyInMode = 0;
        m_Label2[2]->clear();
    }
}

void frmCtl::setRouteByKeypad(const QString &routeText, const QString &sectionText)
{
    auto keys = [this](int mode, const QString &digits) {
        CommandButton1_Click(mode);
        for (const QChar d : digits)
            if (d.isDigit())
                CommandButton1_Click(d.digitValue());
    };
    keys(10, routeText);
    keys(11, sectionText);
    Command1_Click(1);
}

// The two kinds of list sound different on purpose.
void frmCtl::List2_Click(int)
{
    mdlSndAPI::PlaySnd(soundFile(1), QStringLiteral("S1"), 0, 0);
}

void frmCtl::List3_Click(int)
{
    mdlSndAPI::PlaySnd(soundFile(0), QStringLiteral("S1"), 0, 0);
}

void frmCtl::Frame1_DblClick(int index)
{
    if (index != 0 && index != 1)
        return;
    InputPanel = qint16(index);
    m_Frame1[index]->lower();
}
