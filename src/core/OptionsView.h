// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// What core asks of the options dialog frmOption, the live store of every option: each query reads
// the dialog's control at the moment core needs the option (frmOption implements it). Core reaches
// it through Windows::options().
class OptionsView
{
public:
    // Which date the ticket preview prints (Option4(0..2)).
    enum class TicketDate {
        EachDrawing,      // the system's date at every drawing
        FromRouteSetting, // the system's date captured at route setting
        Fixed,            // fixedTicketDate()
    };

    virtual ~OptionsView() = default;

    virtual QString fareDataFolder() const = 0;     // Text2(0)
    virtual QString announceDataFolder() const = 0; // Text2(1)
    virtual QString soundFile(int index) const = 0; // txtSelectSound(index), 0..10 (no 2)

    // Information cells, info 0 stop position, 1 ticket number, 2 route number, 3 data column.
    virtual bool infoShown(int info) const = 0;  // Check3(info)
    virtual int infoCell(int info) const = 0;    // Combo4(info): the list position, -1 for none
    virtual bool infoFromZero() const = 0;       // Check3(4): the stop position counts from 0
    virtual int infoColumn() const = 0;          // Combo4(4): the data column's list position
    virtual TicketDate ticketDate() const = 0;   // Option4(0..2); Fixed unless one of the others
    virtual QString fixedTicketDate() const = 0; // Label10, "yyyy/mm/dd"
    virtual bool previewInUse() const = 0;       // chkUseSeiriPrev
    virtual QString pluginPath() const = 0;      // txtSeiriPlgDir
    virtual int tsugiwaMode() const = 0;         // Combo6: the "次は" mode's list position, -1 for none

    // Step sounds: the one sound always (Option2(0)) or by a column (Combo1), played to its end
    // first (Option6(0)).
    virtual bool stepSoundAlways() const = 0;
    virtual int stepSoundColumn() const = 0;
    virtual bool stepSoundSynchronous() const = 0;
    // Announcement sounds: sound 3 before every announcement (Option2(2)), played to its end first
    // (Option7(0)).
    virtual bool announceSoundAlways() const = 0;
    virtual bool announceSoundSynchronous() const = 0;

    // Shows the dialog modally; returns once it has been left.
    virtual void showModal() = 0;
};
