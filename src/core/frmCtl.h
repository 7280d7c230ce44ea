// SPDX-License-Identifier: MIT
#pragma once

// frmCtl "集中操作盤": the operator's control panel. Route setting from two entry panels
// (Frame1(0) lists, Frame1(1) keypad), stepping with Command2(0)/(1) and the display update
// DispData, the clear display Check1, the backlight buttons Option4(0..2), the announcement group
// grpM_Tape (handled by mdlM_Tape), the scroll bars of the stop-name display, the options and
// version buttons and the ticket preview area. Closing it, whatever asks, is the confirmed end of
// the system.
//
// Handlers are split by concern: frmCtl.cpp (design, load, close, scroll bars, preview, options,
// version), frmCtlRoute.cpp (route setting, keypad, lists, panel switching), frmCtlStep.cpp
// (stepping, DispData, clear display).

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>

#include "core/CtlTapeHost.h"
#include "core/DataIo.h"
#include "core/PictureBox.h"
#include "sound/mdlM_Tape.h"

class AutoTrip;

class frmCtl : public QWidget
{
    Q_OBJECT

public:
    explicit frmCtl(QWidget *parent = nullptr);
    ~frmCtl() override;

    // DataIo: the route that is set, its fare table and the stop shown. The unit's one, made with
    // the control panel at start-up.
    DataIo::RouteState &route() { return m_route; }
    const DataIo::RouteState &route() const { return m_route; }
    // mdlM_Tape: the announcement tape of the route that is set, with its speech engine.
    mdlM_Tape::Tape &tape() { return m_tape; }

    // --- controls (public by the program's convention; tests find them by objectName) ---

    // Entry panels at the same place: 0 the digit lists, 1 the keypad.
    QFrame *Frame1(int index) const;
    // Route number digits, left to right ("0".."9").
    QListWidget *List2(int index) const;
    // Section digits, left to right.
    QListWidget *List3(int index) const;
    // "リセット": 0 on the list panel, 1 on the keypad panel.
    QPushButton *Command1(int index) const;
    // Keypad: 0..9 the digits, 10 "系統", 11 "区間".
    QPushButton *CommandButton1(int index) const;
    // 0 route field, 1 the fixed "-", 2 section field.
    QLabel *Label2(int index) const;

    QCheckBox *Check1 = nullptr; // "表示消去", push-button style
    // 0 "データ戻し", 1 "データ送り".
    QPushButton *Command2(int index) const;

    // Announcement group; its buttons are driven by mdlM_Tape.
    QGroupBox *grpM_Tape = nullptr;
    QPushButton *cmdTapeBack = nullptr; // "戻し"
    QPushButton *cmdTapeNext = nullptr; // "送り"
    QPushButton *cmdTapeStop = nullptr; // "■"
    QPushButton *cmdTapeSet = nullptr;  // "調整"

    QGroupBox *Frame2 = nullptr; // "バックライト"
    // Backlight 0 "OFF", 1 "ON1", 2 "ON2": checkable push buttons in one exclusive group.
    QPushButton *Option4(int index) const;
    QButtonGroup *Option4Group = nullptr;

    QFrame *Frame6 = nullptr; // scroll bars and "深夜料金"
    // 0 "ｽｸﾛｰﾙ速度" (2000 at the left to 1 at the right), 1 "ｽｸﾛｰﾙ間隔" (3000 to 0).
    QScrollBar *HScroll1(int index) const;
    // The value of HScroll1(index).
    QLabel *Label1(int index) const;
    QCheckBox *Check2 = nullptr; // "深夜料金"

    QPushButton *Command4 = nullptr; // "設定..."
    QPushButton *Command8 = nullptr; // "ﾊﾞｰｼﾞｮﾝ"
    QCheckBox *Check4 = nullptr;     // ">>", push-button style, opens the preview area

    QLabel *Label4 = nullptr;              // "整理券プレビュー"
    PictureBox *picSeirikenPrev = nullptr; // Seiriken: numbered ticket; the plug-in draws here
    QComboBox *Combo1 = nullptr;           // company choice of the ticket plug-in

    QMenu *MnuHide = nullptr;       // pop-up of the preview picture
    QAction *MnuHideCopy = nullptr; // "コピー(&C)"

    AutoTrip *autoTrip = nullptr; // 自動運行, with its toggle chkAutoTrip (core/AutoTrip.h)

    // --- fields ---
    qint16 KeyInMode = 0;        // keypad field: -1 route number, 0 section
    qint16 InputPanel = 0;       // entry panel last sent behind (0: keypad in front); persisted
    QString SeiriDate;           // ticket date captured at the last successful route setting
    qint16 SavedTsugiwaMode = 0; // Tsugiwa: the "次は" prefix; mode saved while shown without it

    // --- public operations ---

    // Redraws everything that depends on row (1..301): fares, information cells, ticket preview,
    // stop name.
    Q_INVOKABLE void DispData(qint16 row);
    // Backlight state k (0 OFF, 1 ON1, 2 ON2): the panel picture and label colours (mdlModel).
    Q_INVOKABLE void Option4_Click(qint16 k);
    // Section 7 of the settings record (mdlIniIoEx::Record().CtrlData) from and into the window,
    // through the settings link the wiring hands core (core/Windows.h).
    Q_INVOKABLE void GetCtrlDataInfo();
    Q_INVOKABLE void SetCtrlDataInfo();

    // Shows row CurStop + 1's name again under the row-1 rule (after the options dialog); nothing
    // while the clear display is on.
    void showCurrentStopName();

    // The confirmed close: asks, and on Yes clears the name, closes the sounds, releases the
    // speech engine, writes the settings file (Windows::writeSettingsFile) and ends the system.
    // Returns false on No.
    bool queryUnload();

    // Sets routeText from section sectionText as the driver does on the keypad: 系統, the digits,
    // 区間, the digits, then 系統設定 (Command1(1)). The route editor's "try on the unit".
    void setRouteByKeypad(const QString &routeText, const QString &sectionText);

    // Text of the version box, lines ending in CR LF.
    static QString versionText();

    // --- seams (the program keeps the defaults) ---
    // Length of the all-lit hold of route setting (3000 ms).
    void setResetHold(std::chrono::milliseconds hold) { m_resetHold = hold; }
    std::chrono::milliseconds resetHold() const { return m_resetHold; }
    // What ends the system after the confirmed close (default: end the process at once, which
    // also ends a running scroll cycle of the stop-name display).
    void setEndSystem(std::function<void()> end) { m_endSystem = std::move(end); }

Q_SIGNALS:
    // A route setting has loaded its route and enabled stepping; its stop is shown next (a first
    // name that scrolls keeps Command1_Click running until another name stops it).
    void routeSet();

public Q_SLOTS:
    void Command1_Click(int index);       // route setting
    void CommandButton1_Click(int index); // keypad key
    void List2_Click(int index);
    void List3_Click(int index);
    void Frame1_DblClick(int index); // panel switching
    void Command2_Click(int index);  // step: 0 back, 1 forward
    void Check1_Click();             // clear display
    void HScroll1_Change(int index);
    void Check4_Click();
    void Command4_Click();
    void Command8_Click();
    void MnuHideCopy_Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildDesign();
    void buildListPanel();
    void buildKeypadPanel();
    void buildRightSide();
    void buildStepButtons();
    void buildTapeGroup();
    void buildBacklightButtons();
    void buildDialogButtons();
    void buildScrollBars();
    void buildPreviewToggle();
    void buildPreviewArea();
    void Form_Load();
    void setFrameWidthTwips(int twips);
    void showChimeiForRow(qint16 row);
    void connectDigitList(QListWidget *list, std::function<void()> click);
    void endSystem();

    std::array<QFrame *, 2> m_Frame1{};
    std::array<QListWidget *, 5> m_List2{};
    std::array<QListWidget *, 3> m_List3{};
    std::array<QPushButton *, 2> m_Command1{};
    std::array<QPushButton *, 12> m_CommandButton1{};
    std::array<QLabel *, 3> m_Label2{};
    std::array<QPushButton *, 2> m_Command2{};
    std::array<QPushButton *, 3> m_Option4{};
    std::array<QScrollBar *, 2> m_HScroll1{};
    std::array<QLabel *, 2> m_Label1{};

    DataIo::RouteState m_route;
    CtlTapeHost m_tapeHost{*this};
    mdlM_Tape::Tape m_tape{m_tapeHost};
    std::chrono::milliseconds m_resetHold{3000};
    quint64 m_dispGeneration = 0; // counts display updates, to notice one run inside another
    int m_routeSettingDepth = 0;  // route settings running (one inside another's yields)
    std::function<void()> m_endSystem;
    bool m_loaded = false;
    int m_previewShift = 0; // pixels the window went left to open the preview, given back on closing
    bool m_closing = false;
};
