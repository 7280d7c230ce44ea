// SPDX-License-Identifier: MIT
#include "UnitSettings.h"

#include "base/ViewSettings.h"
#include "display/ChimeiCtl_C2.h"
#include "settings/SettingsRecord.h"
#include "settings/mdlIniIoEx.h"

// Copies the unit's settings into plain values and passes the display's look to and from a display
// element. read() starts from the defaults and lays the file over them, apply() sets the look on
// an element, and takeLook() reads the same fields back. The folder, columns and sounds come from
// read() alone. A new look field has to be added in all three methods, or it is lost on the way.
UnitSettings UnitSettings::read(const QString &path)
{
    SettingsRecord record = SettingsCodec::defaults({});
    const mdlIniIoEx::FileBytes file = mdlIniIoEx::readFileBytes(path.isEmpty() ? mdlIniIoEx::IniFilePath() : path);
    // When the file is missing or cannot be read, the record keeps its defaults and the rest runs
    // unchanged.
    if (!file.missing && !file.error)
        record = SettingsCodec::parse(file.bytes, record).record;
    const OptionInfo &o = record.Option;
    UnitSettings s;
    s.backColor = o.ChimeiBackColor;
    s.textColor = o.ChimeiTextColor;
    s.fontMode = o.ChimeiFont;
    s.fontBold = o.ChimeiFontBold != 0;
    s.tsugiwaMode = o.TsugiwaShowMode;
    s.tsugiwaColor = o.TsugiwaTextColor;
    s.tsugiwaFont = o.TsugiwaFont;
    s.tsugiwaBold = o.TsugiwaFontBold != 0;
    s.fareFolder = o.FareDataDir;
    // The lists' index 0 is column 1.
    s.dataColumn = qBound(1, o.InfoColumnNo + 1, 150);
    // Index 0 gives column 1 and 149 gives 150; an index of -1 or 400 is held at 1 or 150, so the
    // value can index a fare column directly.
    s.stepSoundColumn = qBound(1, o.StepSoundColumn + 1, 150);
    s.announceSound[0] = o.AnnounceSound;
    s.announceSound[1] = o.AnnounceSound1;
    s.announceSound[2] = o.AnnounceSound2;
    s.announceSound[3] = o.AnnounceSound3;
    // This comes from the view settings file, whose place does not depend on the path argument.
    s.dotFace = ViewSettings::load(ViewSettings::path()).face == ViewSettings::DotFace::Shinonome16;
    return s;
}

void UnitSettings::apply(ChimeiCtl_C2 &chimei) const
{
    chimei.setBackColor(backColor);
    chimei.setForeColor(textColor);
    chimei.setFontMode(fontMode);
    chimei.setFontBold(fontBold);
    chimei.setTsugiwaMode(tsugiwaMode);
    chimei.setTsugiwaColor(tsugiwaColor);
    chimei.setTsugiwaFontMode(tsugiwaFont);
    chimei.setTsugiwaBold(tsugiwaBold);
    chimei.setDotFont(dotFace);
}

void UnitSettings::takeLook(const ChimeiCtl_C2 &chimei)
{
    backColor = chimei.BackColor();
    textColor = chimei.ForeColor();
    fontMode = qint16(chimei.FontMode());
    fontBold = chimei.FontBold();
    tsugiwaMode = qint16(chimei.TsugiwaMode());
    tsugiwaColor = chimei.TsugiwaColor();
    tsugiwaFont = qint16(chimei.TsugiwaFontMode());
    tsugiwaBold = chimei.TsugiwaBold();
    dotFace = chimei.dotFont();
}
