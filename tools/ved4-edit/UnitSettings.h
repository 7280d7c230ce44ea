// SPDX-License-Identifier: MIT
#pragma once

// What the editor takes from the unit's settings file: the look of the stop-name display, the fare
// data folder, the column the options' information cell and step sound read, and the sounds
// before an announcement. Read once at start; a missing or damaged file gives the defaults.

#include <QString>

class ChimeiCtl_C2;

struct UnitSettings
{
    qint32 backColor = 0x808080;
    qint32 textColor = 0x00FFFF;
    qint16 fontMode = -1;
    bool fontBold = false;
    qint16 tsugiwaMode = -1;
    qint32 tsugiwaColor = 0x00FFFF;
    qint16 tsugiwaFont = -1;
    bool tsugiwaBold = false;
    bool dotFace = false; // the view settings' 16-dot face
    QString fareFolder;
    int dataColumn = 1;       // fare column of the information cell (1…150)
    int stepSoundColumn = 1;  // fare column whose value picks the step sound (1…150)
    QString announceSound[4]; // before an announcement: always (0), and by SoundFlag 1…3

    // The settings file at path (empty: the unit's own) and the view settings beside it.
    static UnitSettings read(const QString &path = QString());
    // The display element as the unit shows it.
    void apply(ChimeiCtl_C2 &chimei) const;
    // The look of the unit's own display element, as it is now (the options applied since the read).
    void takeLook(const ChimeiCtl_C2 &chimei);
};
