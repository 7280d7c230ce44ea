// SPDX-License-Identifier: MIT
// frmCtl: design, load and close, scroll bars, preview area, options and version buttons.
#include "frmCtl.h"

#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/AppInfo.h"
#include "base/BgrColor.h"
#include "base/CtlSize.h"
#include "base/Sjis.h"
#include "base/Twips.h"
#include "core/AutoTrip.h"
#include "core/CtlKeys.h"
#include "core/DesktopWindow.h"
#include "core/Form1.h"
#include "core/OptionsView.h"
#include "core/Windows.h"
#include "display/ChimeiCtl_C2.h"
#include "panel/mdlModel.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "supportlib/MsgBox.h"
#include "supportlib/QVP4Res.h"

namespace {

QFont face(const QString &family, double points, bool bold = false)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Push-button look for the toggles that are check boxes (表示消去, 自動運行, >>): pressed in, a toggle
// is lit amber with bold text, so its state reads at a glance on the black panel.
const char *const kToggleStyle =
    "QCheckBox { background: #d4d0c8; color: black; border: 2px outset #f0f0f0; spacing: 0px; padding-left: 6px; }"
    "QCheckBox:checked { background: #ff9a00; color: black; font-weight: bold; border: 2px inset #804000; }"
    "QCheckBox:disabled { color: #808080; }"
    "QCheckBox:checked:disabled { background: #b08850; color: #604020; }"
    "QCheckBox::indicator { width: 0px; height: 0px; border: none; image: none; margin: 0px; }";

// A keypad key in its colour; a key that is locked (the clear display) is dimmed plainly.
QString keyStyle(const QString &background, const QString &pressed, const QString &disabled)
{
    return QStringLiteral("QPushButton { background: %1; color: black; border: 1px solid #808080; }"
                          "QPushButton:pressed { background: %2; }"
                          "QPushButton:disabled { background: %3; color: #3c3c3c; border: 1px solid #404040; }")
        .arg(background, pressed, disabled);
}

// A digit list whose rows are their digits' from edge to edge: each row exactly as wide as the
// list shows it (an item as wide as its text would otherwise reach under the scroll bar, or end
// short of it), and any point of a row is that row's digit. The chosen digit comes back into view
// once the pointer or the focus leaves the list, so the route and section entered stay readable.
class DigitList : public QListWidget
{
public:
    using QListWidget::QListWidget;
    void setRowHeight(int height) { m_rowHeight = height; }

    QModelIndex indexAt(const QPoint &point) const override
    {
        return QListWidget::indexAt(QPoint(digitColumn(), point.y()));
    }

protected:
    void updateGeometries() override
    {
        const QSize row(viewport()->width(), m_rowHeight);
        if (row.width() > 0 && row.height() > 0)
            for (int i = 0; i < count(); ++i)
                if (item(i)->sizeHint() != row)
                    item(i)->setSizeHint(row);
        QListWidget::updateGeometries();
    }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags flags) override
    {
        const QRect r = rect.normalized();
        QListWidget::setSelection(QRect(QPoint(digitColumn(), r.top()), QPoint(digitColumn(), r.bottom())), flags);
    }
    void leaveEvent(QEvent *event) override
    {
        QListWidget::leaveEvent(event);
        showChosen();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QListWidget::focusOutEvent(event);
        showChosen();
    }

private:
    int digitColumn() const { return count() > 0 ? visualItemRect(item(0)).center().x() : 0; }
    int m_rowHeight = 0;
    void showChosen()
    {
        const QList<QListWidgetItem *> chosen = selectedItems();
        if (!chosen.isEmpty())
            scrollToItem(chosen.first(), QAbstractItemView::EnsureVisible);
    }
};

const char *const kOptionStyle = "QPushButton { background: #d4d0c8; color: black; border: 2px outset #f0f0f0; }"
                                 "QPushButton:checked { background: #b8b4ac; border: 2px inset #808080; }";

// A horizontal bar with its largest value at the left end, whose every control goes the way it
// points: an arrow, a click beside the thumb, a key or the wheel towards the left raises the value,
// as dragging the thumb there does. Qt's step actions count in values, which on this bar point the
// other way.
class LeftHighScrollBar : public QScrollBar
{
public:
    explicit LeftHighScrollBar(QWidget *parent) : QScrollBar(Qt::Horizontal, parent)
    {
        setInvertedAppearance(true);
        // QScrollBar turns the wheel round for bars whose small values lie at the left.
        setInvertedControls(false);
        // QAbstractSlider emits actionTriggered after it has moved the position and before it
        // copies the position into the value. A slot may therefore replace the step with
        // setSliderPosition, and valueChanged fires once, for the corrected value.
        connect(this, &QAbstractSlider::actionTriggered, this, &LeftHighScrollBar::mirror);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys name directions: left, up, PageUp and Home go towards the left end.
        SliderAction action = SliderNoAction;
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            action = SliderSingleStepAdd;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            action = SliderSingleStepSub;
            break;
        case Qt::Key_PageUp:
            action = SliderPageStepAdd;
            break;
        case Qt::Key_PageDown:
            action = SliderPageStepSub;
            break;
        case Qt::Key_Home:
            action = SliderToMaximum;
            break;
        case Qt::Key_End:
            action = SliderToMinimum;
            break;
        default:
            QScrollBar::keyPressEvent(event);
            return;
        }
        // The action chosen above already means the wanted change of value, so mirror must stand
        // aside while triggerAction emits its signal. From 500, Left gives 501; without the flag
        // mirror would turn that into 499.
        m_byValue = true;
        triggerAction(action);
        m_byValue = false;
        event->accept();
    }

private:
    // The position has taken the action's step already; the value has not.
    void mirror(int action)
    {
        if (m_byValue)
            return;
        // Steps are counted from the value, which is still the old one. From 500, a single add
        // step has put the position at 501 and this sets it to 499. setSliderPosition keeps the
        // result within the range, so a page add from 50 on the speed bar stops at 1.
        const int v = value();
        switch (action) {
        case SliderSingleStepAdd:
            setSliderPosition(v - singleStep());
            break;
        case SliderSingleStepSub:
            setSliderPosition(v + singleStep());
            break;
        case SliderPageStepAdd:
            setSliderPosition(v - pageStep());
            break;
        case SliderPageStepSub:
            setSliderPosition(v + pageStep());
            break;
        // The ends change places too: the context menu's entry for the left edge sends
        // SliderToMinimum, and on this bar the left edge is the maximum.
        case SliderToMinimum:
            setSliderPosition(maximum());
            break;
        case SliderToMaximum:
            setSliderPosition(minimum());
            break;
        // SliderMove, sent while the thumb is dragged, already carries the position under the
        // pointer and passes unchanged.
        default:
            break;
        }
    }

    bool m_byValue = false;
};

// 133 by 175 pixels at 15 twips to the pixel.
constexpr int kPanelWidth = 1995, kPanelHeight = 2625; // twips
// The panels start at x = 4 and are 133 pixels wide, so they end at 137 and a gap of 5 pixels
// remains.
constexpr int kRightSide = 142;                        // pixels: left edge of the controls right of the panels

} // namespace

frmCtl::frmCtl(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCtl"));
    setWindowTitle(QStringLiteral("集中操作盤"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFont(face(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    buildDesign();
    autoTrip = new AutoTrip(this);
    new CtlKeys(this); // the keys of both windows
    // The frame's width is taken off once the window is shown.
    setFixedSize(Twips::toPixels(CtlSize::kClosedWidthTwips), CtlSize::kClientHeight);
    // A close box only, and no task-bar entry.
    DesktopWindow::keepFixedDialogHints(this, DesktopWindow::CloseBox::With);
    m_endSystem = [] {
        // End at once: a scroll cycle of the stop-name
        // display may be running in a nested loop that an ordinary quit would not leave.
        std::fflush(nullptr);
        // _Exit runs no destructors or exit handlers and need not write out buffered streams,
        // which is why fflush(nullptr) comes first. Whatever has to be saved must be saved before
        // this point, as queryUnload does.
        std::_Exit(0);
    };
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        // The system's own shutdown asks the same question; No cancels the shutdown.
        if (manager.allowsInteraction()) {
            // queryUnload returns false on No and also while its question is already open; both
            // cancel the shutdown. On Yes the default end leaves the process inside the call, so
            // the lines below are reached after a refusal, or when setEndSystem has installed an
            // end that returns.
            if (!queryUnload())
                manager.cancel();
            manager.release();
        }
    });
}

frmCtl::~frmCtl() = default;

// --- accessors ---

#define VED4_ARRAY_ACCESSOR(Type, Name)                                                                                \
    Type *frmCtl::Name(int index) const                                                                                \
    {                                                                                                                  \
        Q_ASSERT(index >= 0 && index < int(m_##Name.size()));                                                          \
        return (index >= 0 && index < int(m_##Name.size())) ? m_##Name[index] : nullptr;                               \
    }
// Frame1(0) stands for m_Frame1[0] with a range check: a bad index stops a debug build at the
// assertion and gives nullptr in a build without assertions. An entry also reads as nullptr until
// its build function has filled it.
VED4_ARRAY_ACCESSOR(QFrame, Frame1)
VED4_ARRAY_ACCESSOR(QListWidget, List2)
VED4_ARRAY_ACCESSOR(QListWidget, List3)
VED4_ARRAY_ACCESSOR(QPushButton, Command1)
VED4_ARRAY_ACCESSOR(QPushButton, CommandButton1)
VED4_ARRAY_ACCESSOR(QLabel, Label2)
VED4_ARRAY_ACCESSOR(QPushButton, Command2)
VED4_ARRAY_ACCESSOR(QPushButton, Option4)
VED4_ARRAY_ACCESSOR(QScrollBar, HScroll1)
VED4_ARRAY_ACCESSOR(QLabel, Label1)
#undef VED4_ARRAY_ACCESSOR

// --- design ---

void frmCtl::buildDesign()
{
    // Both panels have the same geometry, and Qt stacks a new child above its earlier siblings.
    // Changing the order of these two calls would put the keypad in front at start-up.
    buildKeypadPanel();
    buildListPanel(); // created last: the list panel lies in front until the settings are applied
    buildRightSide();
    buildPreviewArea();
}

static QLabel *caption(QWidget *parent, const QString &text, const QRect &geometry,
                       Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(align);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return label;
}

static QFrame *entryPanel(QWidget *parent, int index)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("Frame1(%1)").arg(index));
    frame->setFrameShape(QFrame::Box);
    // The panels lie on top of each other, so the front one must paint its background, or the one
    // behind would show through.
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    frame->setPalette(pal);
    frame->setGeometry(4, 4, Twips::toPixels(kPanelWidth), Twips::toPixels(kPanelHeight));
    return frame;
}

static QListWidget *digitList(QWidget *parent, const QString &name, const QPoint &at)
{
    auto *list = new DigitList(parent);
    list->setObjectName(name);
    list->setFont(face(QStringLiteral("ＭＳ ゴシック"), 12.75));
    list->setUniformItemSizes(true);
    for (int d = 0; d <= 9; ++d) {
        auto *item = new QListWidgetItem(QString::number(d), list);
        item->setTextAlignment(Qt::AlignCenter);
    }
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Three whole items show; a slim scroll bar (the list is one digit wide) shows there are more,
    // dark beside the white rows so that it is not taken for a part of the digit.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 7px; background: #404040; margin: 0px; border: none; }"
                       "QScrollBar::handle:vertical { background: #b0b0b0; min-height: 10px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    const int row = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : QFontMetrics(list->font()).height();
    list->setRowHeight(row);
    list->setGeometry(QRect(at, QSize(23, 3 * row + 2 * list->frameWidth())));
    list->setCurrentRow(-1);
    return list;
}

void frmCtl::buildListPanel()
{
    QFrame *panel = entryPanel(this, 0);
    m_Frame1[0] = panel;
    // Double clicks on the panel reach eventFilter through this; the panel itself is a plain
    // QFrame.
    panel->installEventFilter(this);
    caption(panel, QStringLiteral("系統設定"), QRect(4, 2, 125, 14), Qt::AlignCenter);
    caption(panel, QStringLiteral("系　統"), QRect(6, 16, 60, 13));
    // Five digits for the route and three for the section further down, the lengths RouteRules
    // gives as kRouteDigits and kSectionDigits. The counts must fit m_List2 and m_List3, which are
    // indexed by i.
    for (int i = 0; i < 5; ++i) {
        m_List2[i] = digitList(panel, QStringLiteral("List2(%1)").arg(i), QPoint(6 + i * 24, 29));
        connectDigitList(m_List2[i], [this, i] { List2_Click(i); });
    }
    caption(panel, QStringLiteral("区間"), QRect(6, 92, 60, 13));
    for (int i = 0; i < 3; ++i) {
        m_List3[i] = digitList(panel, QStringLiteral("List3(%1)").arg(i), QPoint(6 + i * 24, 105));
        connectDigitList(m_List3[i], [this, i] { List3_Click(i); });
    }
    auto *reset = new QPushButton(QStringLiteral("リセット"), panel);
    reset->setObjectName(QStringLiteral("Command1(0)"));
    reset->setGeometry(80, 141, 48, 24);
    connect(reset, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    m_Command1[0] = reset;
}

void frmCtl::buildKeypadPanel()
{
    QFrame *panel = entryPanel(this, 1);
    m_Frame1[1] = panel;
    panel->installEventFilter(this);

    const QFont fieldFont = face(QStringLiteral("ＭＳ ゴシック"), 14.25);
    const QRect fields[3] = {QRect(5, 5, 68, 24), QRect(74, 5, 10, 24), QRect(85, 5, 43, 24)};
    for (int i = 0; i < 3; ++i) {
        auto *field = new QLabel(i == 1 ? QStringLiteral("-") : QString(), panel);
        field->setObjectName(QStringLiteral("Label2(%1)").arg(i));
        field->setGeometry(fields[i]);
        field->setFont(fieldFont);
        field->setAlignment(i == 1 ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter));
        if (i != 1)
            field->setFrameShape(QFrame::Box);
        field->setStyleSheet(
            QStringLiteral("QLabel { color: %1; } QLabel:disabled { color: #603000; }").arg(bgrColor(0x0080FF).name()));
        m_Label2[i] = field;
    }

    // 7 8 9 / 4 5 6 / 1 2 3 / 0 系統 区間
    static constexpr int kOrder[12] = {7, 8, 9, 4, 5, 6, 1, 2, 3, 0, 10, 11};
    for (int slot = 0; slot < 12; ++slot) {
        const int index = kOrder[slot];
        QString text =
            index <= 9 ? QString::number(index) : (index == 10 ? QStringLiteral("系統") : QStringLiteral("区間"));
        auto *key = new QPushButton(text, panel);
        key->setObjectName(QStringLiteral("CommandButton1(%1)").arg(index));
        key->setGeometry(8 + (slot % 3) * 31, 34 + (slot / 3) * 28, 30, 27);
        if (index <= 9) {
            key->setFont(face(QStringLiteral("ＭＳ Ｐゴシック"), 15.75, true));
            key->setStyleSheet(
                keyStyle(bgrColor(0xE0E0E0).name(), QStringLiteral("#a0a0a0"), QStringLiteral("#6e6e6e")));
        } else {
            key->setFont(face(QStringLiteral("ＭＳ Ｐゴシック"), 8.25));
            key->setStyleSheet(
                keyStyle(bgrColor(0x00FFFF).name(), QStringLiteral("#c0c000"), QStringLiteral("#6e6e48")));
        }
        connect(key, &QPushButton::clicked, this, [this, index] { CommandButton1_Click(index); });
        m_CommandButton1[index] = key;
    }
    auto *reset = new QPushButton(QStringLiteral("リセット"), panel);
    reset->setObjectName(QStringLiteral("Command1(1)"));
    reset->setGeometry(8, 148, 92, 22);
    connect(reset, &QPushButton::clicked, this, [this] { Command1_Click(1); });
    m_Command1[1] = reset;
}

void frmCtl::buildRightSide()
{
    buildStepButtons();
    buildTapeGroup();
    buildBacklightButtons();
    buildDialogButtons();
    buildScrollBars();
    // Comes after buildScrollBars because Check4 lies inside the area of Frame6, in its lower
    // right corner. As the later sibling it is stacked above the frame; built earlier, it would be
    // covered and get no clicks.
    buildPreviewToggle();
}

// "データ戻し", "データ送り" and "表示消去".
void frmCtl::buildStepButtons()
{
    const int x = kRightSide;
    for (int i = 0; i < 2; ++i) {
        auto *step = new QPushButton(i == 0 ? QStringLiteral("データ戻し") : QStringLiteral("データ送り"), this);
        step->setObjectName(QStringLiteral("Command2(%1)").arg(i));
        step->setGeometry(x + i * 68, 4, 66, 26);
        step->setStyleSheet(
            QStringLiteral("QPushButton { background: #ffff00; color: black; border: 2px outset #ffffa0; }"
                           "QPushButton:pressed { border: 2px inset #808000; }"
                           "QPushButton:disabled { background: #c0c060; color: #606060; }"));
        step->setEnabled(false);
        connect(step, &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
        m_Command2[i] = step;
    }
    Check1 = new QCheckBox(QStringLiteral("表示消去"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(x + 138, 4, 69, 26);
    Check1->setStyleSheet(QString::fromLatin1(kToggleStyle));
    Check1->setEnabled(false);
    // clicked comes from the user or from click(), not from setChecked, so code can change the
    // check mark without running the handler.
    connect(Check1, &QCheckBox::clicked, this, &frmCtl::Check1_Click);
}

// The announcement group; mdlM_Tape drives its buttons.
void frmCtl::buildTapeGroup()
{
    const int x = kRightSide;
    grpM_Tape = new QGroupBox(QStringLiteral("音合使用不可"), this);
    grpM_Tape->setObjectName(QStringLiteral("grpM_Tape"));
    grpM_Tape->setGeometry(x, 32, 207, 44);
    grpM_Tape->setStyleSheet(QStringLiteral("QGroupBox { color: white; }"));
    grpM_Tape->setEnabled(false);
    // Pairs the address of a member pointer with the object name, so one loop can create a button
    // and store it in its public member. The order must match tapeText, and it also sets the place
    // from left to right: x = 5, 55, 105, 155.
    const std::pair<QPushButton **, const char *> tape[4] = {{&cmdTapeBack, "cmdTapeBack"},
                                                             {&cmdTapeNext, "cmdTapeNext"},
                                                             {&cmdTapeStop, "cmdTapeStop"},
                                                             {&cmdTapeSet, "cmdTapeSet"}};
    const QString tapeText[4] = {QStringLiteral("戻し"), QStringLiteral("送り"), QStringLiteral("■"),
                                 QStringLiteral("調整")};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QPushButton(tapeText[i], grpM_Tape);
        button->setObjectName(QString::fromLatin1(tape[i].second));
        button->setGeometry(5 + i * 50, 17, 48, 22);
        // A button disabled in its own right stays disabled when the group is enabled, so enabling
        // grpM_Tape alone makes none of the four usable.
        button->setEnabled(false);
        *tape[i].first = button;
    }
}

// "OFF", "ON1", "ON2".
void frmCtl::buildBacklightButtons()
{
    const int x = kRightSide;
    Frame2 = new QGroupBox(QStringLiteral("バックライト"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(x, 78, 110, 44);
    Frame2->setStyleSheet(QStringLiteral("QGroupBox { color: white; }"));
    Option4Group = new QButtonGroup(this);
    Option4Group->setExclusive(true);
    const QString lights[3] = {QStringLiteral("OFF"), QStringLiteral("ON1"), QStringLiteral("ON2")};
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(lights[i], Frame2);
        button->setObjectName(QStringLiteral("Option4(%1)").arg(i));
        button->setCheckable(true);
        button->setGeometry(5 + i * 34, 17, 32, 22);
        button->setStyleSheet(QString::fromLatin1(kOptionStyle));
        Option4Group->addButton(button, i);
        connect(button, &QPushButton::clicked, this, [this, i] { Option4_Click(qint16(i)); });
        m_Option4[i] = button;
    }
    // setChecked emits no clicked signal, so this shows OFF as the chosen button without calling
    // applyBacklight.
    m_Option4[0]->setChecked(true);
}

// "設定..." and "ﾊﾞｰｼﾞｮﾝ".
void frmCtl::buildDialogButtons()
{
    const int x = kRightSide;
    Command4 = new QPushButton(QStringLiteral("設定..."), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setGeometry(x + 114, 84, 45, 22);
    connect(Command4, &QPushButton::clicked, this, &frmCtl::Command4_Click);
    Command8 = new QPushButton(QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), this);
    Command8->setObjectName(QStringLiteral("Command8"));
    Command8->setGeometry(x + 161, 84, 46, 22);
    connect(Command8, &QPushButton::clicked, this, &frmCtl::Command8_Click);
}

// "ｽｸﾛｰﾙ速度", "ｽｸﾛｰﾙ間隔" and "深夜料金".
void frmCtl::buildScrollBars()
{
    const int x = kRightSide;
    Frame6 = new QFrame(this);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    Frame6->setGeometry(x, 124, 207, 62);
    caption(Frame6, QStringLiteral("ｽｸﾛｰﾙ速度"), QRect(0, 2, 56, 16));
    caption(Frame6, QStringLiteral("ｽｸﾛｰﾙ間隔"), QRect(0, 21, 56, 16));
    const int maxima[2] = {2000, 3000}, minima[2] = {1, 0};
    for (int i = 0; i < 2; ++i) {
        auto *bar = new LeftHighScrollBar(Frame6);
        bar->setObjectName(QStringLiteral("HScroll1(%1)").arg(i));
        bar->setRange(minima[i], maxima[i]);
        bar->setSingleStep(1);
        bar->setPageStep(100);
        bar->setValue(minima[i]);
        bar->setGeometry(58, 2 + i * 19, 110, 16);
        m_HScroll1[i] = bar;
        auto *value = caption(Frame6, QString::number(bar->value()), QRect(170, 2 + i * 19, 36, 16),
                              Qt::AlignRight | Qt::AlignVCenter);
        value->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        m_Label1[i] = value;
        // Connected after setRange and setValue: HScroll1_Change uses the label of its index and
        // the pointers of both bars, and m_HScroll1[1] is null until the second pass. A signal
        // from those earlier calls would run into a null pointer.
        connect(bar, &QScrollBar::valueChanged, this, [this, i] { HScroll1_Change(i); });
    }
    Check2 = new QCheckBox(QStringLiteral("深夜料金"), Frame6);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setGeometry(0, 42, 90, 18);
    Check2->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
}

// ">>", which opens the ticket preview.
void frmCtl::buildPreviewToggle()
{
    const int x = kRightSide;
    Check4 = new QCheckBox(QStringLiteral(">>"), this);
    Check4->setObjectName(QStringLiteral("Check4"));
    Check4->setGeometry(x + 172, 164, 35, 22);
    Check4->setStyleSheet(QString::fromLatin1(kToggleStyle));
    Check4->setToolTip(QStringLiteral("整理券プレビューを開きます"));
    connect(Check4, &QCheckBox::clicked, this, &frmCtl::Check4_Click);
}

void frmCtl::buildPreviewArea()
{
    // The preview starts 2 pixels beyond the closed width, so the closed window clips it away.
    // Check4_Click shows or hides it through the window's width alone, without touching these
    // widgets.
    const int x = Twips::toPixels(CtlSize::kClosedWidthTwips) + 2;
    Label4 = caption(this, QStringLiteral("整理券プレビュー"), QRect(x, 4, 220, 14));
    Label4->setObjectName(QStringLiteral("Label4"));
    picSeirikenPrev = new PictureBox(this);
    picSeirikenPrev->setObjectName(QStringLiteral("picSeirikenPrev"));
    picSeirikenPrev->move(x, 20);
    picSeirikenPrev->setImageSize(QSize(Twips::toPixels(3300), Twips::toPixels(1395)));
    picSeirikenPrev->installEventFilter(this);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // setImageSize has fixed the picture at 220 by 93 pixels (3300 by 1395 twips), so height() and
    // width() are valid before the window is shown. The box lands at y = 20 + 93 + 6 = 119.
    Combo1->setGeometry(x, 20 + picSeirikenPrev->height() + 6, picSeirikenPrev->width(), 22);

    MnuHide = new QMenu(this);
    MnuHide->setObjectName(QStringLiteral("MnuHide"));
    MnuHideCopy = MnuHide->addAction(QStringLiteral("コピー(&C)"));
    MnuHideCopy->setObjectName(QStringLiteral("MnuHideCopy"));
    connect(MnuHideCopy, &QAction::triggered, this, &frmCtl::MnuHideCopy_Click);
}

// Serves the three watched widgets: both entry panels and the preview picture. Returning true ends
// the event here; whatever is not handled goes on to the base class and then to the widget.
bool frmCtl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 2; ++i)
            if (watched == m_Frame1[i]) {
                // A double click that a child (a field, a caption) lets through reaches the panel
                // too; only one on the panel's own background switches.
                const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
                // Events passed up from a child arrive with the position converted to the panel's
                // coordinates, so childAt finds that child again and the switch is skipped.
                if (!m_Frame1[i]->childAt(at))
                    Frame1_DblClick(i);
                return true;
            }
    }
    if (watched == picSeirikenPrev && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::RightButton) {
            MnuHide->popup(press->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- window width ---

void frmCtl::setFrameWidthTwips(int twips)
{
    // The stored widths are those of the frame; keep the left edge where it is.
    auto apply = [this, twips] {
        setFixedWidth(Twips::toPixels(twips) - std::max(0, frameGeometry().width() - width()));
    };
    apply();
    // Until the window manager has framed the window its frame is its client area: again once it has.
    DesktopWindow::whenFramed(this, apply);
}

void frmCtl::Check4_Click()
{
    // A window that stands where it was placed widens towards the side of the screen with room,
    // and narrows back; one still being placed is placed by its new size.
    const QRect before = frameGeometry();
    const bool placed = isVisible() && DesktopWindow::placementSettled(this);
    QPoint to = before.topLeft();
    if (Check4->isChecked()) {
        setFrameWidthTwips(CtlSize::kOpenWidthTwips);
        Check4->setText(QStringLiteral("<<"));
        Check4->setToolTip(QStringLiteral("整理券プレビューを隠します"));
        to = DesktopWindow::widenedPosition(before, frameGeometry().width(), DesktopWindow::screenAreas());
        m_previewShift = before.left() - to.x();
    } else {
        setFrameWidthTwips(CtlSize::kClosedWidthTwips);
        Check4->setText(QStringLiteral(">>"));
        Check4->setToolTip(QStringLiteral("整理券プレビューを開きます"));
        to.rx() += m_previewShift;
        to = DesktopWindow::reachablePosition(QRect(to, frameGeometry().size()),
                                              geometry().top() - frameGeometry().top(), DesktopWindow::screenAreas());
        m_previewShift = 0;
    }
    if (placed && to != before.topLeft())
        DesktopWindow::placeFrame(this, [to](QSize) { return to; });
}

void frmCtl::MnuHideCopy_Click()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Copies the buffer in device pixels: on a screen with pixel ratio 2 the 220 by 93 picture
    // becomes one of 440 by 186.
    clipboard->setPixmap(picSeirikenPrev->image());
}

// --- load and close ---

void frmCtl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the window is hidden and reopened. A second Form_Load would
    // connect the tape buttons again, and one click would then run its handler twice. The flag is
    // set before the call, so a show event raised during Form_Load does not start it anew.
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
}

void frmCtl::closeEvent(QCloseEvent *event)
{
    // Qt must not close the window by itself: after No it stays, and after Yes queryUnload hides
    // it and ends the system.
    event->ignore();
    queryUnload();
}

void frmCtl::Form_Load()
{
    setFrameWidthTwips(Check4->isChecked() ? CtlSize::kOpenWidthTwips : CtlSize::kClosedWidthTwips);
    Windows::form1()->setWindowTitle(AppInfo::mainWindowCaption());

    // Rounded keys, slightly inside their design size.
    for (QPushButton *key : m_CommandButton1) {
        QBitmap mask(key->size());
        mask.fill(Qt::color0);
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.drawRoundedRect(QRect(QPoint(2, 2), QPoint(27, 24)), 1, 1);
        painter.end();
        key->setMask(mask);
    }

    connect(cmdTapeNext, &QPushButton::clicked, this, [this] { m_tape.cmdTapeNext_Click(); });
    connect(cmdTapeBack, &QPushButton::clicked, this, [this] { m_tape.cmdTapeBack_Click(); });
    connect(cmdTapeStop, &QPushButton::clicked, this, [this] { m_tape.cmdTapeStop_Click(); });
    connect(cmdTapeSet, &QPushButton::clicked, this, [this] { m_tape.cmdTapeSet_Click(); });
    m_tape.InitSpeech();

    // The stop-name display takes the bars' values now, as their labels show them: the stored ones
    // may equal these, and then no change would bring them over.
    HScroll1_Change(0);
    HScroll1_Change(1);
}

bool frmCtl::queryUnload()
{
    // A second close request while the question is open is the same request.
    if (m_closing)
        return false;
    m_closing = true;
    const auto answer =
        MsgBox::show(this, QStringLiteral("ミチシルベを終了しますか？"), QStringLiteral("ミチシルベの終了確認"),
                     QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        m_closing = false;
        return false;
    }
    Windows::form1()->ChimeiCtl->SetChimei(QString());
    mdlSndAPI::CloseAllSnd();
    m_tape.ReleaseSpeech();
    Windows::writeSettingsFile();
    endSystem();
    return true;
}

void frmCtl::endSystem()
{
    // Hidden first, so no window is left on the screen if the end function returns or takes time.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
    // setEndSystem may have stored an empty function, and calling one throws
    // std::bad_function_call.
    if (m_endSystem)
        m_endSystem();
}

void frmCtl::HScroll1_Change(int index)
{
    m_Label1[index]->setText(QString::number(m_HScroll1[index]->value()));
    ChimeiCtl_C2 *chimei = Windows::form1()->ChimeiCtl;
    chimei->setSpeed(qint16(m_HScroll1[0]->value()));
    chimei->setScrollStartWait(qint32(m_HScroll1[1]->value()));
}

void frmCtl::Option4_Click(qint16 k)
{
    mdlModel::applyBacklight(k);
}

void frmCtl::Command4_Click()
{
    Form1 *form = Windows::form1();
    form->setEnabled(false);
    setEnabled(false);
    Windows::options()->showModal();
    // Left only through OK: what it applied is written now, as the close would write it, so a run
    // that ends any other way keeps it too.
    Windows::writeSettingsFile();
    form->setEnabled(true);
    setEnabled(true);
    showCurrentStopName();
}

QString frmCtl::versionText()
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("機種：") + AppInfo::programName() + crlf              //
           + QStringLiteral("バージョン：4.0.0  ServiceRelease 1") + crlf + crlf //
           + QStringLiteral("配布：ved4 プロジェクト") + crlf                    //
           + QStringLiteral("開発：ved4 プロジェクトの開発者一同 ")              //
           + QString::number(QDate::currentDate().year()) + crlf                 //
           + QStringLiteral("設定ファイル：") + AppInfo::settingsFile(QStringLiteral(".in4")) + crlf;
}

void frmCtl::Command8_Click()
{
    Form1 *form = Windows::form1();
    form->setEnabled(false);
    Call_dlg110(this, 1, Sjis::encode(versionText()).bytes);
    form->setEnabled(true);
}
