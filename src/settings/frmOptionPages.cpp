// SPDX-License-Identifier: MIT
// The six pages of the options dialog: every control with its caption, items and initial state.
// Coordinates are logical pixels inside each page (8000 x 5000 twips).
#include "settings/frmOption.h"

#include "display/V_Edavo.h"
#include "settings/frmOptionBuild.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTextLayout>

using namespace frmOptionBuild;

namespace {

// The captions are UTF-8 literals, so they must be decoded as UTF-8; a Latin-1 conversion would
// turn each Japanese character into several wrong ones.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString ideographicSpaces(int n)
{
    // U+3000 is the full-width blank. A run of n of them holds open a space in a caption, over
    // which a list is laid later.
    return QString(n, QChar(0x3000));
}

QString spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

// Runs of blanks (spaces and ideographic spaces) of two or more characters: the gaps a list is
// laid over. Pairs of (start, length).
QList<QPair<int, int>> gapsOf(const QString &text)
{
    // Positions count QChar units. Both kinds of blank join into one run: "データの" followed by 3
    // ideographic spaces, 2 spaces and 5 ideographic spaces gives the entry (4, 10).
    QList<QPair<int, int>> gaps;
    int i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char(' ') || text[i] == QChar(0x3000)) {
            int j = i;
            while (j < text.size() && (text[j] == QLatin1Char(' ') || text[j] == QChar(0x3000)))
                ++j;
            // A single blank is ordinary spacing and gets no entry. Counting it would shift the
            // gap numbers that placeOverlays passes.
            if (j - i >= 2)
                gaps.append({i, j - i});
            // Scanning resumes behind the run, so each run is looked at once and i moves on even
            // when the run was too short to keep.
            i = j;
        } else {
            ++i;
        }
    }
    return gaps;
}

// Lays list over the gap-th gap of a one-line check box caption.
void overlayOnCheckBox(QCheckBox *box, QComboBox *list, int gap)
{
    // The position comes from the box's own geometry, font and text, so these must be final before
    // the call. The list must have the same parent as the box, because box->x() and box->y() are
    // relative to that parent.
    const QString text = box->text();
    const auto gaps = gapsOf(text);
    // Q_ASSERT vanishes in release builds, so the caller has to pass a gap number that the caption
    // really contains.
    Q_ASSERT(gap < gaps.size());
    QStyleOptionButton opt;
    opt.initFrom(box);
    opt.text = text;
    // The style says where the caption starts behind the check mark. That offset differs between
    // styles, so it is asked for rather than fixed.
    const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    const QFontMetrics fm(box->font());
    // Both edges are widths of the caption measured from its start, so a later gap needs no sum
    // over the earlier ones. In Check3(3) gap 1 is (20, 8): x0 is the width of the first 20
    // characters and x1 that of the first 28.
    const int x0 = fm.horizontalAdvance(text.left(gaps[gap].first));
    const int x1 = fm.horizontalAdvance(text.left(gaps[gap].first + gaps[gap].second));
    const int h = 20;
    // The list is centred on the box's height: in a box 24 high it starts 2 pixels below the top
    // edge.
    list->setGeometry(box->x() + contents.left() + x0, box->y() + (box->height() - h) / 2, x1 - x0, h);
    // The list overlaps its sibling, so it must be on top to be seen and to get the mouse clicks
    // that fall on the gap.
    list->raise();
}

// Lays list over the first gap of a word-wrapped, top-aligned label, on the line where the gap
// begins (the label is laid out exactly as it draws plain text).
void overlayOnLabel(QLabel *label, QComboBox *list)
{
    // The text is broken into lines again here, with the label's font and width, to learn on which
    // line the gap falls and at which x. The label must therefore have its final width before the
    // call.
    const QString text = label->text();
    const auto gaps = gapsOf(text);
    Q_ASSERT(!gaps.isEmpty());
    const int from = gaps[0].first;
    const int to = from + gaps[0].second;
    const QRect r = label->contentsRect();
    QTextLayout layout(text, label->font());
    QTextOption option(Qt::AlignLeft);
    // The wrap mode must match the label's word wrap; otherwise the lines break at other places
    // and the list lands beside its gap.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const QFontMetrics fm(label->font());
    layout.beginLayout();
    qreal y = 0;
    QRect gapRect;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before textLength() is read, because it decides how many
        // characters the line takes.
        line.setLineWidth(r.width());
        line.setPosition(QPointF(0, y));
        const int start = line.textStart();
        const int end = start + line.textLength();
        // Only the line that holds the first character of the gap counts. The isNull() test keeps
        // that first result while the loop goes on through the remaining lines.
        if (gapRect.isNull() && from >= start && from < end) {
            const int x0 = qRound(line.cursorToX(from));
            // A gap may run on past the line's end, so its right edge is cut at the end of the
            // line and, below, at the label's width.
            const int x1 = qRound(line.cursorToX(qMin(to, end)));
            gapRect = QRect(x0, qRound(y), qMin(x1, r.width()) - x0, qRound(line.height()));
        }
        // Each further line starts below the height and leading of the ones before it, so an error
        // here would grow with every line.
        y += line.height() + fm.leading();
    }
    layout.endLayout();
    const int h = 20;
    list->setGeometry(label->x() + r.left() + gapRect.left(),
                      label->y() + r.top() + gapRect.top() + (gapRect.height() - h) / 2, gapRect.width(), h);
    list->raise();
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &geometry, bool wrap = false,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = make<QLabel>(parent, name, geometry);
    l->setText(text);
    l->setWordWrap(wrap);
    // A wrapped label ignores align and is set top left. overlayOnLabel depends on this, since it
    // counts the lines from the top of the contents.
    l->setAlignment(wrap ? (Qt::AlignLeft | Qt::AlignTop) : align);
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *b = make<QPushButton>(parent, name, geometry);
    b->setText(text);
    // In a QDialog push buttons are auto-default unless told otherwise, and Enter in a text box
    // could then press one of them, such as a file chooser.
    b->setAutoDefault(false);
    return b;
}

QPushButton *colorButton(QWidget *parent, const QString &name, int color, const QRect &geometry)
{
    // The button has no caption; its background colour is what it shows.
    auto *b = button(parent, name, QString(), geometry);
    frmOption::setBackColor(b, color);
    return b;
}

QGroupBox *frame(QWidget *parent, const QString &name, const QString &title, const QRect &geometry)
{
    auto *f = make<QGroupBox>(parent, name, geometry);
    f->setTitle(title);
    return f;
}

// R can be replaced by another radio button class, as page 4 does for its two long captions, while
// the result keeps its exact type.
template <typename R = QRadioButton>
R *option(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *o = make<R>(parent, name, geometry);
    o->setText(text);
    return o;
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *c = make<QCheckBox>(parent, name, geometry);
    c->setText(text);
    return c;
}

QComboBox *list(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *c = make<QComboBox>(parent, name, geometry);
    // A longer list scrolls after 15 rows instead of opening further.
    c->setMaxVisibleItems(15);
    return c;
}

// Page contents start below the frame's caption and keep this margin to its sides.
constexpr int kLeft = 8;
// 533 is the page width of 8000 twips at 15 twips per pixel, rounded down. With 8 pixels off each
// side, 517 are left for the contents.
constexpr int kWidth = 533 - 2 * kLeft;

} // namespace

// --- page 0: data folders ---------------------------------------------------------------------

void frmOption::buildPage0()
{
    QGroupBox *page = Frame1(0);
    static const char *const labels[2] = {"運賃データ(*.hy3)のあるフォルダー：",
                                          "放送用データ(*****Tp.csv)のあるフォルダー："};
    static const char *const openers[2] = {"上記運賃データの場所をエクスプローラで開く",
                                           "上記放送用データの場所をエクスプローラで開く"};
    for (int i = 0; i < 2; ++i) {
        // The two blocks start at 28 and 138. In each, the text box ends at x = 485 and the
        // chooser button starts at 489, which leaves 4 pixels between them.
        const int top = 28 + i * 110;
        m_Label3[i] = label(page, arrayName("Label3", i), u(labels[i]), QRect(kLeft + 4, top, 400, 18));
        m_Text2[i] = make<QLineEdit>(page, arrayName("Text2", i), QRect(kLeft + 4, top + 20, kWidth - 44, 22));
        m_Command3[i] =
            button(page, arrayName("Command3", i), QStringLiteral("..."), QRect(kLeft + kWidth - 36, top + 20, 30, 22));
        m_Command10[i] = button(page, arrayName("Command10", i), u(openers[i]), QRect(kLeft + 4, top + 50, 300, 26));
    }
}

// --- page 1: ticket numbers and panel ----------------------------------------------------------

void frmOption::buildPage1()
{
    QGroupBox *page = Frame1(1);
    Check1 = check(page, QStringLiteral("Check1"), u("整理券番号自動表示機能を使用"), QRect(kLeft + 4, 18, 250, 20));
    Check1->setChecked(true);

    // Frame3 holds the backlight and number settings as its children, so their coordinates count
    // from the frame's corner and not from the page's.
    Frame3 = make<QFrame>(page, QStringLiteral("Frame3"), QRect(kLeft, 40, 257, 178));
    Frame3->setFrameShape(QFrame::Box);
    Frame3->setFrameShadow(QFrame::Sunken);
    Label15 = label(Frame3, QStringLiteral("Label15"),
                    u("※ユーザーパネルに直接番号をデザインしている場合には上記チェックをOFFにしてください。"),
                    QRect(6, 5, 245, 44), true);
    m_Label4[1] =
        label(Frame3, arrayName("Label4", 1), u("整理券番号のバックライトカラー(文字色)"), QRect(6, 54, 245, 16));
    static const char *const states[3] = {"OFF：", "ON1：", "ON2："};
    static const int startColors[3] = {0x008000, 0x00C000, 0x00C000};
    for (int i = 0; i < 3; ++i) {
        const int x = 6 + i * 82;
        // The array index is shifted by 2 because Label4(1) is the heading above: the three states
        // use Label4(2) to Label4(4), and Label4(5) is the next heading.
        m_Label4[2 + i] = label(Frame3, arrayName("Label4", 2 + i), u(states[i]), QRect(x, 74, 34, 20), false,
                                Qt::AlignRight | Qt::AlignVCenter);
        m_Command5[i] = colorButton(Frame3, arrayName("Command5", i), startColors[i], QRect(x + 36, 74, 36, 20));
    }
    m_Label4[5] = label(Frame3, arrayName("Label4", 5), u("整理券番号表示設定"), QRect(6, 104, 245, 16));
    Combo2 = list(Frame3, QStringLiteral("Combo2"), QRect(6, 122, 243, 22));
    Check2 = check(Frame3, QStringLiteral("Check2"), u("数字が1桁の番号は頭に0を付け足す"), QRect(6, 150, 245, 20));

    Frame4 = frame(page, QStringLiteral("Frame4"), u("本体パネル"), QRect(kLeft + 263, 18, kWidth - 263, 248));
    // Radio buttons with the same parent exclude each other. Option3(0) and Option3(1) sit
    // directly in Frame4 and form one choice, apart from the pairs in the Frame6 boxes.
    m_Option3[0] =
        option(Frame4, arrayName("Option3", 0), u("内蔵しているパネルを自動で割り当てる"), QRect(8, 18, 240, 18));
    m_Option3[1] = option(Frame4, arrayName("Option3", 1), u("個別に設定する"), QRect(8, 38, 240, 18));
    m_Option3[0]->setChecked(true);

    static const char *const titles[3] = {"バックライトOFF時の画像：", "ON1の画像：", "ON2の画像："};
    // (built-in, user) option indexes of each state's pair
    static const int pairs[3][2] = {{7, 6}, {3, 2}, {4, 5}};
    for (int i = 0; i < 3; ++i) {
        // Each pair needs a group box of its own. With a common parent all six buttons would be
        // one choice, and checking one state's button would clear the others.
        QGroupBox *f = frame(Frame4, arrayName("Frame6", i), u(titles[i]), QRect(6, 60 + i * 62, 242, 60));
        m_Frame6[i] = f;
        auto *builtIn = option(f, arrayName("Option3", pairs[i][0]), u("内蔵"), QRect(8, 17, 50, 18));
        auto *user = option(f, arrayName("Option3", pairs[i][1]), u("ユーザーパネル"), QRect(64, 17, 120, 18));
        builtIn->setChecked(true);
        m_Option3[pairs[i][0]] = builtIn;
        m_Option3[pairs[i][1]] = user;
        m_txtSelectPanel[i] = make<QLineEdit>(f, arrayName("txtSelectPanel", i), QRect(8, 36, 196, 20));
        m_Command6[i] = button(f, arrayName("Command6", i), QStringLiteral("..."), QRect(208, 36, 26, 20));
    }

    Label12 = make<QLabel>(page, QStringLiteral("Label12"), QRect(kLeft, 272, kWidth, 54));
    // A label paints no background by default, so the yellow palette entry would not show without
    // this.
    Label12->setAutoFillBackground(true);
    QPalette yellow = Label12->palette();
    yellow.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0x00));
    Label12->setPalette(yellow);
    m_Label5[1] =
        label(page, arrayName("Label5", 1),
              u("※ユーザーパネルには、現在の機種に対応の画像をご使用ください。大きいパネルの場合、はみ出た部分"
                "（右・下）が切り取られます。逆に小さいパネルの場合は左上から表示され、余白部分はグレーになり"
                "ますのでご注意ください。"),
              QRect(kLeft + 4, 276, kWidth - 8, 48), true);
    // The text label lies on the yellow Label12, which is its sibling and not its parent, so the
    // stacking order has to keep the text in front.
    m_Label5[1]->raise();
}

// --- page 2: digit elements and information digits ---------------------------------------------

void frmOption::buildPage2()
{
    QGroupBox *page = Frame1(2);
    QGroupBox *colours = frame(page, arrayName("Frame5", 0),
                               u("デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）"),
                               QRect(kLeft, 18, kWidth, 94));
    m_Frame5[0] = colours;
    static const char *const names[3] = {"背景色：", "未発光時の文字色：", "発光時の文字色："};
    static const int startColors[3] = {0x808080, 0x969696, 0x72D2F8};
    for (int i = 0; i < 3; ++i) {
        const int top = 20 + i * 24;
        m_Label6[i] = label(colours, arrayName("Label6", i), u(names[i]), QRect(10, top, 120, 20), false,
                            Qt::AlignRight | Qt::AlignVCenter);
        m_Command8[i] = colorButton(colours, arrayName("Command8", i), startColors[i], QRect(134, top, 40, 20));
    }
    m_Label6[3] = label(colours, arrayName("Label6", 3), u("プレビュー"), QRect(230, 20, 80, 18));
    // The preview is owned by its parent frame. Only its position is set here, with move(); no
    // size is given.
    V_Edavo1 = new V_Edavo(colours);
    V_Edavo1->setObjectName(QStringLiteral("V_Edavo1"));
    V_Edavo1->setUserSet(false); // no settings dialog on double-click
    V_Edavo1->move(230, 42);

    QGroupBox *info = frame(page, arrayName("Frame5", 1), u("情報用数字の設定"), QRect(kLeft, 118, kWidth, 210));
    m_Frame5[1] = info;
    // The 2 spaces and 6 ideographic spaces make one gap of 8 characters, into which placeOverlays
    // lays the list of cells. Changing the number of blanks changes the width of that list.
    const QString cellTail = spaces(2) + ideographicSpaces(6) + u("コマ目に表示する。");
    m_Check3[0] =
        check(info, arrayName("Check3", 0),
              u("停留所の順番（区間・個数）を、") + ideographicSpaces(6) + spaces(2) + u("コマ目に表示する。"),
              QRect(10, 20, 490, 24));
    m_Check3[4] = check(info, arrayName("Check3", 4), u("0から数える"), QRect(30, 44, 200, 20));
    m_Check3[1] = check(info, arrayName("Check3", 1), u("整理券番号を、") + cellTail, QRect(10, 70, 490, 24));
    m_Check3[2] = check(info, arrayName("Check3", 2), u("系統番号を、") + cellTail, QRect(10, 98, 490, 24));
    // This caption has two gaps. The first, at character 4, takes the column list Combo4(4); the
    // second, at character 20, takes the cell list Combo4(3).
    m_Check3[3] =
        check(info, arrayName("Check3", 3),
              u("データの") + ideographicSpaces(3) + spaces(2) + ideographicSpaces(5) + u("列目の値を、") + cellTail,
              QRect(10, 126, 490, 24));
    // The lists get an empty rectangle for now, because their place depends on the measured
    // captions; placeOverlays sets it. They are children of info like the check boxes, which that
    // calculation requires.
    for (int i = 0; i < 5; ++i)
        m_Combo4[i] = list(info, arrayName("Combo4", i), QRect());
    for (int i = 0; i < 5; ++i)
        m_Combo4[i]->setEnabled(false);
    // The option to count from 0 starts disabled together with the lists.
    m_Check3[4]->setEnabled(false);

    Label7 = label(info, QStringLiteral("Label7"),
                   u("デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして設定してください。また、これら"
                     "情報用数字は運賃の表示よりも優先されます。"),
                   QRect(10, 158, kWidth - 20, 44), true);
}

// --- page 3: stop-name display -----------------------------------------------------------------

void frmOption::buildPage3()
{
    QGroupBox *page = Frame1(3);
    const QString bold = u("太字（表示の不具合はサポート対象外）");

    Frame11 = frame(page, QStringLiteral("Frame11"), u("停名部分の設定"), QRect(kLeft, 18, kWidth, 132));
    m_Label8[0] = label(Frame11, arrayName("Label8", 0), u("背景色："), QRect(10, 22, 120, 20), false,
                        Qt::AlignRight | Qt::AlignVCenter);
    m_Command9[0] = colorButton(Frame11, arrayName("Command9", 0), 0x808080, QRect(134, 22, 40, 20));
    m_Label8[1] = label(Frame11, arrayName("Label8", 1), u("文字色："), QRect(190, 22, 60, 20), false,
                        Qt::AlignRight | Qt::AlignVCenter);
    m_Command9[1] = colorButton(Frame11, arrayName("Command9", 1), 0x00FFFF, QRect(254, 22, 40, 20));
    Label9 = label(Frame11, QStringLiteral("Label9"), u("フォントオプション："), QRect(10, 54, 120, 20), false,
                   Qt::AlignRight | Qt::AlignVCenter);
    Combo3 = list(Frame11, QStringLiteral("Combo3"), QRect(134, 53, 300, 22));
    Combo3->addItems({u("ゴシック体"), u("明朝体"), u("漢字はゴシック、それ以外は明朝"),
                      u("漢字は明朝、それ以外はゴシック"), u("英数字はゴシック、それ以外は明朝")});
    // A QComboBox selects its first entry when items are added to an empty list. Index -1 takes
    // that back, so no font looks chosen before a value is set; Combo6 and Combo5 are treated
    // alike.
    Combo3->setCurrentIndex(-1);
    Check4 = check(Frame11, QStringLiteral("Check4"), bold, QRect(134, 88, 300, 20));

    Frame12 = frame(page, QStringLiteral("Frame12"), u("「次は」の表示設定(データの最初は「次は」は表示されません)"),
                    QRect(kLeft, 160, kWidth, 166));
    // The caption column is 146 wide here, against 120 in the frame above, so the controls of this
    // frame start at x = 154 and not at 134.
    Label17 = label(Frame12, QStringLiteral("Label17"), u("「次は」表示オプション："), QRect(4, 22, 146, 20), false,
                    Qt::AlignRight | Qt::AlignVCenter);
    Combo6 = list(Frame12, QStringLiteral("Combo6"), QRect(154, 21, 300, 22));
    Combo6->addItems({u("「次は」表示なし"), u("「次は」を表示（「は」が小さい）"), u("「次は」を表示（同じ大きさ）")});
    Combo6->setCurrentIndex(-1);
    m_Label8[2] = label(Frame12, arrayName("Label8", 2), u("「次は」の文字色："), QRect(4, 54, 146, 20), false,
                        Qt::AlignRight | Qt::AlignVCenter);
    m_Command9[2] = colorButton(Frame12, arrayName("Command9", 2), 0x00FFFF, QRect(154, 54, 40, 20));
    Label16 = label(Frame12, QStringLiteral("Label16"), u("フォントオプション："), QRect(4, 86, 146, 20), false,
                    Qt::AlignRight | Qt::AlignVCenter);
    Combo5 = list(Frame12, QStringLiteral("Combo5"), QRect(154, 85, 300, 22));
    Combo5->addItems({u("すべてゴシック体"), u("「は」だけ明朝体"), u("すべて明朝体"), u("「は」だけゴシック体")});
    Combo5->setCurrentIndex(-1);
    Check5 = check(Frame12, QStringLiteral("Check5"), bold, QRect(154, 120, 300, 20));
}

// --- page 4: sounds ----------------------------------------------------------------------------

void frmOption::buildPage4()
{
    QGroupBox *page = Frame1(4);

    // One sound row: label, text box and chooser button, inside parent.
    auto soundRow = [this](QWidget *parent, int labelIndex, const QString &caption, int soundIndex, int x, int top,
                           int labelWidth, int right) {
        // right is the row's right edge, and the text box takes what the label and button leave.
        // For the first row, with x = 12, labelWidth = 136 and right = 525, it starts at 148 and
        // is 347 wide, and the button starts at 498.
        m_Label1[labelIndex] = label(parent, arrayName("Label1", labelIndex), caption, QRect(x, top, labelWidth, 20));
        m_txtSelectSound[soundIndex] = make<QLineEdit>(parent, arrayName("txtSelectSound", soundIndex),
                                                       QRect(x + labelWidth, top, right - 30 - x - labelWidth, 20));
        m_cmdSelectSound[soundIndex] = button(parent, arrayName("cmdSelectSound", soundIndex), QStringLiteral("..."),
                                              QRect(right - 27, top, 26, 20));
    };
    soundRow(page, 0, u("系統設定時のサウンド："), 0, kLeft + 4, 18, 136, kLeft + kWidth);
    soundRow(page, 1, u("リセット時のサウンド："), 1, kLeft + 4, 40, 136, kLeft + kWidth);

    // Checkable push buttons do not exclude each other by themselves as radio buttons do; the
    // group makes them act like two tabs.
    m_subPageGroup = new QButtonGroup(this);
    m_subPageGroup->setExclusive(true);
    static const char *const subCaptions[2] = {"放送前のサウンド...", "送り・戻し時のサウンド..."};
    for (int i = 0; i < 2; ++i) {
        // Side by side: the step sounds (1) first, then the pre-announcement sounds (0).
        const int x = kLeft + (i == 1 ? 0 : 164);
        auto *b = button(page, arrayName("Option5", i), u(subCaptions[i]), QRect(x, 64, 160, 22));
        b->setCheckable(true);
        // The group id equals the index of the matching frame: 0 belongs to Frame2(0), before
        // announcements, and 1 to Frame2(1), the step sounds.
        m_subPageGroup->addButton(b, i);
        m_Option5[i] = b;
    }

    // Both sub-pages get this same rectangle and cover each other, so one has to be hidden while
    // the other is used. It ends just above the note at y = 304.
    const QRect subPage(kLeft - 4, 87, kWidth + 8, 216);
    const int inner = subPage.width() - 16;

    // Step sounds.
    QGroupBox *step = frame(page, arrayName("Frame2", 1), u("送り・戻し時のサウンド"), subPage);
    m_Frame2[1] = step;
    // The playback choice has its own frame, so Option6 does not exclude the Option2 buttons that
    // sit directly in the sub-page.
    Frame8 = frame(step, QStringLiteral("Frame8"), u("再生方法"), QRect(8, 15, inner, 50));
    m_Option6[0] = option(Frame8, arrayName("Option6", 0), u("同期再生(サウンドが完全に再生された後で運賃切り替え)"),
                          QRect(8, 15, inner - 16, 16));
    m_Option6[1] = option(Frame8, arrayName("Option6", 1), u("非同期再生(サウンドを再生しながら運賃切り替え)"),
                          QRect(8, 31, inner - 16, 16));
    m_Option6[1]->setChecked(true);
    m_Option2[0] = option(step, arrayName("Option2", 0), u("常に右記のサウンドを鳴らす"), QRect(8, 69, 176, 20));
    m_Option2[0]->setChecked(true);
    // Sound indexes do not follow the layout: 7 is the fixed step sound and 8 to 10 belong to the
    // values 1 to 3, while before announcements 3 is the fixed sound and 4 to 6 belong to the
    // values.
    m_txtSelectSound[7] = make<QLineEdit>(step, arrayName("txtSelectSound", 7), QRect(186, 69, inner - 208, 20));
    m_cmdSelectSound[7] =
        button(step, arrayName("cmdSelectSound", 7), QStringLiteral("..."), QRect(8 + inner - 26, 69, 26, 20));
    // The caption is too long for one line, hence the wrapping class and a height of 28 instead of
    // 20.
    m_Option2[1] = option<WrappingRadioButton>(
        step, arrayName("Option2", 1),
        u("運賃データ(*.hy3)の特定の列のデータから判断して、以下の指定したサウンドを鳴らす（指定した列のデータの内容が1"
          "～3以外の場合はサウンドは鳴りません）"),
        QRect(8, 91, inner, 28));
    // The width of 320 is provisional: placeOverlays narrows the label so that the line breaks
    // after "列目". The first run of blanks, 24 spaces and 9 ideographic spaces, is the gap for
    // Combo1.
    m_Label1[2] =
        label(step, arrayName("Label1", 2),
              u("運賃データの") + spaces(24) + ideographicSpaces(9) + u("列目") + spaces(21) + u("のデータが、"),
              QRect(28, 122, 320, 28), true);
    Combo1 = list(step, QStringLiteral("Combo1"), QRect());
    static const char *const values[3] = {"「1」の場合", "「2」の場合", "「3」の場合"};
    // Label and sound indexes advance together: value 1 gets Label1(3) and sound 8, value 3 gets
    // Label1(5) and sound 10. The rows start at 150, 171 and 192.
    for (int i = 0; i < 3; ++i)
        soundRow(step, 3 + i, u(values[i]), 8 + i, 44, 150 + i * 21, 76, 8 + inner);

    // Sounds before announcements.
    QGroupBox *announce =
        frame(page, arrayName("Frame2", 0),
              u("放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。"), subPage);
    m_Frame2[0] = announce;
    Frame9 = frame(announce, QStringLiteral("Frame9"), u("再生方法"), QRect(8, 15, inner, 50));
    m_Option7[0] = option(Frame9, arrayName("Option7", 0), u("同期再生(サウンドが完全に再生された後で放送開始)"),
                          QRect(8, 15, inner - 16, 16));
    m_Option7[1] = option(Frame9, arrayName("Option7", 1), u("非同期再生(サウンドを再生しながら放送開始)"),
                          QRect(8, 31, inner - 16, 16));
    m_Option7[0]->setChecked(true);
    m_Option2[2] = option(announce, arrayName("Option2", 2), u("常に右記のサウンドを鳴らす"), QRect(8, 69, 176, 20));
    m_Option2[2]->setChecked(true);
    m_txtSelectSound[3] = make<QLineEdit>(announce, arrayName("txtSelectSound", 3), QRect(186, 69, inner - 208, 20));
    m_cmdSelectSound[3] =
        button(announce, arrayName("cmdSelectSound", 3), QStringLiteral("..."), QRect(8 + inner - 26, 69, 26, 20));
    m_Option2[3] = option<WrappingRadioButton>(
        announce, arrayName("Option2", 3),
        u("放送データ(*.Tp.csv)内のフラグから判断して、以下の指定したサウンドを鳴らす（フラグの内容が1～3以外の場合はサ"
          "ウンドは鳴りません）"),
        QRect(8, 91, inner, 28));
    // Here value 1 gets Label1(9) and sound 4. The rows start higher than among the step sounds,
    // at 124, because no column caption stands above them.
    for (int i = 0; i < 3; ++i)
        soundRow(announce, 9 + i, u(values[i]), 4 + i, 44, 124 + i * 22, 76, 8 + inner);

    m_Label1[7] =
        label(page, arrayName("Label1", 7),
              u("「放送前のサウンド」再生時は、停名のスクロールが停止することがありますので、あらかじめご了承く"
                "ださい。"),
              QRect(kLeft + 4, 304, kWidth - 8, 28), true);
}

QList<QWidget *> frmOption::overlayCaptions() const
{
    // These are the captions that placeOverlays measures. A caption that gains or loses a list
    // there has to be added or removed here too.
    return {m_Check3[0], m_Check3[1], m_Check3[2], m_Check3[3], m_Label1[2]};
}

void frmOption::placeOverlays()
{
    // Pages 2 and 4 must be built before this runs. It can be repeated, for instance after a font
    // change, since each position is worked out anew from the captions and not from the lists'
    // earlier places.
    overlayOnCheckBox(m_Check3[0], m_Combo4[0], 0);
    overlayOnCheckBox(m_Check3[1], m_Combo4[1], 0);
    overlayOnCheckBox(m_Check3[2], m_Combo4[2], 0);
    // The indexes cross over here: the first gap of Check3(3) takes Combo4(4), the data column,
    // and the second takes Combo4(3), the cell.
    overlayOnCheckBox(m_Check3[3], m_Combo4[4], 0);
    overlayOnCheckBox(m_Check3[3], m_Combo4[3], 1);

    // Label1(2) is as wide as its first line up to "列目": the blanks after it break the line, so
    // the sentence goes on below ("のデータが、").
    QLabel *column = m_Label1[2];
    const QString text = column->text();
    // "列目" starts at character 39, after 6 characters of text and 33 blanks, so the first line
    // ends at 41. The caption must keep this word, or indexOf() returns -1 and the width shrinks
    // to one character.
    const int firstLineEnd = text.indexOf(u("列目")) + 2;
    const int width = QFontMetrics(column->font()).horizontalAdvance(text.left(firstLineEnd)) + 4;
    // The margins are added because the text is wrapped inside the contents rectangle. The resize
    // has to come before overlayOnLabel, which breaks the lines at the width it finds.
    column->resize(width + column->contentsMargins().left() + column->contentsMargins().right(), column->height());
    overlayOnLabel(column, Combo1);
}

// --- page 5: ticket preview --------------------------------------------------------------------

namespace {
// The clear button's cross, drawn: the symbol face of the original design does not exist here.
QIcon crossIcon()
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
    p.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
    // The painter has to finish before the pixmap is handed to the icon.
    p.end();
    QIcon icon(pm);
    QPixmap grey(12, 12);
    grey.fill(Qt::transparent);
    QPainter g(&grey);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::gray, 1.6, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
    g.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
    g.end();
    // The grey cross is registered for the disabled state, so the button shows it instead of a
    // version derived from the black one.
    icon.addPixmap(grey, QIcon::Disabled);
    return icon;
}
} // namespace

void frmOption::buildPage5()
{
    QGroupBox *page = Frame1(5);
    chkUseSeiriPrev = check(page, QStringLiteral("chkUseSeiriPrev"), u("整理券プレビュー機能を使用する"),
                            QRect(kLeft + 4, 18, 300, 20));

    Frame10 = frame(page, QStringLiteral("Frame10"), u("整理券プラグイン設定"), QRect(kLeft, 40, kWidth, 170));
    Label2 = label(Frame10, QStringLiteral("Label2"),
                   u("整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）："),
                   QRect(8, 16, kWidth - 16, 18));
    txtSeiriPlgDir = make<QLineEdit>(Frame10, QStringLiteral("txtSeiriPlgDir"), QRect(8, 36, kWidth - 76, 22));
    Command1 = button(Frame10, QStringLiteral("Command1"), QStringLiteral("..."), QRect(kWidth - 64, 36, 28, 22));
    Command11 = button(Frame10, QStringLiteral("Command11"), QString(), QRect(kWidth - 34, 36, 24, 22));
    Command11->setIcon(crossIcon());
    Command11->setToolTip(u("プラグインの指定を解除します"));
    Label11 = label(Frame10, QStringLiteral("Label11"), u("上記プラグインのプロパティ："), QRect(8, 62, 240, 16));
    List1 = make<QListWidget>(Frame10, QStringLiteral("List1"), QRect(8, 80, 250, 84));
    Label13 = label(Frame10, QStringLiteral("Label13"), u("上記プラグインの特記事項："), QRect(266, 62, 240, 16));
    txtPlginComment =
        make<QPlainTextEdit>(Frame10, QStringLiteral("txtPlginComment"), QRect(266, 80, kWidth - 276, 84));
    // Read-only stops typing, but the program can still set the text, as SetPlgin and
    // Command11_Click do. The grey Base colour below makes the state visible.
    txtPlginComment->setReadOnly(true);
    txtPlginComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette grey = txtPlginComment->palette();
    grey.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    txtPlginComment->setPalette(grey);

    Frame7 = frame(page, QStringLiteral("Frame7"),
                   u("日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）"),
                   QRect(kLeft, 212, kWidth, 116));
    m_Option4[0] =
        option(Frame7, arrayName("Option4", 0), u("システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"),
               QRect(8, 16, kWidth - 16, 18));
    m_Option4[0]->setChecked(true);
    m_Option4[1] = option(Frame7, arrayName("Option4", 1), u("システムの日付を使用（系統設定した時点の日付を保持）"),
                          QRect(8, 35, kWidth - 16, 18));
    Label14 =
        label(Frame7, QStringLiteral("Label14"),
              u("系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで整理券の日付変更を行いま"
                "せん。"),
              QRect(28, 54, kWidth - 40, 30), true);
    m_Option4[2] = option(Frame7, arrayName("Option4", 2), u("右記の日付に固定"), QRect(8, 88, 130, 20));
    // Label10 serves as the display of the fixed date and stays empty here; fixedTicketDate()
    // returns its text as it stands.
    Label10 = make<QLabel>(Frame7, QStringLiteral("Label10"), QRect(142, 88, 90, 20));
    Label10->setFrameShape(QFrame::Panel);
    Label10->setFrameShadow(QFrame::Sunken);
    Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label10->setAutoFillBackground(true);
    Command7 = button(Frame7, QStringLiteral("Command7"), u("日付選択..."), QRect(238, 87, 90, 22));

    // Both frames start hidden and disabled, in step with chkUseSeiriPrev, which is a new check
    // box and so unchecked. Disabling a frame also disables the controls inside it.
    Frame10->setVisible(false);
    Frame10->setEnabled(false);
    Frame7->setVisible(false);
    Frame7->setEnabled(false);
}
