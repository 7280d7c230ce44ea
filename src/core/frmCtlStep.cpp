// SPDX-License-Identifier: MIT
// frmCtl: stepping, the display update DispData and the clear display.
#include "frmCtl.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>

#include "base/Sjis.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/OptionsView.h"
#include "core/RouteRules.h"
#include "core/Windows.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "supportlib/QVP4Res.h"

void frmCtl::DispData(qint16 row)
{
    Form1 *form = Windows::form1();
    const OptionsView *opt = Windows::options();
    const StopRecord &stop = m_route.FareTable(row);
    const quint64 generation = ++m_dispGeneration;

    // 1. Fares from the section on; cells below it keep what route setting wrote.
    const bool lateNight = Check2->isChecked();
    for (int i = qMax<int>(m_route.StartSection, 1); i <= kCellCount; ++i)
        form->Degit(i)->setValue(QVariant::fromValue(RouteRules::lateNightFare(stop.Fare[i], lateNight)));

    // 2. Information cells, each overwriting what is there. A list with nothing selected gives
    //    cell 0, the hidden Degit(0).
    auto cell = [&](int info) { return form->Degit(qBound(0, opt->infoCell(info) + 1, kCellCount)); };
    if (opt->infoShown(0))
        cell(0)->setValue(QVariant::fromValue(qint16(opt->infoFromZero() ? row - 1 : row)));
    if (opt->infoShown(1))
        cell(1)->setValue(QVariant::fromValue(stop.SeiriNum));
    if (opt->infoShown(2))
        cell(2)->setValue(QVariant(m_route.RouteNo));
    if (opt->infoShown(3))
        cell(3)->setValue(QVariant::fromValue(RouteRules::fareColumn(stop, opt->infoColumn() + 1)));

    // 3. Ticket date.
    QString date;
    if (opt->ticketDate() == OptionsView::TicketDate::EachDrawing)
        date = RouteRules::dateText(QDate::currentDate());
    else if (opt->ticketDate() == OptionsView::TicketDate::FromRouteSetting)
        date = SeiriDate;
    else
        date = opt->fixedTicketDate();

    // 4, 5. Ticket preview.
    picSeirikenPrev->Cls();
    if (opt->previewInUse()) {
        const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
        const qint32 routeNo = qint32(m_route.RouteNo.toLongLong());
        QV4_DrawSeiriken(Sjis::encode(opt->pluginPath()).bytes, &picSeirikenPrev->image(),
                         Sjis::encode(stop.Chimei).bytes, Sjis::encode(date).bytes, Sjis::encode(time).bytes, routeNo,
                         stop.SeiriNum, row, qint16(Combo1->currentIndex()));
        picSeirikenPrev->Refresh();
    }

    // 6. A step clicked meanwhile runs here, and shows its own row in full.
    QCoreApplication::processEvents();
    if (generation != m_dispGeneration || Check1->isChecked())
        return;

    // 7. Stop name. A step handled inside SetChimei's own yields shows its name there, and
    //    SetChimei then leaves ours undrawn.
    showChimeiForRow(row);
}

void frmCtl::showChimeiForRow(qint16 row)
{
    ChimeiCtl_C2 *chimei = Windows::form1()->ChimeiCtl;
    const int tsugiwa = Windows::options()->tsugiwaMode();
    const QString name = m_route.FareTable(row).Chimei;
    // The display alternates it with the English name where the view asks for that.
    const QString english = m_tape.EnglishName(row);
    if (row < 2) {
        // The first stop is never announced as "next".
        SavedTsugiwaMode = qint16(tsugiwa);
        chimei->setTsugiwaMode(0);
        chimei->SetChimei(name, english);
        chimei->setTsugiwaMode(tsugiwa);
    } else {
        chimei->setTsugiwaMode(tsugiwa);
        chimei->SetChimei(name, english);
    }
}

void frmCtl::showCurrentStopName()
{
    // The clear display keeps the unit blank; its release shows the name again.
    if (Check1->isChecked())
        return;
    Windows::form1()->ChimeiCtl->SetChimei(QString());
    showChimeiForRow(qint16(m_route.CurStop + 1));
}

void frmCtl::Command2_Click(int index)
{
    // No route yet: nothing to step through.
    if (m_route.StopCount <= 0)
        return;
    if (index == 0) {
        if (m_route.CurStop == 0)
            return;
        --m_route.CurStop;
    } else if (index == 1) {
        if (m_route.CurStop >= m_route.StopCount - 1)
            return;
        ++m_route.CurStop;
    } else {
        return;
    }

    const OptionsView *opt = Windows::options();
    const qint16 row = qint16(m_route.CurStop + 1);
    int sound = 7;
    if (!opt->stepSoundAlways()) {
        const qint16 v = RouteRules::fareColumn(m_route.FareTable(row), opt->stepSoundColumn() + 1);
        sound = RouteRules::stepSoundIndex(v);
    }
    if (sound >= 0)
        mdlSndAPI::PlaySnd(opt->soundFile(sound), QStringLiteral("S2"), opt->stepSoundSynchronous() ? -1 : 0, 0);
    DispData(row);
}

void frmCtl::Check1_Click()
{
    // Inside route setting the click waits for the route to be shown (Command1_Click applies it).
    if (m_routeSettingDepth > 0)
        return;
    Form1 *form = Windows::form1();
    if (Check1->isChecked()) {
        form->ChimeiCtl->SetChimei(QString());
        for (int i = 1; i <= kCellCount; ++i)
            form->Degit(i)->ResetDegit(false);
        form->Timer1->stop();
        form->TimeDegit(0)->setValue(QVariant(QString()));
        form->TimeDegit(1)->setValue(QVariant(QString()));
        m_Frame1[0]->setEnabled(false);
        m_Frame1[1]->setEnabled(false);
        m_Command2[0]->setEnabled(false);
        m_Command2[1]->setEnabled(false);
        grpM_Tape->setEnabled(false);
        Frame6->setEnabled(false);
    } else {
        m_Frame1[0]->setEnabled(true);
        m_Frame1[1]->setEnabled(true);
        m_Command2[0]->setEnabled(true);
        m_Command2[1]->setEnabled(true);
        Frame6->setEnabled(true);
        // The clock comes back only when it is switched on (its cell shown).
        if (!form->TimeDegit(0)->isHidden())
            form->Timer1->start();
        if (m_tape.SpeechUsable())
            grpM_Tape->setEnabled(true);
        DispData(qint16(m_route.CurStop + 1));
    }
}
