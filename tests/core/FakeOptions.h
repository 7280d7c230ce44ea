// SPDX-License-Identifier: MIT
#pragma once

// The options as core reads them, for a test of core without the options dialog (which sits above
// core): fixed answers, the folders, sounds and fixed date as fields a test may set; showModal
// only counts.

#include <QStringList>

#include "core/OptionsView.h"

class FakeOptions final : public OptionsView
{
public:
    QString fareDataFolder() const override { return fareFolder; }
    QString announceDataFolder() const override { return announceFolder; }
    QString soundFile(int index) const override { return sounds.value(index); }
    bool infoShown(int) const override { return false; }
    int infoCell(int) const override { return -1; }
    bool infoFromZero() const override { return false; }
    int infoColumn() const override { return 0; }
    TicketDate ticketDate() const override { return TicketDate::Fixed; }
    QString fixedTicketDate() const override { return fixedDate; }
    bool previewInUse() const override { return false; }
    QString pluginPath() const override { return QString(); }
    int tsugiwaMode() const override { return 0; }
    bool stepSoundAlways() const override { return true; }
    int stepSoundColumn() const override { return 0; }
    bool stepSoundSynchronous() const override { return false; }
    bool announceSoundAlways() const override { return false; }
    bool announceSoundSynchronous() const override { return false; }
    void showModal() override { ++shown; }

    QString fareFolder, announceFolder, fixedDate;
    QStringList sounds;
    int shown = 0;
};
