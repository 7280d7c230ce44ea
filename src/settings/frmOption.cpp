// SPDX-License-Identifier: MIT
// The dialog itself: its window, the control accessors, the load and the reactions to the
// operator. The pages are built in frmOptionPages.cpp, SetProp lives in frmOptionApply.cpp and the
// ticket plug-in listing in frmOptionPlugin.cpp.
#include "settings/frmOption.h"

#include "base/BgrColor.h"
#include "base/MainGrid.h"
#include "base/Twips.h"
#include "core/DesktopWindow.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/V_Edavo.h"
#include "route/FareFile.h"
#include "settings/frmOptionBuild.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

using namespace frmOptionBuild;

frmOption::frmOption(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOption"));
    buildWindow();
    buildPage0();
    buildPage1();
    buildPage2();
    buildPage3();
    buildPage4();
    buildPage5();
    // The lists laid over the gaps of their captions are placed with the fonts the controls
    // really use, known once the style sheet has polished them. Only those are polished now; the
    // rest of the hidden dialog (a good part of start-up under the style sheet) when it first shows.
    for (QWidget *caption : overlayCaptions())
        caption->ensurePolished();
    groupOptions();
    placeOverlays();
    connectReactions();
    loadDialog();
    for (QWidget *control : findChildren<QWidget *>())
        control->installEventFilter(this);
}

frmOption::~frmOption() = default;

// Qt polishes every new control in the first pass of the event loop, before the windows that
// show at start-up are painted; under the style sheet that is a good part of start-up for this
// hidden dialog's hundreds of controls. Showing the dialog polishes them all the same.
bool frmOption::event(QEvent *event)
{
    if (event->type() == QEvent::PolishRequest && !isVisible())
        return true;
    return QDialog::event(event);
}

bool frmOption::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PolishRequest && !isVisible())
        return true;
    return QDialog::eventFilter(watched, event);
}

// --- accessors --------------------------------------------------------------------------------

QPushButton *frmOption::Option1(int index) const
{
    return element(m_Option1, index);
}
QGroupBox *frmOption::Frame1(int index) const
{
    return element(m_Frame1, index);
}
QLabel *frmOption::Label3(int index) const
{
    return element(m_Label3, index);
}
QLineEdit *frmOption::Text2(int index) const
{
    return element(m_Text2, index);
}
QPushButton *frmOption::Command3(int index) const
{
    return element(m_Command3, index);
}
QPushButton *frmOption::Command10(int index) const
{
    return element(m_Command10, index);
}
QLabel *frmOption::Label4(int index) const
{
    return element(m_Label4, index);
}
QPushButton *frmOption::Command5(int index) const
{
    return element(m_Command5, index);
}
QRadioButton *frmOption::Option3(int index) const
{
    return element(m_Option3, index);
}
QGroupBox *frmOption::Frame6(int index) const
{
    return element(m_Frame6, index);
}
QLineEdit *frmOption::txtSelectPanel(int index) const
{
    return element(m_txtSelectPanel, index);
}
QPushButton *frmOption::Command6(int index) const
{
    return element(m_Command6, index);
}
QLabel *frmOption::Label5(int index) const
{
    return element(m_Label5, index);
}
QGroupBox *frmOption::Frame5(int index) const
{
    return element(m_Frame5, index);
}
QLabel *frmOption::Label6(int index) const
{
    return element(m_Label6, index);
}
QPushButton *frmOption::Command8(int index) const
{
    return element(m_Command8, index);
}
QCheckBox *frmOption::Check3(int index) const
{
    return element(m_Check3, index);
}
QComboBox *frmOption::Combo4(int index) const
{
    return element(m_Combo4, index);
}
QLabel *frmOption::Label8(int index) const
{
    return element(m_Label8, index);
}
QPushButton *frmOption::Command9(int index) const
{
    return element(m_Command9, index);
}
QLabel *frmOption::Label1(int index) const
{
    return element(m_Label1, index);
}
QLineEdit *frmOption::txtSelectSound(int index) const
{
    return element(m_txtSelectSound, index);
}
QPushButton *frmOption::cmdSelectSound(int index) const
{
    return element(m_cmdSelectSound, index);
}
QPushButton *frmOption::Option5(int index) const
{
    return element(m_Option5, index);
}
QGroupBox *frmOption::Frame2(int index) const
{
    return element(m_Frame2, index);
}
QRadioButton *frmOption::Option6(int index) const
{
    return element(m_Option6, index);
}
QRadioButton *frmOption::Option2(int index) const
{
    return element(m_Option2, index);
}
QRadioButton *frmOption::Option7(int index) const
{
    return element(m_Option7, index);
}
QRadioButton *frmOption::Option4(int index) const
{
    return element(m_Option4, index);
}

void frmOption::groupOptions()
{
    // Qt 6.4's automatic exclusivity also takes in the option buttons of frames nested inside a
    // button's own frame (the sync pairs inside the sound pages), so one option could switch off
    // another group's. Each group gets a button group of its own.
    const std::initializer_list<std::initializer_list<QRadioButton *>> groups = {
        {m_Option3[0], m_Option3[1]}, {m_Option3[7], m_Option3[6]}, {m_Option3[3], m_Option3[2]},
        {m_Option3[4], m_Option3[5]}, {m_Option6[0], m_Option6[1]}, {m_Option2[0], m_Option2[1]},
        {m_Option7[0], m_Option7[1]}, {m_Option2[2], m_Option2[3]}, {m_Option4[0], m_Option4[1], m_Option4[2]},
    };
    for (const auto &buttons : groups) {
        auto *group = new QButtonGroup(this);
        group->setExclusive(true);
        for (QRadioButton *b : buttons)
            group->addButton(b);
    }
}

// --- colour buttons ---------------------------------------------------------------------------

namespace {
const char kBackColorProperty[] = "BackColor";
} // namespace

int frmOption::backColor(const QPushButton *button)
{
    Q_ASSERT(button);
    return button ? button->property(kBackColorProperty).toInt() : 0;
}

void frmOption::setBackColor(QPushButton *button, int color)
{
    Q_ASSERT(button);
    if (!button)
        return;
    button->setProperty(kBackColorProperty, color);
    QPalette pal = button->palette();
    const QColor c = bgrColor(color);
    pal.setColor(QPalette::Button, c);
    pal.setColor(QPalette::Window, c);
    button->setPalette(pal);
    button->update();
}

// --- the window -------------------------------------------------------------------------------

void frmOption::buildWindow()
{
    // Fixed dialog without minimise, maximise or close box and without a task-bar entry: "OK" is
    // the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    DesktopWindow::keepFixedDialogHints(this, DesktopWindow::CloseBox::Without);
    setWindowTitle(QStringLiteral("オプション"));
    setFixedSize(Twips::toPixels(9570), Twips::toPixels(5610));
    setSizeGripEnabled(false);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    setAutoFillBackground(true);
    // Etched frames with the caption on the line, the same on every page whatever the style draws.
    setStyleSheet(QStringLiteral("* { font-family: \"ＭＳ Ｐゴシック\"; font-size: 12px; }"
                                 // disabled captions in dark grey, readable on the light grey ground
                                 "*:disabled { color: #808080; }"
                                 "QGroupBox { border: 1px solid #808080; margin-top: 7px; }"
                                 "QGroupBox:disabled { border-color: #a0a0a0; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 2px;"
                                 " background-color: #c0c0c0; }"
                                 "QFrame#Frame3 { border: 1px solid #808080; }"));

    static const char *const captions[kPageCount] = {
        "運賃データと　放送用データ", "パネルと整理券番号表示", "デジタル部品と情報用数字", "停名の設定", "サウンド",
        "　　整理券　　　プレビュー",
    };
    static const char *const pageCaptions[kPageCount] = {
        "運賃データと放送用データ",
        "パネルと整理券番号表示",
        "デジタル部品と情報用数字",
        "停名の設定",
        "サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）",
        "整理券プレビュー",
    };

    m_pageGroup = new QButtonGroup(this);
    m_pageGroup->setExclusive(true);
    const int buttonWidth = Twips::toPixels(1250);
    for (int i = 0; i < kPageCount; ++i) {
        // Stacked from the top, 833 twips each; the edges are rounded from the running total so
        // that the six buttons fill 4998 twips without a one-pixel drift.
        const int top = Twips::toPixels(833 * i);
        const int bottom = Twips::toPixels(833 * (i + 1));
        auto *b = make<WrappingPushButton>(this, arrayName("Option1", i), QRect(4, 4 + top, buttonWidth, bottom - top));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setText(QString::fromUtf8(captions[i]));
        m_pageGroup->addButton(b, i);
        m_Option1[i] = b;

        auto *page = make<QGroupBox>(this, arrayName("Frame1", i),
                                     QRect(4 + buttonWidth + 6, 0, Twips::toPixels(8000), Twips::toPixels(5000)));
        page->setTitle(QString::fromUtf8(pageCaptions[i]));
        page->setAutoFillBackground(true);
        m_Frame1[i] = page;
    }

    Command4 = make<QPushButton>(this, QStringLiteral("Command4"),
                                 QRect(width() - 8 - Twips::toPixels(1215), height() - 8 - Twips::toPixels(375),
                                       Twips::toPixels(1215), Twips::toPixels(375)));
    Command4->setText(QStringLiteral("OK"));
    // Not the default button: Enter while typing a path must not close the dialog.
    Command4->setAutoDefault(false);
}

void frmOption::closeEvent(QCloseEvent *event)
{
    // No close box: a close request while the dialog is up is refused. A hidden dialog (the end
    // of the run) may close.
    if (isVisible())
        event->ignore();
    else
        event->accept();
}

void frmOption::setVisible(bool visible)
{
    // A dialog of the control panel: kept above it and out of the task bar.
    if (visible && !parentWidget()) {
        // The control panel has no native window until it is first shown.
        if (QWindow *panel = Windows::ctl()->windowHandle()) {
            winId();
            if (QWindow *w = windowHandle())
                w->setTransientParent(panel);
        }
    }
    QDialog::setVisible(visible);
}

void frmOption::reject()
{
    // Esc does nothing: "OK" is the only way out.
}

// --- load -------------------------------------------------------------------------------------

void frmOption::loadDialog()
{
    V_Edavo1->setDegitSize(0);
    for (int i = 0; i <= 3; ++i) {
        for (int n = 1; n <= kCellCount; ++n)
            Combo4(i)->addItem(QString::number(n));
        Combo4(i)->setCurrentIndex(0);
    }
    for (QComboBox *list : {Combo1, Combo4(4)}) {
        for (int n = 1; n <= kFareColumns; ++n)
            list->addItem(QString::number(n));
        list->setCurrentIndex(0);
    }
    AddComboItem();
    Label10->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    V_Edavo1->setValue(QStringLiteral("123"));
    updatePreview();

    // The enabled and visible state of every dependent control follows the initial values.
    Check1_Click();
    for (int i = 0; i < 5; ++i)
        Check3_Click(i);
    Option3_Click(0);
    chkUseSeiriPrev_Click();

    Option1(0)->setChecked(true);
    Option1_Click(0);
    Option5(1)->setChecked(true);
    Option5_Click(1);
}

void frmOption::AddComboItem()
{
    static const char *const prefixes[] = {
        "1,2,3...",           "0,1,2...",           "「なし」、1,2...",   "「なし」、2,3...",
        "「無券」、1,2...",   "「無券」、2,3...",   "「券なし」、1,2...", "「券なし」、2,3...",
        "「券無し」、1,2...", "「券無し」、2,3...", "(無地)、1,2...",     "(無地)、2,3...",
    };
    static const int lastNumbers[] = {40, 39, 39, 40, 39, 40, 39, 40, 39, 40, 39, 40};
    Combo2->clear();
    for (int i = 0; i < 12; ++i) {
        QString text = QString::fromUtf8(prefixes[i]) + QLatin1Char(' ') + QString::number(lastNumbers[i]);
        if (i == 0)
            text += QStringLiteral(" （既定の表示）");
        Combo2->addItem(text);
    }
    Combo2->setCurrentIndex(0);
}

// --- reactions --------------------------------------------------------------------------------

void frmOption::connectReactions()
{
    for (int i = 0; i < kPageCount; ++i)
        connect(Option1(i), &QPushButton::toggled, this, [this, i](bool on) {
            if (on)
                Option1_Click(i);
        });
    for (int i = 0; i < 2; ++i)
        connect(Option5(i), &QPushButton::toggled, this, [this, i](bool on) {
            if (on)
                Option5_Click(i);
        });
    connect(Check1, &QCheckBox::toggled, this, &frmOption::Check1_Click);
    for (int i = 0; i < 5; ++i)
        connect(Check3(i), &QCheckBox::toggled, this, [this, i] { Check3_Click(i); });
    for (int i = 0; i < 8; ++i)
        connect(Option3(i), &QRadioButton::toggled, this, [this, i] { Option3_Click(i); });
    connect(chkUseSeiriPrev, &QCheckBox::toggled, this, &frmOption::chkUseSeiriPrev_Click);
    connect(Command11, &QPushButton::clicked, this, &frmOption::Command11_Click);
    connectChoosers();
    connect(Command4, &QPushButton::clicked, this, &frmOption::Command4_Click);
}

void frmOption::Option1_Click(int index)
{
    // Only the page in front is shown, so the keyboard never reaches the pages behind it.
    for (int i = 0; i < kPageCount; ++i)
        Frame1(i)->setVisible(i == index);
    Frame1(index)->raise();
    if (!Option1(index)->isChecked())
        Option1(index)->setChecked(true);
}

void frmOption::Option5_Click(int index)
{
    for (int i = 0; i < 2; ++i)
        Frame2(i)->setVisible(i == index);
    Frame2(index)->raise();
    if (!Option5(index)->isChecked())
        Option5(index)->setChecked(true);
}

void frmOption::Check1_Click()
{
    Frame3->setEnabled(Check1->isChecked());
}

void frmOption::Check3_Click(int index)
{
    const bool on = Check3(index)->isChecked();
    switch (index) {
    case 0:
        Combo4(0)->setEnabled(on);
        Check3(4)->setEnabled(on);
        break;
    case 1:
        Combo4(1)->setEnabled(on);
        break;
    case 2:
        Combo4(2)->setEnabled(on);
        break;
    case 3:
        Combo4(3)->setEnabled(on);
        Combo4(4)->setEnabled(on);
        break;
    default: // Check3(4), "0から数える": nothing else depends on it
        break;
    }
}

void frmOption::Option3_Click(int)
{
    const bool individual = !Option3(0)->isChecked();
    for (int i = 0; i < 3; ++i) {
        Frame6(i)->setEnabled(individual);
        Frame6(i)->setVisible(individual);
    }
}

void frmOption::chkUseSeiriPrev_Click()
{
    const bool on = chkUseSeiriPrev->isChecked();
    for (QGroupBox *frame : {Frame10, Frame7}) {
        frame->setEnabled(on);
        frame->setVisible(on);
    }
}

void frmOption::Command4_Click()
{
    SetProp();
    hide();
}

void frmOption::updatePreview()
{
    V_Edavo1->setBackColor(backColor(Command8(0)));
    V_Edavo1->setBaseForeColor(backColor(Command8(1)));
    V_Edavo1->setDegitForeColor(backColor(Command8(2)));
}
