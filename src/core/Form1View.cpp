// SPDX-License-Identifier: MIT
// Form1: the view. The unit at 1 to 4 times its size or full screen, on a background of black or a
// keying colour, the stop names in the outline or the 16-dot face and with their English names in
// turn; the context menu that chooses them, and the drawing of the window's own surface at the size it is shown at.
#include "Form1.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "base/BgrColor.h"
#include "base/Twips.h"
#include "core/DataIo.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/DotFont.h"
#include "display/V_Edavo.h"
#include "panel/mdlModel.h"
#include "supportlib/MsgBox.h"

namespace {

constexpr double kLabelPoints = 12.75; // the ticket-number labels' design size

QAction *choice(QMenu *menu, QActionGroup *group, const QString &text, const QString &name)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(name);
    a->setCheckable(true);
    group->addAction(a);
    return a;
}

} // namespace

void Form1::buildViewMenu()
{
    MnuForm = new QMenu(this);
    MnuForm->setObjectName(QStringLiteral("MnuForm"));
    MnuView = MnuForm->addMenu(tr("表示(&V)"));
    MnuView->setObjectName(QStringLiteral("MnuView"));

    auto *scales = new QActionGroup(MnuView);
    for (int s = ViewSettings::kMinScale; s <= ViewSettings::kMaxScale; ++s) {
        QAction *a = choice(MnuView, scales, scaleItemText(s), QStringLiteral("MnuViewScale(%1)").arg(s));
        connect(a, &QAction::triggered, this, [this, s] { setScale(s); });
    }
    MnuView->addSeparator();
    QAction *full = MnuView->addAction(tr("全画面表示"));
    full->setObjectName(QStringLiteral("MnuViewFullScreen"));
    full->setCheckable(true);
    // The key itself is handled with the other keys of both windows; the menu only shows it.
    full->setShortcut(QKeySequence(Qt::Key_F11));
    full->setShortcutContext(Qt::WidgetShortcut);
    connect(full, &QAction::triggered, this, [this](bool on) { setUnitFullScreen(on); });
    QAction *fit = MnuView->addAction(tr("全画面は画面に合わせる（倍率は端数も）"));
    fit->setObjectName(QStringLiteral("MnuViewFit"));
    fit->setCheckable(true);
    connect(fit, &QAction::triggered, this, [this](bool on) { setFitScreen(on); });

    QMenu *back = MnuView->addMenu(tr("背景"));
    back->setObjectName(QStringLiteral("MnuViewBackdrop"));
    auto *backs = new QActionGroup(back);
    const QString backNames[3] = {tr("黒"), tr("緑（#00FF00、クロマキー用）"), tr("青（#0000FF、クロマキー用）")};
    for (int b = 0; b < 3; ++b) {
        QAction *a = choice(back, backs, backNames[b], QStringLiteral("MnuViewBackdrop(%1)").arg(b));
        connect(a, &QAction::triggered, this, [this, b] { setBackdrop(ViewSettings::Backdrop(b)); });
    }

    QMenu *face = MnuView->addMenu(tr("停留所名の字形"));
    face->setObjectName(QStringLiteral("MnuViewFace"));
    auto *faces = new QActionGroup(face);
    const QString faceNames[2] = {tr("オプションの書体"), tr("16ドットフォント（東雲）")};
    for (int f = 0; f < 2; ++f) {
        QAction *a = choice(face, faces, faceNames[f], QStringLiteral("MnuViewFace(%1)").arg(f));
        connect(a, &QAction::triggered, this, [this, f] { setDotFace(ViewSettings::DotFace(f)); });
    }

    QAction *english = MnuView->addAction(tr("英語の停留所名も表示"));
    english->setObjectName(QStringLiteral("MnuViewEnglish"));
    english->setCheckable(true);
    english->setToolTip(tr("路線の英語名（<系統>names.json）があれば、停留所名と英語名を交互に表示します"));
    connect(english, &QAction::triggered, this, [this](bool on) { setEnglishNames(on); });

    QAction *edit = MnuForm->addAction(tr("路線データの編集…"));
    edit->setObjectName(QStringLiteral("MnuRouteEdit"));
    edit->setToolTip(tr("設定中の系統（なければ新しい系統）を路線データの編集で開きます"));
    connect(edit, &QAction::triggered, this, [] {
        Windows::RouteEditorLink *link = Windows::routeEditorLink();
        // Without a link the item is hidden; a test may still trigger it.
        if (!link)
            return;
        const frmCtl *panel = Windows::ctl();
        link->openRouteEditor(panel->route().StopCount > 0 ? panel->route().RouteNo : QString());
    });
}

// The scale's item, marked where the window at that scale would not fit the screen it is on.
QString Form1::scaleItemText(int s) const
{
    const QSize size = QSize(MainGrid::kWidth, MainGrid::kHeight) * s;
    QString text = tr("%1倍（%2 × %3）").arg(s).arg(size.width()).arg(size.height());
    const QScreen *on = screen();
    if (on && !QRect(QPoint(), on->availableGeometry().size()).contains(QRect(QPoint(), size)))
        text += tr("　画面に入りません");
    return text;
}

void Form1::updateViewMenu()
{
    for (int s = ViewSettings::kMinScale; s <= ViewSettings::kMaxScale; ++s) {
        QAction *a = MnuView->findChild<QAction *>(QStringLiteral("MnuViewScale(%1)").arg(s));
        a->setChecked(m_view.scale == s);
        a->setText(scaleItemText(s));
    }
    MnuView->findChild<QAction *>(QStringLiteral("MnuViewFullScreen"))->setChecked(m_fullScreen);
    MnuView->findChild<QAction *>(QStringLiteral("MnuViewFit"))->setChecked(m_view.fitScreen);
    for (int b = 0; b < 3; ++b)
        MnuView->findChild<QAction *>(QStringLiteral("MnuViewBackdrop(%1)").arg(b))
            ->setChecked(int(m_view.backdrop) == b);
    for (int f = 0; f < 2; ++f)
        MnuView->findChild<QAction *>(QStringLiteral("MnuViewFace(%1)").arg(f))->setChecked(int(m_view.face) == f);
    MnuView->findChild<QAction *>(QStringLiteral("MnuViewEnglish"))->setChecked(m_view.englishNames);
}

// Whether the dot faces can be read is known by reading them: asked when the menu opens, not at
// start-up, where the design's face needs none of them.
void Form1::updateFaceItems()
{
    QAction *dots = MnuView->findChild<QAction *>(QStringLiteral("MnuViewFace(1)"));
    const bool installed = DotFont::available();
    dots->setEnabled(installed);
    if (!installed)
        dots->setText(tr("16ドットフォント（東雲、xfonts-shinonome が入っていません）"));
    QAction *english = MnuView->findChild<QAction *>(QStringLiteral("MnuViewEnglish"));
    const bool latin = ChimeiCtl_C2::englishNamesAvailable();
    english->setEnabled(latin);
    if (!latin)
        english->setText(tr("英語の停留所名も表示（xfonts-shinonome が入っていません）"));
}

void Form1::contextMenuEvent(QContextMenuEvent *event)
{
    MnuForm->findChild<QAction *>(QStringLiteral("MnuRouteEdit"))->setVisible(Windows::routeEditorLink() != nullptr);
    updateViewMenu();
    updateFaceItems();
    MnuForm->popup(event->globalPos());
    event->accept();
}

void Form1::applyView(const ViewSettings &view)
{
    m_view = view;
    m_view.scale = std::clamp(m_view.scale, ViewSettings::kMinScale, ViewSettings::kMaxScale);
    ChimeiCtl->setDotFont(m_view.face == ViewSettings::DotFace::Shinonome16);
    ChimeiCtl->setEnglishNames(m_view.englishNames);
    if (!m_fullScreen)
        setFixedSize(QSize(MainGrid::kWidth, MainGrid::kHeight) * m_view.scale);
    layoutUnit();
    roundCorners();
    updateViewMenu();
}

void Form1::saveView()
{
    QString error;
    const QString path = ViewSettings::path();
    if (!m_view.save(path, &error))
        MsgBox::show(this, tr("表示の設定を保存できませんでした。\n%1\n%2").arg(path, error), QString(),
                     QMessageBox::Warning);
}

void Form1::setScale(int scale)
{
    ViewSettings next = m_view;
    next.scale = scale;
    applyView(next);
    saveView();
}

void Form1::setBackdrop(ViewSettings::Backdrop backdrop)
{
    ViewSettings next = m_view;
    next.backdrop = backdrop;
    applyView(next);
    saveView();
}

void Form1::setDotFace(ViewSettings::DotFace face)
{
    ViewSettings next = m_view;
    next.face = face;
    applyView(next);
    saveView();
    showNameAgain();
}

// The name on show takes a new face or language now, as the options dialog's faces do when it
// closes; a cleared display stays clear.
void Form1::showNameAgain()
{
    frmCtl *ctl = Windows::ctl();
    if (!ctl->Check1->isChecked())
        ctl->showCurrentStopName();
}

void Form1::setEnglishNames(bool on)
{
    ViewSettings next = m_view;
    next.englishNames = on;
    applyView(next);
    saveView();
    showNameAgain();
}

void Form1::setFitScreen(bool on)
{
    ViewSettings next = m_view;
    next.fitScreen = on;
    applyView(next);
    saveView();
}

void Form1::setUnitFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    if (on) {
        m_normalTopLeft = frameGeometry().topLeft();
        clearMask();
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        showFullScreen();
    } else {
        showNormal();
        setFixedSize(QSize(MainGrid::kWidth, MainGrid::kHeight) * m_view.scale);
        move(m_normalTopLeft);
    }
    layoutUnit();
    roundCorners();
    updateViewMenu();
}

qreal Form1::shownScale() const
{
    if (!m_fullScreen)
        return m_view.scale;
    const qreal fits = std::min(qreal(width()) / MainGrid::kWidth, qreal(height()) / MainGrid::kHeight);
    if (m_view.fitScreen) {
        // A whole scale where the screen is that size (drawn as the window's are), else the fraction.
        const qreal whole = std::floor(fits * 1000 + 0.5) / 1000;
        return std::clamp(whole == std::floor(whole) ? whole : fits, 0.25, qreal(ViewSettings::kMaxScale) * 2);
    }
    return std::clamp(int(fits), 1, m_view.scale);
}

QPoint Form1::unitOrigin() const
{
    if (!m_fullScreen)
        return {0, 0};
    const QSize unit = (QSizeF(MainGrid::kWidth, MainGrid::kHeight) * shownScale()).toSize();
    return {std::max(0, (width() - unit.width()) / 2), std::max(0, (height() - unit.height()) / 2)};
}

bool Form1::backdropShown() const
{
    return m_fullScreen || m_view.backdrop != ViewSettings::Backdrop::Black;
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The window manager gives a full-screen window its size some time after it was asked for.
    if (m_fullScreen)
        layoutUnit();
}

// Every element at its place of the design, times the scale, from the unit's top left.
void Form1::layoutUnit()
{
    const qreal s = shownScale();
    const QPoint origin = unitOrigin();
    // Both corners rounded: neighbours meet at a fractional scale as they do at a whole one.
    const auto place = [&](QWidget *w, const QRect &design) {
        const QPoint from = (QPointF(design.topLeft()) * s).toPoint();
        const QPoint to = (QPointF(design.topLeft() + QPoint(design.width(), design.height())) * s).toPoint();
        w->setGeometry(QRect(origin + from, origin + to - QPoint(1, 1)));
    };
    const auto twips = [](int left, int top, int width, int height) {
        return QRect(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width), Twips::toPixels(height));
    };
    for (int k = 0; k <= kCellCount; ++k) {
        m_Degit[k]->setDrawScale(s);
        place(m_Degit[k], k == 0 ? twips(975, 60, 780, 300) : MainGrid::cellRect(k));
        QLabel *label = m_lblSeiriNum[k];
        place(label, k == 0 ? QRect(QPoint(0, 0), MainGrid::labelRect(1).size()) : MainGrid::labelRect(k));
        QFont font = label->font();
        font.setPointSizeF(kLabelPoints * s);
        label->setFont(font);
    }
    for (int i = 0; i < 2; ++i) {
        m_TimeDegit[i]->setDrawScale(s);
        place(m_TimeDegit[i], twips(i == 0 ? 4320 : 4725, 60, 390, 300));
    }
    ChimeiCtl->setDrawScale(s);
    place(ChimeiCtl, MainGrid::chimeiRect());
    for (QLabel *holder : m_imgRes)
        holder->move(width() + 10, 0); // outside the visible area
    m_shownPanel = QImage();
    update();
}

// The panel picture at `density` device pixels per pixel: the built-in face drawn again at that
// size, a user's picture (a bitmap of the design's size) enlarged smoothly.
const QImage &Form1::shownPanel(qreal density)
{
    if (density == 1.0)
        return m_buffer;
    if (m_shownPanel.isNull() || m_shownPanelDensity != density) {
        if (m_panelIsBuiltIn)
            m_shownPanel = mdlModel::builtInPanelPicture(density);
        else
            m_shownPanel = m_buffer.scaled(m_buffer.size() * density, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_shownPanel.setDevicePixelRatio(1);
        m_shownPanelDensity = density;
    }
    return m_shownPanel;
}

void Form1::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal ratio = p.device()->devicePixelRatioF();
    const qreal s = shownScale();
    // In device pixels: the picture was drawn for them.
    p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    const QImage &panel = shownPanel(ratio * s);
    const QPoint at = unitOrigin() * ratio;
    if (backdropShown()) {
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size()) * ratio), ViewSettings::color(m_view.backdrop));
        // The corners the window's region would round off show the background too.
        QPainterPath outline;
        const qreal radius = 6 * s * ratio;
        outline.addRoundedRect(QRectF(at, QSizeF(panel.size())), radius, radius);
        p.setClipPath(outline);
    }
    p.drawImage(at, panel);
}
