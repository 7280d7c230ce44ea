// SPDX-License-Identifier: MIT
#pragma once

// frmOption "オプション": the options dialog. Its controls are the live store of every option of
// the program; the other windows and modules read an option from its control when they need it
// (core through OptionsView, the panel and the announcements through their hosts; check box:
// isChecked(); option button: isChecked(); list: currentIndex(), -1 for none; colour button:
// frmOption::backColor()). It is created hidden at start-up, shown modally by the
// control panel's "設定..." and left only through "OK", which applies the look of the display
// (SetProp) and hides it.
//
// Pages (Frame1(i), in front when the page button Option1(i) is pressed):
//   0 data folders, 1 ticket numbers and panel, 2 digit elements and information digits,
//   3 stop-name display, 4 sounds (sub-pages Frame2(0)/Frame2(1)), 5 ticket preview.

#include <QDialog>
#include <QHash>

#include <array>

#include "core/OptionsView.h"
#include "settings/SettingsRecord.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class V_Edavo;

class frmOption : public QDialog, public OptionsView
{
    Q_OBJECT

public:
    explicit frmOption(QWidget *parent = nullptr);
    ~frmOption() override;

    static constexpr int kPageCount = 6;

    // --- the window --------------------------------------------------------------------------
    QPushButton *Option1(int index) const; // page buttons 0..5 (checkable, one exclusive group)
    QGroupBox *Frame1(int index) const;    // pages 0..5
    QPushButton *Command4 = nullptr;       // "OK"

    // --- page 0: data folders ----------------------------------------------------------------
    QLabel *Label3(int index) const;         // 0..1
    QLineEdit *Text2(int index) const;       // 0 fare data folder, 1 announcement folder
    QPushButton *Command3(int index) const;  // 0..1 folder choosers
    QPushButton *Command10(int index) const; // 0..1 open the folder in the file manager

    // --- page 1: ticket numbers and panel -----------------------------------------------------
    QCheckBox *Check1 = nullptr; // ticket-number labels shown
    QFrame *Frame3 = nullptr;    // no caption; enabled while Check1 is checked
    QLabel *Label15 = nullptr;
    QLabel *Label4(int index) const;        // 1..5 (no 0)
    QPushButton *Command5(int index) const; // 0 OFF, 1 ON1, 2 ON2 ticket-number colours
    QComboBox *Combo2 = nullptr;            // numbering mode (twelve entries)
    QCheckBox *Check2 = nullptr;            // leading 0 for one-digit numbers
    QGroupBox *Frame4 = nullptr;            // "本体パネル"
    // 0 automatic, 1 individual; 7/6 OFF built-in/user; 3/2 ON1 built-in/user; 4/5 ON2 built-in/user
    QRadioButton *Option3(int index) const;
    QGroupBox *Frame6(int index) const;         // 0 OFF, 1 ON1, 2 ON2 picture frames
    QLineEdit *txtSelectPanel(int index) const; // 0..2 picture files
    QPushButton *Command6(int index) const;     // 0..2 picture choosers
    QLabel *Label12 = nullptr;                  // yellow strip under Label5(1)
    QLabel *Label5(int index) const;            // 1 only

    // --- page 2: digit elements and information digits ----------------------------------------
    QGroupBox *Frame5(int index) const;     // 0 colours, 1 information digits
    QLabel *Label6(int index) const;        // 0..3
    QPushButton *Command8(int index) const; // 0 back, 1 unlit, 2 lit colour
    V_Edavo *V_Edavo1 = nullptr;            // preview "123"
    QCheckBox *Check3(int index) const;     // 0 position, 1 ticket no., 2 route no., 3 column, 4 from zero
    // 0..3 cells ("1".."40") of rows 0..3; 4 the column ("1".."150") of row 3
    QComboBox *Combo4(int index) const;
    QLabel *Label7 = nullptr;

    // --- page 3: stop-name display ------------------------------------------------------------
    QGroupBox *Frame11 = nullptr;
    QGroupBox *Frame12 = nullptr;
    QLabel *Label8(int index) const;        // 0..2
    QPushButton *Command9(int index) const; // 0 back, 1 text, 2 "次は" colour
    QLabel *Label9 = nullptr;
    QComboBox *Combo3 = nullptr; // stop-name font choice (none selected at first)
    QCheckBox *Check4 = nullptr; // bold stop name
    QLabel *Label17 = nullptr;
    QComboBox *Combo6 = nullptr; // "次は" (Tsugiwa) mode
    QLabel *Label16 = nullptr;
    QComboBox *Combo5 = nullptr; // "次は" font choice
    QCheckBox *Check5 = nullptr; // bold "次は"

    // --- page 4: sounds -----------------------------------------------------------------------
    QLabel *Label1(int index) const;              // 0..5, 7, 9..11 (no 6, 8)
    QLineEdit *txtSelectSound(int index) const;   // 0..10 (no 2)
    QPushButton *cmdSelectSound(int index) const; // 0..10 (no 2)
    QPushButton *Option5(int index) const;        // sub-page buttons (checkable): 0 announcement, 1 step
    QGroupBox *Frame2(int index) const;           // 0 announcement sounds, 1 step sounds
    QGroupBox *Frame8 = nullptr;                  // step "再生方法"
    QGroupBox *Frame9 = nullptr;                  // announcement "再生方法"
    QRadioButton *Option6(int index) const;       // step sound 0 synchronous, 1 not
    QRadioButton *Option2(int index) const;       // 0/1 step always/by column, 2/3 announcement always/by flag
    QComboBox *Combo1 = nullptr;                  // column deciding the step sound ("1".."150")
    QRadioButton *Option7(int index) const;       // announcement sound 0 synchronous, 1 not

    // --- page 5: ticket preview (Seiri: numbered ticket) --------------------------------------
    QCheckBox *chkUseSeiriPrev = nullptr;
    QGroupBox *Frame10 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *txtSeiriPlgDir = nullptr; // plug-in file path
    QPushButton *Command1 = nullptr;     // plug-in chooser "..."
    QPushButton *Command11 = nullptr;    // clears the plug-in (a drawn cross)
    QLabel *Label11 = nullptr;
    QListWidget *List1 = nullptr; // what the plug-in can print
    QLabel *Label13 = nullptr;
    QPlainTextEdit *txtPlginComment = nullptr; // the plug-in's notes, read-only
    QGroupBox *Frame7 = nullptr;
    QRadioButton *Option4(int index) const; // date 0 each drawing, 1 held from route setting, 2 fixed
    QLabel *Label14 = nullptr;
    QLabel *Label10 = nullptr;       // the fixed date "yyyy/mm/dd"
    QPushButton *Command7 = nullptr; // "日付選択..."

    // --- colour buttons (Command5, Command8, Command9) -----------------------------------------
    // The back colour of a colour button, 0x00BBGGRR; setting it repaints the button.
    static int backColor(const QPushButton *button);
    static void setBackColor(QPushButton *button, int color);

    // --- public operations --------------------------------------------------------------------
    // Pushes the options that shape the main window into its display elements, then re-applies
    // the control panel's backlight state.
    Q_INVOKABLE void SetProp();
    // Lists the ticket plug-in at path (capabilities, comment, preview size, company list).
    // Returns 0 when path is empty or not a valid plug-in, 2 after a listing.
    Q_INVOKABLE int SetPlgin(const QString &path);
    // Fills Combo2 with the twelve numbering modes and selects entry 0.
    Q_INVOKABLE void AddComboItem();
    // Folder chooser; the chosen folder as returned, empty when cancelled.
    Q_INVOKABLE QString GetPathString();
    // Colour chooser for a colour button; a cancelled chooser changes nothing.
    void GetBtnColor(QPushButton *button);

    // Copy the controls into the settings record and back, each field into the control the field
    // table names, SetOptionInfo in the order of kSetOptionOrder. Defined with the settings file
    // (src/settings/mdlIniIoExOption.cpp), not in this dialog's sources.
    Q_INVOKABLE void GetOptionInfo();
    Q_INVOKABLE void SetOptionInfo();

    // --- what core reads (OptionsView; frmOptionView.cpp) --------------------------------------
    QString fareDataFolder() const override;
    QString announceDataFolder() const override;
    QString soundFile(int index) const override;
    bool infoShown(int info) const override;
    int infoCell(int info) const override;
    bool infoFromZero() const override;
    int infoColumn() const override;
    TicketDate ticketDate() const override;
    QString fixedTicketDate() const override;
    bool previewInUse() const override;
    QString pluginPath() const override;
    int tsugiwaMode() const override;
    bool stepSoundAlways() const override;
    int stepSoundColumn() const override;
    bool stepSoundSynchronous() const override;
    bool announceSoundAlways() const override;
    bool announceSoundSynchronous() const override;
    void showModal() override;

    // --- handlers -----------------------------------------------------------------------------
    void Option1_Click(int index);
    void Option5_Click(int index);
    void Check1_Click();
    void Check3_Click(int index);
    void Option3_Click(int index);
    void chkUseSeiriPrev_Click();
    void Command5_Click(int index);
    void Command8_Click(int index);
    void Command9_Click(int index);
    void Command3_Click(int index);
    void Command10_Click(int index);
    void cmdSelectSound_Click(int index);
    void Command6_Click(int index);
    void Command7_Click();
    void Command1_Click();
    void Command11_Click();
    void Command4_Click();

    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // The control that holds a field of sections 1 to 6, by the field table's objectName.
    QWidget *control(const FieldDesc &field) const;
    // The steps of SetOptionInfo; false when a control refused its value.
    bool setOptionField(const FieldDesc &field, const SettingsRecord &record);
    void setOptionGroup(const OptionStep &step, const SettingsRecord &record);
    bool refreshAfterOptions(OptionStep::Kind kind);

    void buildWindow();
    void buildPage0();
    void buildPage1();
    void buildPage2();
    void buildPage3();
    void buildPage4();
    void buildPage5();
    QList<QWidget *> overlayCaptions() const; // the controls placeOverlays measures
    void placeOverlays();
    void loadDialog();
    void connectReactions();
    void connectChoosers();
    // V_Edavo1 takes the three colours of Command8(0..2).
    void updatePreview();
    // The colour chooser's custom colours (kept in the settings record for the whole run).
    qint32 *custColors();

    std::array<QPushButton *, kPageCount> m_Option1{};
    std::array<QGroupBox *, kPageCount> m_Frame1{};
    void groupOptions();
    QButtonGroup *m_pageGroup = nullptr;

    std::array<QLabel *, 2> m_Label3{};
    std::array<QLineEdit *, 2> m_Text2{};
    std::array<QPushButton *, 2> m_Command3{};
    std::array<QPushButton *, 2> m_Command10{};

    std::array<QLabel *, 6> m_Label4{};
    std::array<QPushButton *, 3> m_Command5{};
    std::array<QRadioButton *, 8> m_Option3{};
    std::array<QGroupBox *, 3> m_Frame6{};
    std::array<QLineEdit *, 3> m_txtSelectPanel{};
    std::array<QPushButton *, 3> m_Command6{};
    std::array<QLabel *, 2> m_Label5{};

    std::array<QGroupBox *, 2> m_Frame5{};
    std::array<QLabel *, 4> m_Label6{};
    std::array<QPushButton *, 3> m_Command8{};
    std::array<QCheckBox *, 5> m_Check3{};
    std::array<QComboBox *, 5> m_Combo4{};

    std::array<QLabel *, 3> m_Label8{};
    std::array<QPushButton *, 3> m_Command9{};

    std::array<QLabel *, 12> m_Label1{};
    std::array<QLineEdit *, 11> m_txtSelectSound{};
    std::array<QPushButton *, 11> m_cmdSelectSound{};
    std::array<QPushButton *, 2> m_Option5{};
    QButtonGroup *m_subPageGroup = nullptr;
    std::array<QGroupBox *, 2> m_Frame2{};
    std::array<QRadioButton *, 2> m_Option6{};
    std::array<QRadioButton *, 4> m_Option2{};
    std::array<QRadioButton *, 2> m_Option7{};

    std::array<QRadioButton *, 3> m_Option4{};

    // The controls of the field table, by their objectName (control()).
    mutable QHash<const char *, QWidget *> m_fieldControls;
};
