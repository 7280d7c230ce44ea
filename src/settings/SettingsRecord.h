// SPDX-License-Identifier: MIT
#pragma once

// The settings record: every persisted value, in the eleven sections of the settings file
// ("ved4.in4"), and the codec between the record and the file's bytes. Pure logic, no widgets.
//
// The byte layout is written down once, in kFields (sections 1 to 8, in file order) and
// kCellFields (one entry of section 11); reading, writing, the JSON keys of ved4-in4 and the
// defaults are all driven by those tables. The file has no header and no version: values follow
// one another, little-endian; a string is an unsigned 16-bit byte count and that many Shift-JIS
// bytes.

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "base/MainGrid.h"
#include "supportlib/QVP4Res.h"

#include <array>
#include <type_traits>

// Sections 1 to 6: everything the options dialog holds (the dialog's controls are the live store).
struct OptionInfo
{
    // 1. data folders
    QString FareDataDir;
    QString AnnounceDataDir;
    // 2. ticket numbers and panel pictures
    qint16 SeiriNumShow = 1;
    qint32 SeiriNumColorOff = 0x008000;
    qint32 SeiriNumColorOn1 = 0x00C000;
    qint32 SeiriNumColorOn2 = 0x00C000;
    qint16 SeiriNumMode = 0;
    qint16 SeiriNumZeroPad = 0;
    qint16 PanelAuto = -1;
    qint16 PanelIndividual = 0;
    qint16 PanelOffBuiltIn = -1;
    qint16 PanelOffUser = 0;
    qint16 PanelOn1BuiltIn = -1;
    qint16 PanelOn1User = 0;
    qint16 PanelOn2BuiltIn = -1;
    qint16 PanelOn2User = 0;
    QString PanelOffFile;
    QString PanelOn1File;
    QString PanelOn2File;
    // 3. digit colours and information digits
    qint32 DigitBackColor = 0x808080;
    qint32 DigitUnlitColor = 0x969696;
    qint32 DigitLitColor = 0x72D2F8;
    qint16 InfoOrderShow = 0;
    qint16 InfoOrderCell = 0;
    qint16 InfoOrderFromZero = 0;
    qint16 InfoSeiriShow = 0;
    qint16 InfoSeiriCell = 0;
    qint16 InfoRouteShow = 0;
    qint16 InfoRouteCell = 0;
    qint16 InfoColumnShow = 0;
    qint16 InfoColumnNo = 0;
    qint16 InfoColumnCell = 0;
    // 4. stop-name display (Chimei: stop name; Tsugiwa: the "次は" prefix)
    qint32 ChimeiBackColor = 0x808080;
    qint32 ChimeiTextColor = 0x00FFFF;
    qint16 ChimeiFont = -1;
    qint16 ChimeiFontBold = 0;
    qint16 TsugiwaShowMode = -1;
    qint32 TsugiwaTextColor = 0x00FFFF;
    qint16 TsugiwaFont = -1;
    qint16 TsugiwaFontBold = 0;
    // 5. sounds
    QString RouteSetSound;
    QString ResetSound;
    qint16 StepSoundAlways = -1;
    qint16 StepSoundByColumn = 0;
    qint16 StepSoundSync = 0;
    qint16 StepSoundAsync = -1;
    QString StepSound;
    qint16 StepSoundColumn = 0;
    QString StepSound1;
    QString StepSound2;
    QString StepSound3;
    qint16 AnnounceSoundAlways = -1;
    qint16 AnnounceSoundByFlag = 0;
    qint16 AnnounceSoundSync = -1;
    qint16 AnnounceSoundAsync = 0;
    QString AnnounceSound;
    QString AnnounceSound1;
    QString AnnounceSound2;
    QString AnnounceSound3;
    // 6. ticket preview (Seiri/Seiriken: numbered ticket)
    qint16 UseSeiriPrev = 0;
    QString SeiriPlgPath;
    qint16 DateUpdate = -1;
    qint16 DateHold = 0;
    qint16 DateFixed = 0;
    QString FixedDate; // "yyyy/mm/dd"; its default is the day the options dialog was loaded

    bool operator==(const OptionInfo &) const = default;
};

// Section 7: the control panel's state.
struct CtrlDataInfo
{
    qint16 InputPanel = 0;     // the route-entry panel last sent behind
    qint32 ScrollSpeed = 1;    // HScroll1(0)
    qint32 ScrollInterval = 0; // HScroll1(1)
    qint16 LateNight = 0;      // Check2 "深夜料金"
    qint16 PreviewOpen = 0;    // Check4 ">>"
    qint32 CtlLeft = 0;        // twips; default: the bottom-right placement of start-up
    qint32 CtlTop = 0;

    bool operator==(const CtrlDataInfo &) const = default;
};

// Section 8: the main window's position, twips.
struct FormInfo
{
    qint32 FormLeft = 0;
    qint32 FormTop = 0;

    bool operator==(const FormInfo &) const = default;
};

// Section 11: one fare cell's digit formatting (properties of V_Edavo).
struct CellSetting
{
    qint16 Shift = 0;
    qint16 ZeroMode = 0;
    qint16 FillZero = 0;

    bool operator==(const CellSetting &) const = default;
};

// kCustColorCount (17, section 9) comes from the support library's colour chooser; section 11
// always holds kCellCount entries.

struct SettingsRecord
{
    OptionInfo Option;
    CtrlDataInfo CtrlData;
    FormInfo Form;
    std::array<qint32, kCustColorCount> CustColors{}; // the colour chooser's custom colours
    qint16 CellCount = kCellCount;                    // as stored; always written as 40, ignored when read
    std::array<CellSetting, kCellCount> Cells{};      // "CellSetting": cells 1 to 40

    bool operator==(const SettingsRecord &) const = default;
};

// How a value is stored. The 16-bit kinds are qint16 in the record, the 32-bit kinds qint32,
// String is QString.
enum class FieldKind {
    String,     // uint16 byte count + Shift-JIS bytes
    Int16,      // plain 16-bit number
    Int32,      // plain 32-bit number
    OptionFlag, // int16: -1 selected, 0 not
    CheckState, // int16: 0 or 1
    ListIndex,  // int16: 0-based, -1 none
    Colour,     // int32 0x00BBGGRR
    Position,   // int32 twips, screen coordinates
};

constexpr bool isWide(FieldKind k)
{
    return k == FieldKind::Int32 || k == FieldKind::Colour || k == FieldKind::Position;
}

template <FieldKind K>
using FieldStorage = std::conditional_t<K == FieldKind::String, QString, std::conditional_t<isWide(K), qint32, qint16>>;

// A default that no constant can give: the tool and the program supply it (SettingsRecord::defaults).
enum class DynamicDefault { None, Today, CtlLeft, CtlTop };

struct FieldDesc
{
    int section;      // 1..8
    const char *name; // field name: also the ved4-in4 JSON key
    FieldKind kind;
    const char *control; // objectName of the control holding it during a run (on its window); "" if none
    qint32 defaultValue; // for numeric kinds; strings default to empty
    DynamicDefault dynamicDefault;
    void *(*ref)(SettingsRecord &); // the field in a record; its type is FieldStorage<kind>

    QString *string(SettingsRecord &r) const { return static_cast<QString *>(ref(r)); }
    qint16 *int16(SettingsRecord &r) const { return static_cast<qint16 *>(ref(r)); }
    qint32 *int32(SettingsRecord &r) const { return static_cast<qint32 *>(ref(r)); }
    // The numeric value widened to 32 bits (not for String).
    qint32 number(const SettingsRecord &r) const;
    void setNumber(SettingsRecord &r, qint32 v) const;
};

#define VED4_FIELD(sec, group, field, kind, control, def, dyn)                                                         \
    FieldDesc                                                                                                          \
    {                                                                                                                  \
        sec, #field, FieldKind::kind, control, def, DynamicDefault::dyn, [](SettingsRecord &r) -> void * {             \
            static_assert(std::is_same_v<decltype(r.group.field), FieldStorage<FieldKind::kind>>);                     \
            return &r.group.field;                                                                                     \
        }                                                                                                              \
    }

// Sections 1 to 8 in file order. The defaults here and the initialisers of the structs above
// say the same; a test checks that they agree.
inline constexpr FieldDesc kFields[] = {
    VED4_FIELD(1, Option, FareDataDir, String, "Text2(0)", 0, None),
    VED4_FIELD(1, Option, AnnounceDataDir, String, "Text2(1)", 0, None),

    VED4_FIELD(2, Option, SeiriNumShow, CheckState, "Check1", 1, None),
    VED4_FIELD(2, Option, SeiriNumColorOff, Colour, "Command5(0)", 0x008000, None),
    VED4_FIELD(2, Option, SeiriNumColorOn1, Colour, "Command5(1)", 0x00C000, None),
    VED4_FIELD(2, Option, SeiriNumColorOn2, Colour, "Command5(2)", 0x00C000, None),
    VED4_FIELD(2, Option, SeiriNumMode, ListIndex, "Combo2", 0, None),
    VED4_FIELD(2, Option, SeiriNumZeroPad, CheckState, "Check2", 0, None),
    VED4_FIELD(2, Option, PanelAuto, OptionFlag, "Option3(0)", -1, None),
    VED4_FIELD(2, Option, PanelIndividual, OptionFlag, "Option3(1)", 0, None),
    VED4_FIELD(2, Option, PanelOffBuiltIn, OptionFlag, "Option3(7)", -1, None),
    VED4_FIELD(2, Option, PanelOffUser, OptionFlag, "Option3(6)", 0, None),
    VED4_FIELD(2, Option, PanelOn1BuiltIn, OptionFlag, "Option3(3)", -1, None),
    VED4_FIELD(2, Option, PanelOn1User, OptionFlag, "Option3(2)", 0, None),
    VED4_FIELD(2, Option, PanelOn2BuiltIn, OptionFlag, "Option3(4)", -1, None),
    VED4_FIELD(2, Option, PanelOn2User, OptionFlag, "Option3(5)", 0, None),
    VED4_FIELD(2, Option, PanelOffFile, String, "txtSelectPanel(0)", 0, None),
    VED4_FIELD(2, Option, PanelOn1File, String, "txtSelectPanel(1)", 0, None),
    VED4_FIELD(2, Option, PanelOn2File, String, "txtSelectPanel(2)", 0, None),

    VED4_FIELD(3, Option, DigitBackColor, Colour, "Command8(0)", 0x808080, None),
    VED4_FIELD(3, Option, DigitUnlitColor, Colour, "Command8(1)", 0x969696, None),
    VED4_FIELD(3, Option, DigitLitColor, Colour, "Command8(2)", 0x72D2F8, None),
    VED4_FIELD(3, Option, InfoOrderShow, CheckState, "Check3(0)", 0, None),
    VED4_FIELD(3, Option, InfoOrderCell, ListIndex, "Combo4(0)", 0, None),
    VED4_FIELD(3, Option, InfoOrderFromZero, CheckState, "Check3(4)", 0, None),
    VED4_FIELD(3, Option, InfoSeiriShow, CheckState, "Check3(1)", 0, None),
    VED4_FIELD(3, Option, InfoSeiriCell, ListIndex, "Combo4(1)", 0, None),
    VED4_FIELD(3, Option, InfoRouteShow, CheckState, "Check3(2)", 0, None),
    VED4_FIELD(3, Option, InfoRouteCell, ListIndex, "Combo4(2)", 0, None),
    VED4_FIELD(3, Option, InfoColumnShow, CheckState, "Check3(3)", 0, None),
    VED4_FIELD(3, Option, InfoColumnNo, ListIndex, "Combo4(4)", 0, None),
    VED4_FIELD(3, Option, InfoColumnCell, ListIndex, "Combo4(3)", 0, None),

    VED4_FIELD(4, Option, ChimeiBackColor, Colour, "Command9(0)", 0x808080, None),
    VED4_FIELD(4, Option, ChimeiTextColor, Colour, "Command9(1)", 0x00FFFF, None),
    VED4_FIELD(4, Option, ChimeiFont, ListIndex, "Combo3", -1, None),
    VED4_FIELD(4, Option, ChimeiFontBold, CheckState, "Check4", 0, None),
    VED4_FIELD(4, Option, TsugiwaShowMode, ListIndex, "Combo6", -1, None),
    VED4_FIELD(4, Option, TsugiwaTextColor, Colour, "Command9(2)", 0x00FFFF, None),
    VED4_FIELD(4, Option, TsugiwaFont, ListIndex, "Combo5", -1, None),
    VED4_FIELD(4, Option, TsugiwaFontBold, CheckState, "Check5", 0, None),

    VED4_FIELD(5, Option, RouteSetSound, String, "txtSelectSound(0)", 0, None),
    VED4_FIELD(5, Option, ResetSound, String, "txtSelectSound(1)", 0, None),
    VED4_FIELD(5, Option, StepSoundAlways, OptionFlag, "Option2(0)", -1, None),
    VED4_FIELD(5, Option, StepSoundByColumn, OptionFlag, "Option2(1)", 0, None),
    VED4_FIELD(5, Option, StepSoundSync, OptionFlag, "Option6(0)", 0, None),
    VED4_FIELD(5, Option, StepSoundAsync, OptionFlag, "Option6(1)", -1, None),
    VED4_FIELD(5, Option, StepSound, String, "txtSelectSound(7)", 0, None),
    VED4_FIELD(5, Option, StepSoundColumn, ListIndex, "Combo1", 0, None),
    VED4_FIELD(5, Option, StepSound1, String, "txtSelectSound(8)", 0, None),
    VED4_FIELD(5, Option, StepSound2, String, "txtSelectSound(9)", 0, None),
    VED4_FIELD(5, Option, StepSound3, String, "txtSelectSound(10)", 0, None),
    VED4_FIELD(5, Option, AnnounceSoundAlways, OptionFlag, "Option2(2)", -1, None),
    VED4_FIELD(5, Option, AnnounceSoundByFlag, OptionFlag, "Option2(3)", 0, None),
    VED4_FIELD(5, Option, AnnounceSoundSync, OptionFlag, "Option7(0)", -1, None),
    VED4_FIELD(5, Option, AnnounceSoundAsync, OptionFlag, "Option7(1)", 0, None),
    VED4_FIELD(5, Option, AnnounceSound, String, "txtSelectSound(3)", 0, None),
    VED4_FIELD(5, Option, AnnounceSound1, String, "txtSelectSound(4)", 0, None),
    VED4_FIELD(5, Option, AnnounceSound2, String, "txtSelectSound(5)", 0, None),
    VED4_FIELD(5, Option, AnnounceSound3, String, "txtSelectSound(6)", 0, None),

    VED4_FIELD(6, Option, UseSeiriPrev, CheckState, "chkUseSeiriPrev", 0, None),
    VED4_FIELD(6, Option, SeiriPlgPath, String, "txtSeiriPlgDir", 0, None),
    VED4_FIELD(6, Option, DateUpdate, OptionFlag, "Option4(0)", -1, None),
    VED4_FIELD(6, Option, DateHold, OptionFlag, "Option4(1)", 0, None),
    VED4_FIELD(6, Option, DateFixed, OptionFlag, "Option4(2)", 0, None),
    VED4_FIELD(6, Option, FixedDate, String, "Label10", 0, Today),

    VED4_FIELD(7, CtrlData, InputPanel, Int16, "", 0, None),
    VED4_FIELD(7, CtrlData, ScrollSpeed, Int32, "HScroll1(0)", 1, None),
    VED4_FIELD(7, CtrlData, ScrollInterval, Int32, "HScroll1(1)", 0, None),
    VED4_FIELD(7, CtrlData, LateNight, CheckState, "Check2", 0, None),
    VED4_FIELD(7, CtrlData, PreviewOpen, CheckState, "Check4", 0, None),
    VED4_FIELD(7, CtrlData, CtlLeft, Position, "", 0, CtlLeft),
    VED4_FIELD(7, CtrlData, CtlTop, Position, "", 0, CtlTop),

    VED4_FIELD(8, Form, FormLeft, Position, "", 0, None),
    VED4_FIELD(8, Form, FormTop, Position, "", 0, None),
};
#undef VED4_FIELD

inline constexpr int kFieldCount = int(std::size(kFields));

// Sections 1 to 6 are OptionInfo: the options dialog's controls hold them during a run.
constexpr bool isOptionField(const FieldDesc &f)
{
    return f.section <= 6;
}

// The order in which SetOptionInfo puts sections 1 to 6 into the options dialog's controls (each
// field into the control its table entry names), with the dialog's refreshes where they fall.
// GetOptionInfo reads the same controls in any order.
struct OptionStep
{
    enum class Kind {
        Field,            // fields[0] into its control
        Group,            // option buttons set together: the fields in the order they are set
        BacklightRefresh, // the control panel's backlight state shown again with the panel options
        DigitPreview,     // the dialog's preview digits take the three digit colours
        PluginListing,    // the ticket plug-in now named is listed
    };
    Kind kind;
    std::array<const char *, 3> fields{};
    // Group: the position of the option shown when the stored flags select none or more than one.
    int groupDefault = 0;
};

namespace OptionSteps {
constexpr OptionStep field(const char *name)
{
    return {OptionStep::Kind::Field, {name, nullptr, nullptr}, 0};
}
constexpr OptionStep group(const char *a, const char *b, int defaultPosition)
{
    return {OptionStep::Kind::Group, {a, b, nullptr}, defaultPosition};
}
constexpr OptionStep group(const char *a, const char *b, const char *c, int defaultPosition)
{
    return {OptionStep::Kind::Group, {a, b, c}, defaultPosition};
}
constexpr OptionStep refresh(OptionStep::Kind kind)
{
    return {kind, {nullptr, nullptr, nullptr}, 0};
}
} // namespace OptionSteps

inline constexpr OptionStep kSetOptionOrder[] = {
    // data folders
    OptionSteps::field("FareDataDir"),
    OptionSteps::field("AnnounceDataDir"),
    // ticket numbers
    OptionSteps::field("SeiriNumShow"),
    OptionSteps::field("SeiriNumColorOff"),
    OptionSteps::field("SeiriNumColorOn1"),
    OptionSteps::field("SeiriNumColorOn2"),
    OptionSteps::field("SeiriNumMode"),
    OptionSteps::field("SeiriNumZeroPad"),
    // panel pictures (the default of each pair is its first: automatic, built-in)
    OptionSteps::group("PanelAuto", "PanelIndividual", 0),
    OptionSteps::group("PanelOffBuiltIn", "PanelOffUser", 0),
    OptionSteps::group("PanelOn1BuiltIn", "PanelOn1User", 0),
    OptionSteps::group("PanelOn2BuiltIn", "PanelOn2User", 0),
    OptionSteps::field("PanelOffFile"),
    OptionSteps::field("PanelOn1File"),
    OptionSteps::field("PanelOn2File"),
    OptionSteps::refresh(OptionStep::Kind::BacklightRefresh),
    // digit colours and information digits
    OptionSteps::field("DigitBackColor"),
    OptionSteps::field("DigitUnlitColor"),
    OptionSteps::field("DigitLitColor"),
    OptionSteps::field("InfoOrderShow"),
    OptionSteps::field("InfoOrderCell"),
    OptionSteps::field("InfoOrderFromZero"),
    OptionSteps::field("InfoSeiriShow"),
    OptionSteps::field("InfoSeiriCell"),
    OptionSteps::field("InfoRouteShow"),
    OptionSteps::field("InfoRouteCell"),
    OptionSteps::field("InfoColumnShow"),
    OptionSteps::field("InfoColumnNo"),
    OptionSteps::field("InfoColumnCell"),
    OptionSteps::refresh(OptionStep::Kind::DigitPreview),
    // stop-name display
    OptionSteps::field("ChimeiBackColor"),
    OptionSteps::field("ChimeiTextColor"),
    OptionSteps::field("ChimeiFont"),
    OptionSteps::field("ChimeiFontBold"),
    OptionSteps::field("TsugiwaShowMode"),
    OptionSteps::field("TsugiwaTextColor"),
    OptionSteps::field("TsugiwaFont"),
    OptionSteps::field("TsugiwaFontBold"),
    // sounds (defaults: not synchronous for steps, always the one sound, synchronous announcements)
    OptionSteps::field("RouteSetSound"),
    OptionSteps::field("ResetSound"),
    OptionSteps::group("StepSoundSync", "StepSoundAsync", 1),
    OptionSteps::group("StepSoundAlways", "StepSoundByColumn", 0),
    OptionSteps::field("StepSound"),
    OptionSteps::field("StepSoundColumn"),
    OptionSteps::field("StepSound1"),
    OptionSteps::field("StepSound2"),
    OptionSteps::field("StepSound3"),
    OptionSteps::group("AnnounceSoundSync", "AnnounceSoundAsync", 0),
    OptionSteps::group("AnnounceSoundAlways", "AnnounceSoundByFlag", 0),
    OptionSteps::field("AnnounceSound"),
    OptionSteps::field("AnnounceSound1"),
    OptionSteps::field("AnnounceSound2"),
    OptionSteps::field("AnnounceSound3"),
    // ticket preview
    OptionSteps::field("UseSeiriPrev"),
    OptionSteps::field("SeiriPlgPath"),
    OptionSteps::group("DateUpdate", "DateHold", "DateFixed", 0),
    OptionSteps::field("FixedDate"),
    // a missing or invalid plug-in says nothing here
    OptionSteps::refresh(OptionStep::Kind::PluginListing),
};

// One entry of section 11, in entry order. The same names are the JSON keys of a CellSetting.
struct CellFieldDesc
{
    const char *name;
    qint16 CellSetting::*member;
};
inline constexpr CellFieldDesc kCellFields[] = {
    {"Shift", &CellSetting::Shift},
    {"ZeroMode", &CellSetting::ZeroMode},
    {"FillZero", &CellSetting::FillZero},
};

// Bytes of a record whose seventeen strings are all empty.
inline constexpr int kEmptyRecordSize = 488;

// The field of that name, or nullptr.
const FieldDesc *findField(QAnyStringView name);

// What the Default column cannot give as a constant.
struct DynamicDefaults
{
    QString fixedDate;  // "yyyy/mm/dd"
    qint32 ctlLeft = 0; // twips
    qint32 ctlTop = 0;
};

namespace SettingsCodec {

// The record with every default; the forty cell entries zero.
SettingsRecord defaults(const DynamicDefaults &dyn);

struct ParseResult
{
    SettingsRecord record;
    // Bytes the layout used (at most the input's length).
    qsizetype consumed = 0;
    // Index in kFields of the first field the bytes ended in or before; kFieldCount when sections
    // 1 to 8 were complete. A short file gives every field from there on its value in `base`.
    int firstMissingField = kFieldCount;
    bool complete = false; // every byte of all eleven sections was there
};

// Reads a record from bytes. Never fails and never reads past the end: whatever lies beyond the
// end of the bytes keeps its value from `base` (pass defaults(); the caller usually zeroes the
// cell entries first). Strings are decoded from Shift-JIS; invalid bytes become U+FFFD. Extra
// bytes after the layout are ignored.
ParseResult parse(QByteArrayView bytes, const SettingsRecord &base);

// Why bytes are no settings file, for a tool that is handed one: empty when they fit the record.
// A short file fits (its missing fields take their defaults); one that ends inside the text of a
// string field, its length said by its first two bytes, does not ("its 8 bytes do not fit the
// record: FareDataDir at byte 0 declares 8827 bytes; it begins 7b 22 61 22 3a 31 7d 0a").
QString misfit(QByteArrayView bytes);

// A string that could not be stored as it is.
struct StringProblem
{
    enum class Reason { Unrepresentable, TooLong };
    QString field; // field name
    Reason reason;
    qsizetype charIndex = -1; // first character the code page lacks (Unrepresentable)
};

struct Serialized
{
    QByteArray bytes;
    // Strings written as empty because Shift-JIS cannot hold them or they exceed 65535 bytes.
    QList<StringProblem> problems;
};

// The file's bytes for a record; CellCount is always written as 40.
Serialized serialize(const SettingsRecord &record);

} // namespace SettingsCodec
